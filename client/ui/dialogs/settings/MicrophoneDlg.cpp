/*
 * Shows the microphone sink's quality and local playback flag in a slider and a check box, and
 * writes changes back to the sink. Slider notifications pass through OnMessage to OnQualityMoved;
 * the check box waits for OnOK. The constructor begins the sound node's preview and Close ends it,
 * reached from done() or from the destructor. The sink is looked up again for each write, so a
 * null sound node or a null microphone leaves a working dialog that stores nothing.
 */
#include "client/ui/dialogs/settings/MicrophoneDlg.h"

#include "client/core/AppcGuiSound.h"
#include "client/core/SoundCallback1.h"
#include "client/ui/dialogs/settings/SettingsResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/CustomSlider.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"

#include <QCheckBox>
#include <QLabel>

namespace {

CSoundCallback1* SinkOf(CAppcGuiSound* sound) { return sound ? sound->GetMicrophone() : nullptr; }

}  // namespace

CMicrophoneDlg::CMicrophoneDlg(CAppcGuiSound* sound, QWidget* parent)
    : CBaseDialog(IDD_MICROPHONE, parent), m_sound(sound)
{
    resize(320, 170);
    SetTitle(LoadResourceText(sett_text::kMicrophone), IDI_MICROPHONE_CAPTION);
    CSoundCallback1* sink = SinkOf(sound);

    auto* label = new QLabel(QStringLiteral("Quality :"), this);
    label->setGeometry(12, 40, 80, 22);
    m_value = new QLabel(this);
    SetDlgCtrlID(m_value, kIdValue);
    m_value->setGeometry(240, 40, 68, 22);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_quality = new CCustomSlider(Qt::Horizontal, this);
    SetDlgCtrlID(m_quality, kIdQuality);
    m_quality->setGeometry(12, 64, 296, 26);
    m_quality->setRange(0, kMaxQuality);
    m_quality->setValue(sink ? sink->GetQuality() : CSoundCallback1::kDefaultQuality);
    // Read back from the slider rather than from the sink, so the label and the slider show the
    // same number.
    m_value->setText(QString::number(m_quality->value()));
    m_localPlayback = new QCheckBox(QStringLiteral("Local playback"), this);
    SetDlgCtrlID(m_localPlayback, kIdLocalPlayback);
    m_localPlayback->setGeometry(12, 96, 200, 22);
    m_localPlayback->setChecked(sink && sink->GetLocalPlayback());
    m_note = new QLabel(this);
    SetDlgCtrlID(m_note, kIdNote);
    m_note->setGeometry(12, 118, 296, 16);

    auto* ok = new CCustomButton(this);
    SetDlgCtrlID(ok, IDOK);
    ok->setGeometry(140, 136, 80, 26);
    ok->setText(LoadResourceQText(IDS_OK));
    ok->setDefault(true);
    auto* cancel = new CCustomButton(this);
    SetDlgCtrlID(cancel, IDCANCEL);
    cancel->setGeometry(228, 136, 80, 26);
    cancel->setText(LoadResourceQText(IDS_CANCEL));
    connect(ok, &QAbstractButton::clicked, this, &CMicrophoneDlg::OnOK);
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });

    // Starts after the sink's values were read into the controls, which therefore show the state
    // from before the preview.
    if (m_sound)
        m_sound->BeginMicrophonePreview();
    m_note->clear();
}

// Covers a dialog destroyed without done(); the sound node must still exist at that point.
CMicrophoneDlg::~CMicrophoneDlg() { Close(); }

void CMicrophoneDlg::OnQualityMoved()
{
    m_value->setText(QString::number(m_quality->value()));
    if (CSoundCallback1* sink = SinkOf(m_sound))
        sink->SetQuality(m_quality->value());
}

LRESULT CMicrophoneDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Whatever the trackbar tells (a move, a settled burst), the quality
    // follows its position.
    if (message == WM_NOTIFY && wParam == kIdQuality)
        OnQualityMoved();
    // The notification goes on to the base class even when the quality was taken from it.
    return CBaseDialog::OnMessage(message, wParam, lParam);
}

void CMicrophoneDlg::OnOK()
{
    if (CSoundCallback1* sink = SinkOf(m_sound)) {
        // Both values reach the sink while the preview still runs, because done() ends it.
        sink->SetLocalPlayback(m_localPlayback->isChecked() ? TRUE : FALSE);
        sink->SetQuality(m_quality->value());
    }
    done(IDOK);
}

void CMicrophoneDlg::Close()
{
    // done() and the destructor both come here; the flag is set before the preview ends, so a
    // second call finds nothing to do.
    if (m_closed)
        return;
    m_closed = true;
    if (m_sound)
        m_sound->EndMicrophonePreview();
}

void CMicrophoneDlg::done(int result)
{
    Close();
    CBaseDialog::done(result);
}
