#pragma once
// CMicrophoneDlg ("Microphone"): the quality of the operator's microphone
// stream and whether the captured sound is played back locally. While it
// is open the sound node's microphone preview runs: the microphone is on
// and its stream is played back locally through the coder, so the operator
// hears what the quality does; closing puts the microphone back as it was.
//
// The quality follows the trackbar at once (every move, mouse or keys), so
// a Cancel keeps the last position; "Local playback" is stored on OK only.
//
// GUI thread only.

#include "controls/BaseDialog.h"

class CAppcGuiSound;
class CCustomSlider;
class QCheckBox;
class QLabel;

inline constexpr UINT IDD_MICROPHONE = 12259;

class CMicrophoneDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kIdQuality = 1036;
    static constexpr UINT kIdValue = 15007;
    static constexpr UINT kIdLocalPlayback = 1088;
    static constexpr UINT kIdNote = 1223;
    static constexpr int kMaxQuality = 10000;

    explicit CMicrophoneDlg(CAppcGuiSound* sound, QWidget* parent = nullptr);
    ~CMicrophoneDlg() override;

    CCustomSlider* Quality() const { return m_quality; }
    QLabel* Value() const { return m_value; }
    QCheckBox* LocalPlayback() const { return m_localPlayback; }

    void OnOK();
    void done(int result) override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnQualityMoved();
    // Ends the preview; once.
    void Close();

    CAppcGuiSound* m_sound;
    bool m_closed = false;
    CCustomSlider* m_quality = nullptr;
    QLabel* m_value = nullptr;
    QCheckBox* m_localPlayback = nullptr;
    QLabel* m_note = nullptr;
};
