#pragma once
// CCustomProgress: the owner-drawn progress bar of the progress window and
// the wizard's run page (window id 99999, made invisible). The bar shows
// itself for a position above 0 and hides at 0; the percentage is drawn
// dark over the filled part and light over the rest.
//
// GUI thread only.

#include "platform/base/Types.h"

#include <QWidget>

#include <string>

class CCustomProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr UINT kControlId = 99999;

    explicit CCustomProgress(QWidget* parent = nullptr);
    // Made as a hidden child of parent on the rectangle.
    bool Create(QWidget* parent, const QRect& where);
    // Clamped to 0..100; a change repaints, shows (above 0) or hides (0).
    void SetPos(int percent);
    int GetPos() const { return m_pos; }
    void SetPrefix(const std::string& prefix) { m_prefix = prefix; }
    void SetTextFlag(bool on) { m_text = on; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_pos = 0;
    std::string m_prefix;
    bool m_text = true;
};
