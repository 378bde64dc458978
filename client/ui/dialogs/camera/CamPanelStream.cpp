/*
 * Edits one CStreamParams through four lists and two sliders without keeping a copy of it:
 * SetParams spreads a record over the controls, and GetParams builds a new record from what they
 * hold. SetHighSpeed only enables and disables controls, so GetParams still reads the values of
 * disabled ones. The number labels are refreshed from the sliders' valueChanged signal, from
 * WM_NOTIFY and at the end of SetParams, all through UpdateLabels.
 */
#include "client/ui/dialogs/camera/CamPanelStream.h"

#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/CustomSlider.h"
#include "platform/msg/MessageQueue.h"

#include <QComboBox>
#include <QLabel>

#include <algorithm>
#include <initializer_list>

namespace {

// Control ids of the sub-page's template.
constexpr UINT kIdStream = 1401;
constexpr UINT kIdFrameRate = 1402;
constexpr UINT kIdCodec = 1403;
constexpr UINT kIdSize = 1404;
constexpr UINT kIdKey = 1405;
constexpr UINT kIdDelta = 1406;
constexpr UINT kIdKeyLabel = 1407;
constexpr UINT kIdDeltaLabel = 1408;
constexpr UINT kIdTipStream = 1409;
constexpr UINT kIdTipFrameRate = 1410;
constexpr UINT kIdTipCodec = 1411;

QLabel* MakeLabel(QWidget* parent, const char* text, const QRect& where)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(where);
    return label;
}

// The order of the items matters: GetParams stores the position as the field's value, so a text
// inserted in the middle would change what the later positions mean.
QComboBox* MakeList(QWidget* parent, UINT id, const QRect& where, std::initializer_list<const char*> items)
{
    auto* list = new QComboBox(parent);
    SetDlgCtrlID(list, id);
    list->setGeometry(where);
    for (const char* item : items)
        list->addItem(QString::fromUtf8(item));
    return list;
}

CCustomTipButton* MakeTip(QWidget* parent, UINT id, const QRect& where, const char* text)
{
    auto* tip = new CCustomTipButton(parent);
    SetDlgCtrlID(tip, id);
    tip->setGeometry(where);
    tip->SetTemplateText(text);
    return tip;
}

CCustomSlider* MakeSlider(QWidget* parent, UINT id, const QRect& where)
{
    auto* slider = new CCustomSlider(Qt::Horizontal, parent);
    SetDlgCtrlID(slider, id);
    slider->setGeometry(where);
    // Qt holds a slider's value inside its range, so setting 5 would show 10, and GetParams would
    // then return 10 as well.
    slider->setRange(CCamPanelStream::kMinQuality, CCamPanelStream::kMaxQuality);
    return slider;
}

// The position of a list, 0 when nothing is selected.
int Position(const QComboBox* list) { return std::max(list->currentIndex(), 0); }

// A position outside the list clears the selection instead of choosing a neighbour. With three
// codecs, position 7 shows nothing and reads back through Position as 0.
void Select(QComboBox* list, int position)
{
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

} // namespace

