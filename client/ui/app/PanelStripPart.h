#pragma once
// The panel strip as the main window's layout sees it: its window, the
// height it asks for, and the view mode of its camera watch window.
//
// GUI thread only.

#include "client/ui/main/PanelManager1.h"
#include "client/ui/app/MainWindowLayout.h"

class CPanelStripPart final : public IPanelStripPart {
public:
    explicit CPanelStripPart(CPanelManager1* strip) : m_strip(strip) {}
    QWidget* GetWindow() override { return m_strip; }
    int GetPreferredHeight(int width) override { return m_strip->GetPreferredHeight(width); }
    void SetWatchViewMode(int mode) override { m_strip->SetWatchViewMode(mode); }
    int GetWatchViewMode() override { return m_strip->GetWatchViewMode(); }

private:
    CPanelManager1* m_strip;
};
