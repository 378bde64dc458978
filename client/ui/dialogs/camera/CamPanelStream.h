#pragma once
// CCamPanelStream: the sub-page of the "Display" page that edits one stream
// mode of a camera (one CStreamParams): which stream the server sends, the
// frame rate, the codec, the picture size and the two qualities.
//
// The list positions are the field values; a list without selection reads
// as position 0, the field's lowest value (the record's setters clamp
// anything else). The quality sliders run from 10 to 95 and show their
// position in the label beside them.
//
// On a fast connection the server sends its full or secondary stream and
// only that choice and the frame rate apply; on a slow one the client asks
// for codec, size and qualities, not for a stream. SetHighSpeed enables the
// controls accordingly.
//
// GUI thread only.

#include "client/media/StreamParams.h"
#include "controls/BaseDialog.h"

#include <array>

class CCustomSlider;
class CCustomTipButton;
class QComboBox;
class QLabel;

class CCamPanelStream : public CBaseDialog {
public:
    static constexpr int kMinQuality = 10;
    static constexpr int kMaxQuality = 95;
    static constexpr int kWidth = 330;
    static constexpr int kHeight = 170;

    // A child page of the parent, moved to the rectangle.
    CCamPanelStream(QWidget* parent, const RECT& rect);

    CStreamParams GetParams() const;
    void SetParams(const CStreamParams& params);
    void SetHighSpeed(bool highSpeed);

    // The controls, for the page and the tests.
    QComboBox* StreamList() const { return m_stream; }
    QComboBox* FrameRateList() const { return m_frameRate; }
    QComboBox* CodecList() const { return m_codec; }
    QComboBox* SizeList() const { return m_size; }
    CCustomSlider* KeySlider() const { return m_key; }
    CCustomSlider* DeltaSlider() const { return m_delta; }
    QLabel* KeyLabel() const { return m_keyLabel; }
    QLabel* DeltaLabel() const { return m_deltaLabel; }
    const std::array<CCustomTipButton*, 3>& TipButtons() const { return m_tips; }

protected:
    // The sliders' notices: every one refreshes the number labels.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void UpdateLabels();

    QComboBox* m_stream = nullptr;
    QComboBox* m_frameRate = nullptr;
    QComboBox* m_codec = nullptr;
    QComboBox* m_size = nullptr;
    CCustomSlider* m_key = nullptr;
    CCustomSlider* m_delta = nullptr;
    QLabel* m_keyLabel = nullptr;
    QLabel* m_deltaLabel = nullptr;
    std::array<CCustomTipButton*, 3> m_tips{};
};
