/*
 * Shows and edits one camera's recording and stream settings, along with caption choices shared by
 * all cameras. Load() copies a camera's settings into the controls, and Apply() writes the
 * recording and stream controls to the camera number it is given, which may be another one. The
 * caption and colour buttons bypass that pair: they change every camera at once and redraw the
 * displays. Each view mode has its own stream sub-page; all are loaded and applied together, while
 * the mode list only chooses the visible one.
 */
#include "client/ui/dialogs/camera/CamPanel1.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/CameraStateView.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/CameraPreview.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/dialogs/camera/CamPages.h"
#include "client/ui/dialogs/camera/CamPanelStream.h"
#include "client/ui/dialogs/camera/CamRecordDlg.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/ResourceText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

using namespace camdlg;

namespace {

constexpr UINT kIdCaptionName = 1301;
constexpr UINT kIdCaptionFps = 1302;
constexpr UINT kIdCaptionTime = 1303;
constexpr UINT kIdColor = 1304;
constexpr UINT kIdRecordList = 1305;
constexpr UINT kIdRecordButton = 1306;
constexpr UINT kIdModeList = 1307;
constexpr UINT kIdDefault = 1308;
constexpr UINT kIdsChangeColorTip = 151;
constexpr UINT kIdsDisabled = 456;
constexpr UINT kIdsEnabled = 457;
// The recording icon of the button beside the recording list.
constexpr UINT kIdiRecording = 3902;

// The two choices of a connection's speed that mean a fast link.
constexpr DWORD kHighSpeedBits = 4 | 8;

// The sub-pages' frame on the page.
constexpr QRect kStreamFrame{4, 130, CCamPanelStream::kWidth, CCamPanelStream::kHeight};

CCustomButton* MakeButton(QWidget* parent, UINT id, const QRect& where, const char* text)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setGeometry(where);
    button->setText(QString::fromUtf8(text));
    return button;
}

bool IsHighSpeed(CAppcCoreVideoCamera* camera)
{
    CAppcCoreConnection* connection = camera->GetConnection();
    // Either bit is enough: a speed of 8 gives 8 & 12 = 8 and counts as fast, a speed of 2 gives 0
    // and does not.
    return connection && (connection->GetStatus()->GetAddress().m_speed & kHighSpeedBits) != 0;
}

// Whether the camera's views ask the server for that stream mode now.
bool ModeNeeded(CAppcCoreVideoCamera* camera, int mode)
{
    CCameraStateView* view = camera->GetState()->GetView();
    return view->IsWanted() && view->GetStreamMode() == mode;
}

// Runs over the whole number range and skips numbers without a camera node, so the callback always
// gets the settings of an existing camera.
template <class F>
void ForEveryCamera(CAppcCore* core, F&& f)
{
    for (int number = 0; number < kCameraNumbers; ++number)
        if (CAppcCoreVideoCamera* camera = FindCamera(core, number))
            f(camera->GetSettings());
}

} // namespace

CCamPanel1::CCamPanel1(CAppc* root, QWidget* parent, const RECT& rect)
    : m_root(root), m_gui(root ? root->GetGui() : nullptr), m_core(root ? root->GetCore() : nullptr)
{
    setParent(parent);
    setGeometry(ToQRect(rect));

    auto* captions = new QGroupBox(QStringLiteral("On-display text (all )"), this);
    captions->setGeometry(4, 4, 330, 56);
    const char* captionTexts[3] = {"Camera name", "FPS", "Current time"};
    const UINT captionIds[3] = {kIdCaptionName, kIdCaptionFps, kIdCaptionTime};
    for (int i = 0; i < 3; ++i) {
        CCustomButton* button = MakeButton(this, captionIds[i], QRect(12 + 80 * i, 24, 76, 26), captionTexts[i]);
        button->SetToggleMode(TRUE);
        // The index is captured by value, since the loop variable is gone by the time the button
        // is clicked.
        connect(button, &QAbstractButton::clicked, this, [this, i] { OnCaptionButton(i); });
        m_captions[static_cast<size_t>(i)] = button;
    }
    m_color = MakeButton(this, kIdColor, QRect(252, 24, 76, 26), "Change color");
    m_color->SetTooltipText(LoadResourceText(kIdsChangeColorTip));
    connect(m_color, &QAbstractButton::clicked, this, &CCamPanel1::OnChangeColor);

    auto* recording = new QGroupBox(QStringLiteral("Recording"), this);
    recording->setGeometry(4, 64, 160, 56);
    m_record = new QComboBox(this);
    SetDlgCtrlID(m_record, kIdRecordList);
    m_record->setGeometry(12, 86, 112, 24);
    m_record->clear();
    // The order matters: LoadRecording() and Apply() take position 0 as off and position 1 as on.
    m_record->addItem(LoadResourceQText(kIdsDisabled));
    m_record->addItem(LoadResourceQText(kIdsEnabled));
    m_recordButton = MakeButton(this, kIdRecordButton, QRect(128, 84, 28, 28), "");
    m_recordButton->SetIcons(kIdiRecording, kIdiRecording, TRUE);
    connect(m_recordButton, &QAbstractButton::clicked, this, &CCamPanel1::OnRecordButton);

    auto* modeLabel = new QLabel(QStringLiteral("Use settings when camera :"), this);
    modeLabel->setGeometry(172, 68, 160, 18);
    m_modes = new QComboBox(this);
    SetDlgCtrlID(m_modes, kIdModeList);
    m_modes->setGeometry(172, 88, 160, 24);
    // The position in this list doubles as the mode number that picks the sub-page and is passed
    // to GetMode() and SetMode().
    for (const char* mode : {" SELECTED", " LARGE VIEW", " SMALL VIEW"})
        m_modes->addItem(QString::fromUtf8(mode));
    m_default = new QCheckBox(QStringLiteral("Use default values"), this);
    SetDlgCtrlID(m_default, kIdDefault);
    m_default->setGeometry(172, 114, 160, 18);
    // Though hidden, the check box still carries a setting: Load() puts the stored flag into it
    // and Apply() writes it back, also to the other cameras when the page is applied to several.
    m_default->hide();

    // The sub-pages lie on the same frame, so they start hidden and UpdateStreamPages() shows just
    // one.
    for (auto& stream : m_streams) {
        stream = new CCamPanelStream(this, FromQRect(kStreamFrame));
        stream->hide();
    }
    m_modes->setCurrentIndex(0);
    // Connected after the list is filled and set, so the explicit call below makes the first
    // update.
    connect(m_modes, &QComboBox::currentIndexChanged, this, &CCamPanel1::UpdateStreamPages);
    UpdateStreamPages();
}

