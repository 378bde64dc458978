#pragma once
// The three binding pages of the dome settings window: keys, the 38
// joystick slots and the three mouse slots of one binding set of
// CDomeControlInput. Each page keeps its own copy of the rows (input,
// action, parameter); Load replaces the copy from a set, Save writes it into
// a set, and nothing reaches the input object in between.
//
// Editing: a double-click on the action cell opens the command chooser
// (keyboard and joystick pages), on the parameter cell a slider for the
// steering actions (-1.0..1.0 in tenths) or an edit box for the others, and
// on the key cell (keyboard page) the key editor. The edit box commits when
// it loses the focus and takes a signed decimal in -1.0 <= v < 999.0; the
// slider commits on the next click into the list; the key editor commits
// the key pressed in it when it loses the focus.
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "platform/base/Types.h"

#include <string>
#include <vector>

class CCustomButton;
class CDomeControlInput;
class CHotKeyST;
class QLineEdit;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;

// "%f" of the value (six decimals).
std::string FormatDouble(double value);

struct DomeBindingRow {
    std::string name;   // the input: axis, button, mouse slot or key name
    int action = -1;    // -1 or a number outside the table shows as "None"
    double param = 0.0;
    int slot = 0;       // joystick or mouse slot, or the key row's index
    WORD virtualKey = 0; // keyboard page: 0 = no key yet
    WORD modifiers = 0;  // keyboard page: 1 Shift, 2 Ctrl
};

class CDomeBindingPage : public CBaseDialog {
    Q_OBJECT
public:
    enum Column { kColumnId = 0, kColumnAction, kColumnParam, kColumnInput, kColumnCount };

    ~CDomeBindingPage() override;

    // A child of parent over the area (client coordinates of the parent).
    BOOL CreatePage(const RECT& area, QWidget* parent);
    virtual void Load(DWORD set) = 0;
    virtual void Save(DWORD set) = 0;

    const std::vector<DomeBindingRow>& Rows() const { return m_rows; }
    int GetCurrentRow() const { return m_currentRow; }
    QTreeWidget* List() const { return m_list; }
    QLineEdit* ParamEdit() const { return m_paramEdit; }
    QSlider* ParamSlider() const { return m_paramSlider; }

    // What a double-click on that cell of that row does (the row becomes
    // the selected and current row first).
    void OnDoubleClick(int row, int column);
    // A single click into the list: commits and hides the slider.
    void OnListClick();
    // The edit box lost the focus.
    void CommitParamEdit();

protected:
    CDomeBindingPage(CDomeControlInput* input, UINT templateId, bool editActions);

    // Opens the command chooser on current; TRUE on OK with its answer.
    virtual bool ChooseCommand(int current, int& action, std::string& text);
    virtual void OnKeyCellDoubleClick(int) {}
    // The rectangle of a cell in page coordinates.
    QRect CellRect(int row, int column) const;
    void Refill();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QLineEdit* m_paramEdit = nullptr;
    QTreeWidget* m_list = nullptr;
    QSlider* m_paramSlider = nullptr;
    CDomeControlInput* m_input;
    int m_currentRow = -1;
    std::vector<DomeBindingRow> m_rows;

private:
    bool m_editActions;
    bool m_ignoreNextRelease = false;
};

class CDomeKeyboardDlg : public CDomeBindingPage {
    Q_OBJECT
public:
    explicit CDomeKeyboardDlg(CDomeControlInput* input);

    void Load(DWORD set) override;
    void Save(DWORD set) override;

    CHotKeyST* KeyEditor() const { return m_keyEditor; }
    CCustomButton* AddButton() const { return m_addButton; }
    CCustomButton* DeleteButton() const { return m_deleteButton; }

    void OnAdd();
    void OnDelete();
    // The key editor lost the focus.
    void CommitKey();

protected:
    void OnKeyCellDoubleClick(int row) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CHotKeyST* m_keyEditor = nullptr;
    CCustomButton* m_addButton = nullptr;
    CCustomButton* m_deleteButton = nullptr;
};

class CDomeJoystickDlg : public CDomeBindingPage {
    Q_OBJECT
public:
    explicit CDomeJoystickDlg(CDomeControlInput* input);
    void Load(DWORD set) override;
    void Save(DWORD set) override;
};

class CDomeMouseDlg : public CDomeBindingPage {
    Q_OBJECT
public:
    explicit CDomeMouseDlg(CDomeControlInput* input);
    void Load(DWORD set) override;
    // The three slots always get actions 1, 2 and 3; only the parameters
    // come from the page.
    void Save(DWORD set) override;
};
