#pragma once
// CArchPanel2: the repair page of the settings window. It shows the state of
// the archive at the current path each time it is shown or hidden, and
// repairs it with the ticked steps, the progress window reporting.
//
// The page owns its own repair object. Enter and Escape never close it.
// GUI thread only.

#include "archive/core/ArchiveOperations.h"
#include "archive/core/ArchiveTool.h"
#include "controls/BaseDialog.h"
#include "framework/ComPtr.h"

class CProgressDlg;
class QCheckBox;
class QDateTimeEdit;
class QLabel;

namespace panel2_id {
inline constexpr UINT kRepair = 1015, kStatus = 1017, kPath = 1018;
inline constexpr UINT kRepairIndex = 1024, kRepairMap = 1003, kOnlyRange = 1021;
inline constexpr UINT kFrom = 1022, kTo = 1023, kFromLabel = 1025, kToLabel = 1026;
inline constexpr UINT kMoveToSubfolders = 1027, kMoveToMainFolder = 1028;
} // namespace panel2_id

class CArchPanel2 : public CBaseDialog, private IRepairHost {
    Q_OBJECT
public:
    static constexpr UINT kTemplateId = 136;
    static constexpr UINT kPageMessage = 0x0400 + 100;

    CArchPanel2(IArchiveTool& tool, CProgressDlg* progress, QWidget* owner);
    ~CArchPanel2() override;

    void Create(const QRect& area);
    void OnRepair();
    void QueryState();
    void UpdateRangeControls();
    RepairChoices GetChoices() const;
    // The pickers' display format for a date format code; empty for others.
    static QString PickerFormat(int dateCode);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // IRepairHost.
    void BeginProgress(const std::string& title) override;
    void EndProgress() override;
    IProgressCallback* GetProgressCallback() override;
    void ShowModuleError(LONG code) override;
    void ShowReportMessage(const std::string& text) override;
    std::string GetModuleErrorText(LONG code) override;
    void SetStatusText(const std::string& text) override;
    void SetPathText(const std::string& text) override;
    void TickRepairIndex() override;

    IArchiveTool& m_tool;
    CProgressDlg* m_progress;
    TComPtr<IArchiveRepair> m_repair;
    QLabel* m_status = nullptr;
    QLabel* m_path = nullptr;
    QCheckBox* m_index = nullptr;
    QCheckBox* m_map = nullptr;
    QCheckBox* m_range = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QCheckBox* m_mainFolder = nullptr;
    QDateTimeEdit* m_from = nullptr;
    QDateTimeEdit* m_to = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
};