CCamPanelStream::CCamPanelStream(QWidget* parent, const RECT& rect)
{
    setParent(parent);
    setGeometry(ToQRect(rect));

    MakeLabel(this, "Video stream :", QRect(4, 4, 100, 20));
    m_stream = MakeList(this, kIdStream, QRect(108, 4, 180, 22), {"Full", "Secondary"});
    m_tips[0] = MakeTip(this, kIdTipStream, QRect(294, 4, 22, 22), "Information \r\n Applies only to fast connections");

    MakeLabel(this, "Framerate [fps]", QRect(4, 30, 100, 20));
    m_frameRate = MakeList(this, kIdFrameRate, QRect(108, 30, 180, 22),
                           {"FR Unlimited", "FR Medium", "FR Low", "FR Very low", "FR Lowest"});
    m_tips[1] = MakeTip(this, kIdTipFrameRate, QRect(294, 30, 22, 22),
                        "Information \r\n Actual frame rate may be lower and depends on GOP size of the video codec.");

    MakeLabel(this, "Codec:", QRect(4, 56, 100, 20));
    m_codec = MakeList(this, kIdCodec, QRect(108, 56, 180, 22), {"AS DJPEG1", "AS MPEG-4", "AS M-JPEG"});
    m_tips[2] = MakeTip(this, kIdTipCodec, QRect(294, 56, 22, 22),
                        "Information \r\n Applies only to slow connections. All parameters can be limited by server.");

    MakeLabel(this, "Size:", QRect(4, 82, 100, 20));
    // Position 3, for example, stands for 320x240.
    m_size = MakeList(this, kIdSize, QRect(108, 82, 180, 22),
                      {"Maximum", "Auto", "160x120", "320x240", "640x240", "640x480", "1024x768"});

    MakeLabel(this, "Key frames", QRect(4, 110, 100, 20));
    m_key = MakeSlider(this, kIdKey, QRect(108, 110, 180, 22));
    m_keyLabel = MakeLabel(this, "", QRect(294, 110, 30, 20));
    SetDlgCtrlID(m_keyLabel, kIdKeyLabel);

    MakeLabel(this, "Delta frames", QRect(4, 138, 100, 20));
    m_delta = MakeSlider(this, kIdDelta, QRect(108, 138, 180, 22));
    m_deltaLabel = MakeLabel(this, "", QRect(294, 138, 30, 20));
    SetDlgCtrlID(m_deltaLabel, kIdDeltaLabel);

    // The labels also follow positions set by the program, which the
    // sliders do not notify.
    connect(m_key, &QSlider::valueChanged, this, &CCamPanelStream::UpdateLabels);
    // Both connections are made after both labels exist, because UpdateLabels writes the two
    // labels whichever slider moved.
    connect(m_delta, &QSlider::valueChanged, this, &CCamPanelStream::UpdateLabels);
    // The sliders moved to their minimum in setRange, before the signals were connected, so
    // without this call the labels would stay empty until the first change.
    UpdateLabels();
}

CStreamParams CCamPanelStream::GetParams() const
{
    CStreamParams params;
    params.SetFrameRate(Position(m_frameRate));
    params.SetCodec(Position(m_codec));
    // The "Video stream" list feeds the server field: 0 for "Full", 1 for "Secondary".
    params.SetServer(Position(m_stream));
    params.SetSize(Position(m_size));
    params.SetKQuality(m_key->value());
    params.SetDQuality(m_delta->value());
    return params;
}

void CCamPanelStream::SetParams(const CStreamParams& params)
{
    Select(m_frameRate, params.GetFrameRate());
    Select(m_codec, params.GetCodec());
    Select(m_stream, params.GetServer());
    Select(m_size, params.GetSize());
    m_key->setValue(params.GetKQuality());
    m_delta->setValue(params.GetDQuality());
    m_key->update();
    m_delta->update();
    // Setting a slider to the value it already has emits no signal, so the labels are brought up
    // to date here in every case.
    UpdateLabels();
}

// The two kinds of connection use opposite sets of controls, apart from the frame rate. Switching
// between them changes no value, so a choice made for one kind is still there when the page
// returns to it.
void CCamPanelStream::SetHighSpeed(bool highSpeed)
{
    m_size->setEnabled(!highSpeed);
    m_codec->setEnabled(!highSpeed);
    m_key->setEnabled(!highSpeed);
    m_delta->setEnabled(!highSpeed);
    m_stream->setEnabled(highSpeed);
    m_frameRate->setEnabled(true);
}

LRESULT CCamPanelStream::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // For WM_NOTIFY the wParam carries the id of the sending control, which limits this to the two
    // sliders. The message still goes on to the base class afterwards.
    if (message == WM_NOTIFY && (wParam == kIdKey || wParam == kIdDelta))
        UpdateLabels();
    return CBaseDialog::OnMessage(message, wParam, lParam);
}

void CCamPanelStream::UpdateLabels()
{
    m_keyLabel->setText(QString::number(m_key->value()));
    m_deltaLabel->setText(QString::number(m_delta->value()));
}
