#pragma once
// CSelectCameraDlg: the small number entry of quick keyboard selection. The
// operator types a camera as "server,camera" (or the camera alone), an
// audio channel, a layout or a monitor number; the dialog hands back one or
// two numbers as typed (counted from 1; the caller checks the range).
//
// With "Auto apply" on and a positive "auto_camera_select_timeout_ms" of
// the [ZURE] section (2000 by default), the entry is accepted by itself
// once the operator has stopped typing that long: each edit restarts the
// dialog's timer. The "Auto apply" choice is stored (CmdAutoApply of the
// system settings) on OK only.
//
// GUI thread only.

#include "controls/BaseDialog.h"

#include <string>

class CSystemSettings;
class QCheckBox;
class QLabel;
class QLineEdit;

inline constexpr UINT IDD_SELECT_CAMERA = 12262;

// The numbers of an entry: split at commas, at full stops and at blanks
// (the blank split drops empty fields; the others keep empty fields between
// separators and a last field only when it is not empty). Two comma fields,
// else two full-stop fields, else two blank fields give first and second;
// one comma field gives second alone; anything else gives 0 and 0. Fields
// read as atoi does (leading digits; none gives 0).
void ParseCameraEntry(const std::string& text, int& first, int& second);

class CSelectCameraDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kTimerId = 9999;
    static constexpr UINT kIdEdit = 1522;
    static constexpr UINT kIdLabel = 6018;
    static constexpr UINT kIdAutoApply = 1096;
    static constexpr int kDefaultTimeoutMs = 2000;
    enum Mode { kModeCamera, kModeAudio, kModeLayout, kModeMonitor };

    // first and second are set to 0 here and hold the numbers after OK.
    // initialChar: -1 or the character the edit starts with. settings: where
    // CmdAutoApply lives (null: auto apply off, nothing stored).
    CSelectCameraDlg(int* first, int* second, int mode, int initialChar, CSystemSettings* settings,
                     QWidget* parent = nullptr);
    ~CSelectCameraDlg() override;

    int GetTimeoutMs() const { return m_timeoutMs; }
    bool IsTimerRunning() const { return m_timerRunning; }
    QLineEdit* Edit() const { return m_edit; }
    QLabel* Label() const { return m_label; }
    QCheckBox* AutoApply() const { return m_autoApply; }

    void OnOK();
    void OnTimer(UINT_PTR id);
    void setVisible(bool visible) override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Kills the timer and starts it again when auto apply is on.
    void RestartTimer();
    void StopTimer();

    int* m_first;
    int* m_second;
    CSystemSettings* m_settings;
    int m_timeoutMs;
    bool m_timerRunning = false;
    QLineEdit* m_edit = nullptr;
    QLabel* m_label = nullptr;
    QCheckBox* m_autoApply = nullptr;
};