CCamPanel1::~CCamPanel1() = default;

void CCamPanel1::UpdateStreamPages()
{
    const int shown = m_modes->currentIndex();
    for (int mode = 0; mode < kModeCount; ++mode) {
        CCamPanelStream* stream = m_streams[static_cast<size_t>(mode)];
        stream->setVisible(mode == shown);
        stream->setEnabled(true);
    }
    m_modes->setEnabled(true);
}

void CCamPanel1::Load(int number)
{
    CAppcCoreVideoCamera* camera = FindCamera(m_core, number);
    // A number without a camera leaves both the controls and m_camera as they were.
    if (!camera)
        return;
    m_camera = number;
    CCameraSettings* settings = camera->GetSettings();
    for (int i = 0; i < 3; ++i)
        m_captions[static_cast<size_t>(i)]->SetCheck(settings->TestFlags(kCaptionFlags[i]) != 0);
    CCameraSettingsStream* streams = settings->GetStreamModes();
    m_default->setChecked(streams->GetDefault() != FALSE);
    const bool highSpeed = IsHighSpeed(camera);
    for (int mode = 0; mode < kModeCount; ++mode) {
        CStreamParams params;
        streams->GetMode(mode, params);
        m_streams[static_cast<size_t>(mode)]->SetParams(params);
        m_streams[static_cast<size_t>(mode)]->SetHighSpeed(highSpeed);
    }
    UpdateStreamPages();
    LoadRecording(number);
}

void CCamPanel1::LoadRecording(int number)
{
    if (CAppcCoreVideoCamera* camera = FindCamera(m_core, number))
        m_record->setCurrentIndex(camera->GetSettings()->GetLocalRecord() ? 1 : 0);
}

void CCamPanel1::Apply(int number)
{
    CAppcCoreVideoCamera* camera = FindCamera(m_core, number);
    if (!camera)
        return;
    CCameraSettings* settings = camera->GetSettings();
    const BOOL record = m_record->currentIndex() > 0 ? TRUE : FALSE;
    // Only a difference is stored and sent, so applying the page to many cameras sends no
    // recording command to those that already match.
    if (record != settings->GetLocalRecord()) {
        settings->SetLocalRecord(record);
        camera->SendLocalRecord(record ? 1 : 0);
    }
    CCameraSettingsStream* streams = settings->GetStreamModes();
    streams->SetDefault(m_default->isChecked() ? TRUE : FALSE);
    for (int mode = 0; mode < kModeCount; ++mode) {
        const CStreamParams edited = m_streams[static_cast<size_t>(mode)]->GetParams();
        CStreamParams stored;
        streams->GetMode(mode, stored);
        // Each mode is compared on its own, so unchanged modes are neither stored again nor cause
        // a new stream request.
        if (edited == stored)
            continue;
        // Stored before ApplyStreamMode(), which is given no parameters and so cannot get the new
        // ones from this page. It is called only when the views want this very mode; edits to
        // other modes just stay in the settings.
        streams->SetMode(mode, edited);
        if (ModeNeeded(camera, mode))
            camera->ApplyStreamMode();
    }
}

void CCamPanel1::OnCaptionButton(int index)
{
    if (index < 0 || index >= 3)
        return;
    const BOOL on = m_captions[static_cast<size_t>(index)]->IsChecked();
    const DWORD flag = kCaptionFlags[index];
    // Takes effect at once, without waiting for Apply, so cancelling the dialog does not undo it.
    // Every camera gets the button's state instead of having its own flag flipped, which evens out
    // cameras that differed.
    ForEveryCamera(m_core, [&](CCameraSettings* settings) { settings->SetFlag(flag, on); });
    RedrawDisplays();
}

void CCamPanel1::OnChangeColor()
{
    // Camera 0 is the reference for all. If its colour index is 3, every camera is given 4,
    // whatever it had before, so one click makes them uniform.
    CAppcCoreVideoCamera* first = FindCamera(m_core, 0);
    if (!first)
        return;
    // The settings keep the index modulo the table's size.
    const int colour = first->GetSettings()->GetTextColor() + 1;
    ForEveryCamera(m_core, [&](CCameraSettings* settings) { settings->SetTextColor(colour); });
    RedrawDisplays();
}

void CCamPanel1::OnRecordButton()
{
    CAppcCoreNetwork* network = m_core ? m_core->GetNetwork() : nullptr;
    CCamRecordDlg dialog(network, this);
    dialog.DoModal();
    // The list may have switched the edited camera off: the page must not
    // write its earlier choice back at the next Apply.
    LoadRecording(m_camera);
}

void CCamPanel1::RedrawDisplays()
{
    // Preview and main surface are redrawn separately, and either may be absent without stopping
    // the other.
    if (CCameraPreview* preview = Preview(m_gui))
        preview->Draw();
    if (CDisplaySurface* surface = MainSurface(m_gui))
        surface->Redraw();
}
