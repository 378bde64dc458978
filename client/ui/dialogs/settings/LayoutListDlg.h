#pragma once
// CLayoutListDlg ("Layout manager"): edits the saved screen layouts that
// the display node cycles through. The operator adds the main screen's
// current layout, replaces or removes an entry, moves entries, renames them
// and sets their dwell time in place, and may put an entry on the main
// screen at once. The dialog works on a copy of the list; only OK writes it
// back (CLayoutList::SetLayouts).
//
// Layout cycling rests while the dialog is open (a layout switching under
// the operator's eyes would confuse "Add current layout") and runs again
// after OK or Cancel when it ran at opening.
//
// GUI thread only.

#include "client/display/DisplayLayout.h"
#include "controls/BaseDialog.h"

#include <functional>
#include <vector>

class CAppcGuiDisplay;
class CCustomButton;
class QLineEdit;
class QTableWidget;

inline constexpr UINT IDD_LAYOUT_LIST = 718;

class CLayoutListDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kIdList = 1524;
    static constexpr UINT kIdNameEdit = 1413;
    static constexpr UINT kIdDwellEdit = 1472;
    static constexpr UINT kIdAdd = 1088;
    static constexpr UINT kIdRemove = 1089;
    static constexpr UINT kIdMoveUp = 1538;
    static constexpr UINT kIdMoveDown = 1645;
    static constexpr UINT kIdShow = 1647;
    static constexpr int kIconSize = 24;
    enum Column { kColumnIcon, kColumnNumber, kColumnName, kColumnDwell };

    explicit CLayoutListDlg(CAppcGuiDisplay* display, QWidget* parent = nullptr);
    ~CLayoutListDlg() override;

    // A Yes/No question by user text; the program's message box unless a
    // caller (a test) sets another. Answers IDYES or IDNO.
    using Question = std::function<int(UINT textId)>;
    void SetQuestion(Question question) { m_question = std::move(question); }

    const std::vector<CDisplayLayout>& GetWorkingCopy() const { return m_layouts; }
    int GetEditedRow() const { return m_editedRow; }
    QTableWidget* List() const { return m_list; }
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QLineEdit* DwellEdit() const { return m_dwellEdit; }

    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnShow();
    // A double click on that cell of the selected row.
    void OnDoubleClick(int row, int column);
    // The focus left an edit: the edited entry takes its text.
    void CommitName();
    void CommitDwell();
    void OnOK();

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Fill();
    int Selected() const;
    void Select(int row);
    void PlaceEdit(QLineEdit* edit, int row, int column);
    void SetDwellText(int row);
    // Starts the cycling again when it ran at opening; once.
    void Close();

    CAppcGuiDisplay* m_display;
    std::vector<CDisplayLayout> m_layouts;
    std::vector<QImage> m_icons;  // by pattern index
    int m_editedRow = -1;
    bool m_sequencerWasRunning = false;
    bool m_closed = false;
    Question m_question;
    QTableWidget* m_list = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_dwellEdit = nullptr;
};

