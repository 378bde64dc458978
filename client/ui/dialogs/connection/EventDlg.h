#pragma once
// CEventDlg: the settings of the receiver of events pushed by outside
// systems: listening on or off, the port (0..65535), the password every event
// must carry (at most 29 characters, masked), what the client does after an
// event (connect to its sender, show the window, play a sound, show a
// notification) and the sound file.
//
// "OK" stores everything in the receiver's settings and restarts listening
// (off, then as "Enabled" says), so a new port takes effect at once; the
// registry is written when the tree is saved. Listening is refused without
// a password: any host could otherwise push events and, with "Auto connect",
// send the client to a server of its choosing.
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "platform/ui/UiServices.h"

class CAppcCoreNetworkEvents;
class CCustomButton;
class QLineEdit;
class QSpinBox;

inline constexpr UINT IDD_EVENT = 12240;

class CEventDlg : public CBaseDialog {
public:
    CEventDlg(CAppcCoreNetworkEvents* node, QWidget* parent = nullptr);

    CCustomButton* GetEnabledButton() const { return m_enabled; }
    CCustomButton* GetConnectButton() const { return m_connect; }
    CCustomButton* GetSoundButton() const { return m_sound; }
    CCustomButton* GetNotifyButton() const { return m_notify; }
    CCustomButton* GetShowButton() const { return m_show; }
    QSpinBox* GetPortSpin() const { return m_port; }
    QLineEdit* GetPasswordEdit() const { return m_password; }
    QLineEdit* GetPathEdit() const { return m_path; }
    CCustomButton* GetBrowseButton() const { return m_browse; }
    CCustomButton* GetOkButton() const { return m_ok; }
    CCustomButton* GetCancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override { done(IDCANCEL); }

private:
    void OnBrowse();

    CAppcCoreNetworkEvents* m_pNode;
    CCustomButton* m_enabled = nullptr;
    CCustomButton* m_connect = nullptr;
    CCustomButton* m_sound = nullptr;
    CCustomButton* m_notify = nullptr;
    CCustomButton* m_show = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_path = nullptr;
    CCustomButton* m_browse = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
};
