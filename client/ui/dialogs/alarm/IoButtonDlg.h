#pragma once
// The input and output button dialogs: which server's input or output each
// of the main window's 16 input buttons (CInputButtonDlg) or 16 output
// buttons (COutputButtonDlg) stands for, and whether it is shown. A numbered
// button picks the button, Enable switches it on or off, and the server and
// input/output lists rebind it. Every change goes into the gui node's
// CIoButtonSettings at once; Close only ends the dialog.
//
// The two differ only in what CIoButtonDlg::Kind names: the settings table,
// the second list (inputs, control 1298, or outputs, 1299), the texts and
// icons, the ids of the numbered buttons, and whether the server list is
// disabled when no server has a name (outputs only).
//
// GUI thread only.

#include "controls/BaseDialog.h"

#include <array>

class CAppc;
class CCustomButton;
class CIoButtonSettings;
class QComboBox;

inline constexpr UINT IDD_INPUT_BUTTONS = 472;
inline constexpr UINT IDD_OUTPUT_BUTTONS = 476;
inline constexpr UINT IDC_IOBUTTON_SERVER = 1087;
inline constexpr UINT IDC_IOBUTTON_INPUT = 1298;
inline constexpr UINT IDC_IOBUTTON_OUTPUT = 1299;
inline constexpr UINT IDC_IOBUTTON_ENABLE = 11095;

class CIoButtonDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int kButtonCount = 16;
    enum class Kind { Input, Output };

    CIoButtonDlg(Kind kind, CAppc* root, QWidget* parent);

    // The handlers of the dialog's commands.
    void SelectButton(int index);
    void OnEnable();
    void OnServerChanged();
    void OnItemChanged();

    Kind GetKind() const { return m_kind; }
    int GetSelectedButton() const { return m_selected; }
    QComboBox* ServerCombo() const { return m_serverCombo; }
    QComboBox* ItemCombo() const { return m_itemCombo; }
    CCustomButton* EnableButton() const { return m_enable; }
    CCustomButton* CloseButton() const { return m_close; }
    CCustomButton* NumberButton(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int Enabled(int index);
    int Connection(int index);
    int Number(int index);
    void SetEnabledFlag(int value);
    void SetConnection(int value);
    void SetNumber(int value);
    void FillServers();
    void FillItems(int connection);
    void SelectItem(int number);

    Kind m_kind;
    CAppc* m_root;
    CIoButtonSettings* m_settings = nullptr;
    int m_selected = 0;
    QComboBox* m_serverCombo = nullptr;
    QComboBox* m_itemCombo = nullptr;
    CCustomButton* m_enable = nullptr;
    CCustomButton* m_close = nullptr;
    std::array<CCustomButton*, kButtonCount> m_numbers{};
};

class CInputButtonDlg : public CIoButtonDlg {
    Q_OBJECT
public:
    explicit CInputButtonDlg(CAppc* root, QWidget* parent = nullptr) : CIoButtonDlg(Kind::Input, root, parent) {}
};

class COutputButtonDlg : public CIoButtonDlg {
    Q_OBJECT
public:
    explicit COutputButtonDlg(CAppc* root, QWidget* parent = nullptr) : CIoButtonDlg(Kind::Output, root, parent) {}
};
