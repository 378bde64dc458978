#pragma once
// CMorphBorder: a hidden control that paints a frame of BorderWidth pixels
// along the four inner edges of its form (or of a named control of that
// form), each side a colour gradient across its width, the sides meeting in
// 45-degree mitres. The frame goes into the target's kept image
// (KeptImage.h), so it shows on every repaint without the control.
//
// It paints when its settings are loaded, when TargetControlName is set and
// when DisplayBorder is called; the other setters take effect at the next
// of those. As drawn, each side goes from near Color2 at the outer edge to
// near Color1 at the inner edge; with MiddleOut from near Color1 at both
// edges to Color2 in the middle. Colours are OLE colours; one that cannot
// be translated counts as white.
//
// GUI thread only.

#include "launcher/registry/PropertyBag.h"

#include "platform/base/Types.h"
#include "platform/ui/GdiTypes.h"
#include "platform/ui/Region.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <vector>

class QWidget;

namespace zem::launcher {

class CMorphBorder : public QObject {
    Q_OBJECT
public:
    enum Side { Top, Right, Bottom, Left };

    // A new control on the form, with the defaults: BorderWidth 10, Color1
    // black, Color2 silver, MiddleOut true, no target name.
    explicit CMorphBorder(QWidget* form);

    LONG BorderWidth() const { return m_borderWidth; }
    DWORD Color1() const { return m_color1; }
    DWORD Color2() const { return m_color2; }
    bool MiddleOut() const { return m_middleOut; }
    const QString& TargetControlName() const { return m_targetName; }
    void SetBorderWidth(LONG width) { m_borderWidth = width; }
    void SetColor1(DWORD color) { m_color1 = color; }
    void SetColor2(DWORD color) { m_color2 = color; }
    void SetMiddleOut(bool on) { m_middleOut = on; }
    // Stores the name and paints.
    void SetTargetControlName(const QString& name);

    // Loads the five settings and paints; writes those that differ from
    // their defaults.
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;

    // Prepares and paints the frame; nothing when no target is found.
    void DisplayBorder();
    // The widget framed: the form, or its control of that name (any case).
    QWidget* Target() const;

    // The colour line of n entries from p to q (RGB), folded for MiddleOut.
    static std::vector<COLORREF> ColorLine(int n, COLORREF p, COLORREF q, bool middleOut);
    // A side's trapezoid (a triangle on a form narrower than two widths).
    static CRegion CreateSideRegion(int length, int thickness, Side side);
    // An OLE colour in RGB; white when it cannot be translated.
    static COLORREF TranslateColor(DWORD oleColor);

private:
    QWidget* m_form;
    LONG m_borderWidth = 10;
    DWORD m_color1 = 0;
    DWORD m_color2 = 0xC0C0C0;
    bool m_middleOut = true;
    QString m_targetName;
    int m_w = 0; // target client width + 1
    int m_h = 0; // target client height
};

// The control by its name on the forms.
using MorphBorder = CMorphBorder;

} // namespace zem::launcher
