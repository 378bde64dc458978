#pragma once
// CProgressDlg: the modeless progress window of the repair runs. Begin
// shows it and disables its owner, End hides it and enables the owner
// again; between them it is the run's IProgressCallback, reporting by the
// rules of CProgressReport. Cancel asks "Cancel operation ?" and, on yes,
// makes the next handled report answer 0.
//
// Made hidden by the settings window when it opens. GUI thread only.

#include "archive/core/ArchiveTool.h"
#include "archive/core/ProgressReport.h"
#include "controls/BaseDialog.h"

class CCustomProgress;
class QLabel;

class CProgressDlg : public CBaseDialog, private IProgressView {
    Q_OBJECT
public:
    static constexpr UINT kTemplateId = 131;
    static constexpr UINT kTitleLine = 1016, kStepLine = 1011, kEstimateLine = 1010, kBarArea = 1013;

    CProgressDlg(IArchiveTool& tool, QWidget* owner);

    void SetItemSource(const std::string* item) { m_report.SetItemSource(item); }
    void Begin(const std::string& title);
    void End();
    IProgressCallback* GetCallback() { return &m_callback; }
    // The callback's report (what GetCallback()->Report does): 1 to go on,
    // 0 once Cancel was confirmed.
    LONG Report(LONG code, LONG position, LONG rangeStart, LONG rangeEnd)
    {
        return m_report.Report(code, position, rangeStart, rangeEnd);
    }
    CProgressReport& GetReport() { return m_report; }
    void OnCancel();

    // The tick of the last handled report of progress windows.
    static DWORD& KindTick();
    // For tests: the clock the reports read.
    void SetClock(ProgressClock clock);

protected:
    void reject() override { OnCancel(); }

private:
    void SetStepText(const std::string& text) override;
    void SetEstimateText(const std::string& text) override;
    void SetBar(int percent, bool visible) override;

    IArchiveTool& m_tool;
    QWidget* m_owner;
    QLabel* m_title = nullptr;
    QLabel* m_step = nullptr;
    QLabel* m_estimate = nullptr;
    CCustomProgress* m_bar = nullptr;
    CProgressReport m_report;
    CProgressCallback m_callback;
};
