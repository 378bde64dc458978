#pragma once
// A dialog that hosts pages on a tab strip: it draws the strip over its
// frame, selects the page of a clicked tab and otherwise drags as every
// dialog does. The pages are child dialogs inside the page rectangle; the
// strip's area is that rectangle widened by 1 pixel left, right and down
// and by the tab row's 21 pixels up (the strip widens it once more).
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "platform/ui/UiServices.h"
#include "controls/TabPageStrip.h"

#include <string>

class CTabHostDialog : public CBaseDialog {
public:
    // The page message the strip sends a page when it is shown (1) or left (0).
    static constexpr UINT kPageMessage = WM_APP + 101;

    explicit CTabHostDialog(UINT templateId, QWidget* parent = nullptr);

    CTabPageStrip& GetStrip() { return m_strip; }
    const QRect& GetPageRect() const { return m_pageRect; }

protected:
    // Sets the page rectangle and the strip's area (call before AddPage).
    void SetPageRect(const QRect& rect);
    // Makes a page widget a child page inside the page rectangle.
    void PlacePage(CBaseDialog* page);
    // pageMessage 0: the page is shown and hidden but gets no message.
    void AddPage(const std::string& title, CBaseDialog* page, UINT pageMessage = kPageMessage)
    {
        m_strip.AddPage(title, page, pageMessage);
    }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CTabPageStrip m_strip;
    QRect m_pageRect;
};
