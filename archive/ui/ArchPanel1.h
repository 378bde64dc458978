#pragma once
// CArchPanel1: the build page of the settings window. The operator edits
// the index folder, the storage locations (a path and, with preallocation,
// a size in MB each; edited in place in the list) and the retention days;
// "Build ..." or OK of the window applies them through the build wizard.
//
// The page owns the workspace (its configuration and the module objects)
// for the life of the window. When it opens it reads the archive at the
// registered path; without one (and with an archive type) the start-up
// wizard runs. An index folder picked without an archive runs the new-path
// wizard.
//
// Enter closes the in-place editors; Enter and Escape never close the page.
// GUI thread only.

#include "archive/core/ArchiveTool.h"
#include "archive/core/ArchiveWorkspace.h"
#include "archive/core/ProgressReport.h"
#include "controls/BaseDialog.h"

#include <memory>

class CCustomButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace panel1_id {
inline constexpr UINT kList = 21184, kIndexField = 1008, kIndexBrowse = 1009;
inline constexpr UINT kAdd = 21183, kDelete = 21186, kBuild = 21185, kInfo = 1223;
inline constexpr UINT kDaysBox = 1027, kDays = 1028;
inline constexpr UINT kPathField = 1003, kPathBrowse = 1004, kSize = 1007;
} // namespace panel1_id

class CArchPanel1 : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTemplateId = 21000;
    static constexpr UINT kPageMessage = 0x0400 + 100;    // WM_USER + 100
    static constexpr UINT kBrowseMessage = 0x0400 + 200;  // WM_USER + 200

    CArchPanel1(IArchiveTool& tool, QWidget* owner);
    ~CArchPanel1() override;

    // Builds the page on the rectangle of the owner and loads the archive.
    void Create(const QRect& area);
    // Applies the edited configuration: without force only when it differs
    // from the archive's own.
    void Apply(bool force);

    CArchiveWorkspace& GetWorkspace() { return *m_workspace; }
    // Whether a wizard asked that the tool close (wizard mode).
    bool IsCloseRequested() const { return m_closeRequested; }

    // The commands, for the window and the tests.
    void OnAddPath();
    void OnDeletePath();
    void OnIndexBrowse();
    void OnListClicked(int row, int column);
    void OpenPathEditor(int row);
    void ClosePathEditor();
    void OpenSizeEditor(int row);
    void CloseSizeEditor();
    void RefreshList();
    void UpdateDaysControls();
    int GetEditingRow() const { return m_editRow; }

    // The page's progress callback while the module examines a new path,
    // and its report: the position in the information label, at most once
    // per 101 ms; always 1 (an examination cannot be cancelled).
    IProgressCallback* GetCallback() { return &m_examineCallback; }
    LONG Report(LONG code, LONG position, LONG rangeStart, LONG rangeEnd)
    {
        return m_examineCallback.Report(code, position, rangeStart, rangeEnd);
    }
    // The tick of the last shown examination report of the page.
    static DWORD& ExamineTick();

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RunWizard(int flow);
    void OnSelectionChanged();
    void SetPathChecked(int row, const std::string& path);
    QRect CellRect(int row, int column) const;

    IArchiveTool& m_tool;
    std::unique_ptr<CArchiveWorkspace> m_workspace;
    int m_editRow = -1;
    bool m_closeRequested = false;
    bool m_closingEditor = false;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_indexField = nullptr;
    QLabel* m_info = nullptr;
    QCheckBox* m_daysBox = nullptr;
    QSpinBox* m_days = nullptr;
    QLineEdit* m_pathField = nullptr;
    CCustomButton* m_pathBrowse = nullptr;
    QSpinBox* m_size = nullptr;
    CCustomButton* m_delete = nullptr;
    CProgressCallback m_examineCallback;
};
