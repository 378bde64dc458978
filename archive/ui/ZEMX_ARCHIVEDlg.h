#pragma once
// CZEMX_ARCHIVEDlg: the tool's main window, "ARCHIVE ZM-S" (the client and a
// second copy find it by that title on the window bus). A self-drawn tab
// strip holds the build page and the repair page; OK applies the build
// page (running the build wizard when the configuration changed) and
// closes, Cancel closes without applying. The progress window of the repair
// runs is made hidden with it.
//
// GUI thread only.

#include "archive/core/ArchiveTool.h"
#include "controls/BaseDialog.h"
#include "controls/TabPageStrip.h"

#include <memory>

class CArchPanel1;
class CArchPanel2;
class CProgressDlg;
class CWindowEndpoint;
class QSocketNotifier;

class CZEMX_ARCHIVEDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplateId = 102;
    static constexpr UINT kAreaId = 1000;

    explicit CZEMX_ARCHIVEDlg(IArchiveTool& tool, const std::string& title = "ARCHIVE ZM-S",
                              QWidget* parent = nullptr);
    ~CZEMX_ARCHIVEDlg() override;

    // Builds the window, its pages and the progress window; DoModal calls it.
    void OnInitDialog();
    int DoModal();

    CArchPanel1* GetBuildPage() const { return m_build; }
    CArchPanel2* GetRepairPage() const { return m_repair; }
    CProgressDlg* GetProgressDlg() const { return m_progress; }
    CTabPageStrip& GetTabStrip() { return m_tabs; }
    void SelectPage(int index);

    void OnOK();

protected:
    void DrawFrame(CDrawContext& dc) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    IArchiveTool& m_tool;
    std::string m_title;
    bool m_initialized = false;
    CTabPageStrip m_tabs;
    CArchPanel1* m_build = nullptr;
    CArchPanel2* m_repair = nullptr;
    CProgressDlg* m_progress = nullptr;
    std::unique_ptr<CWindowEndpoint> m_endpoint;
    std::unique_ptr<QSocketNotifier> m_endpointNotifier;
};
