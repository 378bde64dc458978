#pragma once
// CInputDlg: what the client does when an alarm input goes off, edited one
// input at a time (chosen by server and input): the camera to show, the
// sound (once or looped, which file), the notification, showing the camera,
// and switching to the input's stored alarm layout (at once or after the
// confirmation). It writes the input's CInputSettings; nothing reaches the
// registry before the object tree is saved.
//
// Switching the server or the input first writes what is shown into the
// input left, so those choices stay even when the dialog is cancelled.
// "Show layout" stores the main surface's current layout at the click.
//
// The camera is entered as a server 1..64 and a camera 1..32: anything else
// (an empty edit, 0, 65, text) is refused with a message and nothing is
// written, and a server or input change then stays on the input shown.
//
// GUI thread only.

#include "controls/BaseDialog.h"

class CAppcCoreInput;
class CAppcHolder;
class CCustomButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

inline constexpr UINT IDD_INPUT = 437;
inline constexpr UINT IDC_INPUT_SERVER_COMBO = 1087;
inline constexpr UINT IDC_INPUT_INPUT_COMBO = 1298;
inline constexpr UINT IDC_INPUT_SERVER = 1523;
inline constexpr UINT IDC_INPUT_CAMERA = 1522;
inline constexpr UINT IDC_INPUT_SOUND = 1088;
inline constexpr UINT IDC_INPUT_SOUND_ONCE = 1096;
inline constexpr UINT IDC_INPUT_PATH = 1252;
inline constexpr UINT IDC_INPUT_BROWSE = 1250;
inline constexpr UINT IDC_INPUT_NOTIFY = 1256;
inline constexpr UINT IDC_INPUT_SHOW = 1257;
inline constexpr UINT IDC_INPUT_LAYOUT = 1258;
inline constexpr UINT IDC_INPUT_LAYOUT_CONFIRM = 1097;
inline constexpr UINT IDC_INPUT_APPLY = 1125;
inline constexpr UINT IDC_INPUT_APPLY_ALL = 1126;

class CInputDlg : public CBaseDialog {
    Q_OBJECT
public:
    CInputDlg(QWidget* parent, CAppcHolder* holder);

    // The input edited now: connection x 32 + input.
    int GetCurrentInput() const { return m_current; }

    // The handlers of the dialog's commands. Each write answers false when
    // the camera was refused (and nothing was written).
    bool OnApply();
    bool OnApplyToAll();
    void OnServerChanged();
    void OnInputChanged();
    void OnBrowse();
    void OnShowLayout();
    void OnOk();

    QComboBox* ServerCombo() const { return m_serverCombo; }
    QComboBox* InputCombo() const { return m_inputCombo; }
    QLineEdit* ServerEdit() const { return m_serverEdit; }
    QLineEdit* CameraEdit() const { return m_cameraEdit; }
    QLineEdit* PathEdit() const { return m_pathEdit; }
    CCustomButton* SoundButton() const { return m_sound; }
    CCustomButton* NotifyButton() const { return m_notify; }
    CCustomButton* ShowButton() const { return m_show; }
    CCustomButton* LayoutButton() const { return m_layout; }
    QCheckBox* SoundOnceBox() const { return m_soundOnce; }
    QCheckBox* LayoutConfirmBox() const { return m_layoutConfirm; }
    CCustomButton* OkButton() const { return m_ok; }
    CCustomButton* CancelButton() const { return m_cancel; }
    CCustomButton* ApplyButton() const { return m_apply; }
    CCustomButton* ApplyAllButton() const { return m_applyAll; }
    CCustomButton* BrowseButton() const { return m_browse; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CAppcCoreInput* Input(int number) const;
    // The camera of the edits, or -1 when they hold no valid server and camera.
    int ShownCamera() const;
    // Writes the controls into input number; false (and a message) when the
    // camera is refused.
    bool Write(int number);
    void WriteValid(int number, int camera);
    void Load(int number);
    void FillServers();
    void FillInputs(int connection);
    void SelectServer(int connection);
    void SelectInput(int input);

    CAppcHolder* m_holder;
    int m_current = 0;
    QComboBox* m_serverCombo = nullptr;
    QComboBox* m_inputCombo = nullptr;
    QLineEdit* m_serverEdit = nullptr;
    QLineEdit* m_cameraEdit = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    CCustomButton* m_sound = nullptr;
    CCustomButton* m_notify = nullptr;
    CCustomButton* m_show = nullptr;
    CCustomButton* m_layout = nullptr;
    QCheckBox* m_soundOnce = nullptr;
    QCheckBox* m_layoutConfirm = nullptr;
    CCustomButton* m_browse = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
    CCustomButton* m_apply = nullptr;
    CCustomButton* m_applyAll = nullptr;
};
