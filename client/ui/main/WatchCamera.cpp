/*
 * Keeps a grid of tiles in step with the cameras and sound channels of the connected servers, and
 * turns clicks on them into commands. Creation labels the tiles, copies the models' present state
 * into them and then registers a list of targets with the models. A source's notice comes back to
 * OnWindowMessage with just a connection and a source number; the matching handler reads the state
 * from the model again, so a repeated notice writes the same values. Handlers store four values
 * and a state word per item, and the tooltip is built from the state word.
 */
#include "client/ui/main/WatchCamera.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreAudio.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/AudioChannelState.h"
#include "client/core/CameraState.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/MultiServerConnector.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/main/PanelResources.h"
#include "controls/ResourceText.h"
#include "framework/Notify.h"

#include <cctype>

namespace {

// Checks the full-width message parameters before the narrowed ints are used as indexes. WPARAM is
// unsigned, so one upper bound covers the connection, while the signed LPARAM needs both: (63, 31)
// passes, (64, 0) and (0, -1) do not.
bool ValidPair(WPARAM connection, LPARAM index)
{
    return connection < static_cast<WPARAM>(CWatchCamera::kConnections) && index >= 0 &&
           index < CWatchCamera::kPerConnection;
}

}  // namespace

CWatchCamera::CWatchCamera()
{
    // The kinds 0 and 1 are the ones FillItemNames gives to camera and sound items. The icon for
    // motion or sound comes first in each pair, the resting icon second.
    SetKindIcons(0, IDI_WATCH_CAMERA_MOTION, IDI_WATCH_CAMERA);
    SetKindIcons(1, IDI_WATCH_SOUND_ON, IDI_WATCH_SOUND);
}

CWatchCamera::~CWatchCamera()
{
    // Removal passes the window's handle to the sources, so it has to come before Destroy. The
    // targets hold plain pointers to those sources, which must therefore still exist here.
    Register(false);
    m_window.Destroy();
}

// Copies the text and expands its first integer conversion by hand. "C%02d" with 7 reads a zero
// flag and width 2, pads "7" by one and gives "C07". "%%" is no escape here: the first % is copied
// and the second is examined on its own.
std::string CWatchCamera::FormatNumber(const std::string& text, int number)
{
    std::string out;
    bool done = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || done) {
            out += text[i];
            continue;
        }
        size_t j = i + 1;
        bool zero = false;
        if (j < text.size() && text[j] == '0') {
            zero = true;
            ++j;
        }
        int width = 0;
        // The bound keeps the width from overflowing, as it stops growing at three digits. In
        // "%1234d" the loop ends at 123, the next character is '4' and not a conversion letter, so
        // the % stays as plain text.
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && width < 100)
            width = width * 10 + (text[j++] - '0');
        if (j < text.size() && (text[j] == 'd' || text[j] == 'i' || text[j] == 'u')) {
            // Widening before the negation keeps the smallest int from overflowing. Sign and
            // digits are kept apart so that zeros go between them and blanks go before the sign:
            // -5 gives "-05" for "%03d" and " -5" for "%3d".
            std::string digits = std::to_string(number < 0 ? -static_cast<long long>(number) : number);
            std::string sign = number < 0 ? "-" : "";
            const int pad = width - static_cast<int>(digits.size() + sign.size());
            if (pad > 0 && zero)
                digits.insert(0, static_cast<size_t>(pad), '0');
            else if (pad > 0)
                sign.insert(0, static_cast<size_t>(pad), ' ');
            out += sign + digits;
            done = true;
            // The loop's own increment then steps past the conversion letter.
            i = j;
            continue;
        }
        out += text[i];
    }
    return out;
}

BOOL CWatchCamera::CreateWatchWindow(CAppc* app, QWidget* parent)
{
    // m_pApp also marks the window as created, so a second call returns FALSE and cannot register
    // the targets twice.
    if (!app || !parent || m_pApp)
        return FALSE;
    m_pApp = app;
    m_pGui = app->GetGui();
    m_pCore = app->GetCore();
    if (!CWatchBase::CreateWatchWindow(parent))
        return FALSE;
    FillItemNames();
    // Sources the servers offered before the window existed.
    for (int c = 0; c < kConnections; ++c)
        for (int j = 0; j < kPerConnection; ++j) {
            OnCameraName(c, j);
            OnCameraState(c, j);
            OnChannelName(c, j);
            OnChannelState(c, j);
            OnChannelActive(c, j);
        }
    OnCellsChanged();
    // Register walks the list BuildTargets makes, so the list has to be complete first.
    BuildTargets();
    Register(true);
    // SetShown lays the grid out only while the window is visible, so this call covers the tiles
    // marked as shown before that.
    Layout();
    return TRUE;
}

// Numbers in the captions start at 1 and begin again for each connection: items 0 and 32 are both
// labelled "C01 " from "C%02d".
void CWatchCamera::FillItemNames()
{
    const std::string camera = LoadResourceText(watch_text::kCamera);
    const std::string sound = LoadResourceText(watch_text::kSoundChannel);
    for (int c = 0; c < kConnections; ++c)
        for (int j = 0; j < kPerConnection; ++j) {
            SetItemKind(CameraItem(c, j), 0);
            SetItemText(CameraItem(c, j), FormatNumber(camera, j + 1) + " ");
            SetItemKind(SoundItem(c, j), 1);
            SetItemText(SoundItem(c, j), FormatNumber(sound, j + 1) + " ");
        }
}

void CWatchCamera::BuildTargets()
{
    // Must not run while registered: Register(false) could no longer find the dropped targets, and
    // the sources would keep this window's handle.
    m_targets.clear();
    auto add = [this](CNotify& notify, UINT message, WPARAM wParam, LPARAM lParam) {
        m_targets.push_back({notify.GetNotifyMessage(), message, wParam, lParam});
    };
    if (CDisplaySurface* surface = MainSurface()) {
        add(surface->GetSelectionNotify(), kMsgSelection, 0, 0);
        add(surface->GetCellsNotify(), kMsgCells, 0, 0);
    }
    for (int c = 0; c < kConnections; ++c)
        for (int j = 0; j < kPerConnection; ++j) {
            const auto w = static_cast<WPARAM>(c);
            if (CAppcCoreVideoCamera* camera = m_pCore->GetCamera(c, j)) {
                CCameraState* state = camera->GetState();
                // Name and availability share one message because OnCameraName reads both; alarm
                // state and status likewise share OnCameraState. The connection and camera travel
                // in the parameters and tell the handler which node to read.
                add(state->GetNameNotify(), kMsgCameraName, w, j);
                add(state->GetAvailableNotify(), kMsgCameraName, w, j);
                add(state->GetAlarmStateNotify(), kMsgCameraState, w, j);
                add(state->GetStatusCurrentNotify(), kMsgCameraState, w, j);
            }
            if (CAppcCoreAudioChannel* channel = m_pCore->GetAudioChannel(c, j)) {
                CAudioChannelState* state = channel->GetState();
                add(state->GetNameNotify(), kMsgChannelName, w, j);
                add(state->GetNotify4(), kMsgChannelName, w, j);   // offered
                add(state->GetNotify2(), kMsgChannelState, w, j);  // sound
                add(state->GetNotify5(), kMsgChannelState, w, j);  // recording
                add(state->GetNotify7(), kMsgChannelState, w, j);  // server answering
                add(state->GetNotify6(), kMsgChannelActive, w, j); // being listened to
            }
        }
}

// The flag makes repeated calls harmless, so the destructor can call this even if creation never
// got as far as registering. Remove is given the same window, message and parameters as Add.
void CWatchCamera::Register(bool add)
{
    if (add == m_registered)
        return;
    m_registered = add;
    const HWND window = GetSafeHwnd();
    for (const Target& t : m_targets) {
        if (add)
            t.source->Add(window, t.message, t.wParam, t.lParam);
        else
            t.source->Remove(window, t.message, t.wParam, t.lParam);
    }
}

// Looked up at each use instead of being kept. It is null before CreateWatchWindow has set the gui
// node and while there is no display, so callers check the result.
CDisplaySurface* CWatchCamera::MainSurface() const
{
    return m_pGui && m_pGui->GetDisplay() ? m_pGui->GetDisplay()->GetSurface() : nullptr;
}

// Clears just the words the tooltip reads. Names, shown flags and the values behind a tile's look
// stay until a handler writes them again.
void CWatchCamera::ClearItemStates()
{
    for (int i = 0; i < kMaxItems; ++i)
        SetItemState(i, 0);
}

LRESULT CWatchCamera::OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int c = static_cast<int>(wParam), j = static_cast<int>(lParam);
    switch (message) {
    case kMsgCameraName:
        if (ValidPair(wParam, lParam))
            OnCameraName(c, j);
        return 0;
    case kMsgChannelName:
        if (ValidPair(wParam, lParam))
            OnChannelName(c, j);
        return 0;
    case kMsgCameraState:
        if (ValidPair(wParam, lParam))
            OnCameraState(c, j);
        return 0;
    case kMsgChannelState:
        if (ValidPair(wParam, lParam))
            OnChannelState(c, j);
        return 0;
    case kMsgChannelActive:
        if (ValidPair(wParam, lParam))
            OnChannelActive(c, j);
        return 0;
    case kMsgSelection:
        // Item numbers below 2048 are cameras. Anything else, including a -1 that became a huge
        // unsigned value, selects no item.
        SetSelectedItem(wParam < static_cast<WPARAM>(kSoundBase) ? static_cast<int>(wParam) : -1);
        return 0;
    case kMsgCells:
        OnCellsChanged();
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Value 1 is 1 while a camera has motion or a channel has sound. The early return matters because
// the state handlers rewrite all their values on each notice, even when a different property
// changed.
void CWatchCamera::SetValue1(int item, int value)
{
    if (GetItemValue1(item) == value)
        return;
    SetItemValue1(item, value);
    InvalidateItem(item);
}

// Value 2 is 1 while the main window shows the camera or the channel is being listened to.
// OnCellsChanged writes it for cameras, OnChannelActive for channels.
void CWatchCamera::SetValue2(int item, int value)
{
    if (GetItemValue2(item) == value)
        return;
    SetItemValue2(item, value);
    InvalidateItem(item);
}

// Value 3 is 1 while a camera lacks a signal or a current status, or while a channel's state is
// not fresh.
void CWatchCamera::SetValue3(int item, int value)
{
    if (GetItemValue3(item) == value)
        return;
    SetItemValue3(item, value);
    InvalidateItem(item);
}

void CWatchCamera::SetShown(int item, int shown)
{
    // Compared as yes or no, so replacing one nonzero value with another does not lay the grid out
    // again.
    if ((GetItemValue4(item) != 0) == (shown != 0))
        return;
    SetItemValue4(item, shown);
    // A tile that comes or goes moves the others: the grid is laid out again.
    if (isVisible()) {
        Layout();
        update();
    }
}

void CWatchCamera::OnCameraName(int connection, int camera)
{
    CAppcCoreVideoCamera* node = m_pCore ? m_pCore->GetCamera(connection, camera) : nullptr;
    if (!node)
        return;
    const int item = CameraItem(connection, camera);
    SetItemText2(item, node->GetState()->GetName());
    SetShown(item, node->GetState()->IsAvailable() ? 1 : 0);
    InvalidateItem(item);
}

void CWatchCamera::OnChannelName(int connection, int channel)
{
    CAppcCoreAudioChannel* node = m_pCore ? m_pCore->GetAudioChannel(connection, channel) : nullptr;
    if (!node)
        return;
    const int item = SoundItem(connection, channel);
    SetItemText2(item, node->GetState()->GetName());
    SetShown(item, node->GetState()->GetFlagA() ? 1 : 0);
    InvalidateItem(item);
}

// Motion goes both into value 1 for the tile and into the state word for the tooltip. The word is
// a sum of separate bits: motion and recording give 2 + 4 = 6, no signal and no response give 1 +
// 8 = 9.
void CWatchCamera::OnCameraState(int connection, int camera)
{
    CAppcCoreVideoCamera* node = m_pCore ? m_pCore->GetCamera(connection, camera) : nullptr;
    if (!node)
        return;
    CCameraState* state = node->GetState();
    const bool signal = state->GetSignal() != FALSE;
    const bool motion = state->GetMotion() != FALSE;
    const bool recording = state->GetIndicator() != FALSE;
    const bool current = state->IsStatusCurrent() != FALSE;
    const int item = CameraItem(connection, camera);
    SetValue3(item, (!signal || !current) ? 1 : 0);
    SetValue1(item, motion ? 1 : 0);
    SetItemState(item, (recording ? kCameraRecording : 0) + (motion ? kCameraMotion : 0) +
                           (signal ? 0 : kCameraNoSignal) + (current ? 0 : kCameraNoResponse));
}

void CWatchCamera::OnChannelState(int connection, int channel)
{
    CAppcCoreAudioChannel* node = m_pCore ? m_pCore->GetAudioChannel(connection, channel) : nullptr;
    if (!node)
        return;
    CAudioChannelState* state = node->GetState();
    const bool sound = state->GetFlagB() != FALSE;
    const bool recording = state->GetFlagC() != FALSE;
    const bool fresh = state->IsFresh() != FALSE;
    const int item = SoundItem(connection, channel);
    SetValue1(item, sound ? 1 : 0);
    SetValue3(item, fresh ? 0 : 1);
    SetItemState(item, (recording ? kSoundRecording : 0) + (sound ? kSoundOn : 0));
}

void CWatchCamera::OnChannelActive(int connection, int channel)
{
    CAppcCoreAudioChannel* node = m_pCore ? m_pCore->GetAudioChannel(connection, channel) : nullptr;
    if (node)
        SetValue2(SoundItem(connection, channel), node->GetState()->GetFlagD() ? 1 : 0);
}

void CWatchCamera::OnCellsChanged()
{
    CDisplaySurface* surface = MainSurface();
    if (!surface)
        return;
    // Cameras that left the screen first, then those on it now: a camera
    // that stayed ends up marked.
    auto visit = [](const CCellMap& map, auto&& action) {
        const auto& rects = map.GetCellRects();
        for (int cell = 0; cell < kMaxCells; ++cell) {
            const RECT& r = rects[static_cast<size_t>(cell)];
            const CameraView pair = map.GetCell(cell);
            // Only cells with a real area count as on screen, and an empty cell's negative camera
            // is skipped. The camera number is used directly as the item index, which works
            // because camera items start at 0.
            if (pair.camera >= 0 && pair.camera < kSoundBase && r.right > r.left && r.bottom > r.top)
                action(pair.camera);
        }
    };
    // m_cellMap must still hold the previous cells here; it is replaced only after their marks are
    // cleared.
    visit(m_cellMap, [this](int camera) { SetValue2(camera, 0); });
    m_cellMap = surface->GetCellMap();
    visit(m_cellMap, [this](int camera) { SetValue2(camera, 1); });
}

void CWatchCamera::OnItemClick(int index)
{
    if (index < 0 || index >= kMaxItems || !m_pCore)
        return;
    if (index >= kSoundBase) {
        // Reverses SoundItem: item 2117 is 2117 - 2048 = 69, so connection 69 / 32 = 2 and channel
        // 69 % 32 = 5.
        const int connection = (index - kSoundBase) / kPerConnection;
        const int channel = (index - kSoundBase) % kPerConnection;
        CAppcCoreNetwork* network = m_pCore->GetNetwork();
        CAppcCoreConnection* slot = network ? network->GetConnection(connection) : nullptr;
        CAppcCoreAudio* audio = slot ? slot->GetState()->GetAudio() : nullptr;
        CMultiServerConnector* connector = network ? network->GetConnector() : nullptr;
        if (!audio || !connector)
            return;
        // The exclusive or flips this channel's bit and leaves the others: mask 5 with channel 1
        // becomes 7, and a second click makes it 5 again. The shift is unsigned because channel 31
        // uses the top bit. The tile itself changes only when the channel's active notice arrives.
        connector->SelectForMessage39(connection, audio->GetActiveChannelMask() ^ (1u << channel));
        return;
    }
    CDisplaySurface* surface = MainSurface();
    if (!surface)
        return;
    surface->SelectCamera(index);
    if (surface->GetCurrentLayoutIndex() != 2) {
        surface->ToggleMaximize();
        return;
    }
    // Read after SelectCamera, so that the camera and view placed at position 0 come from the new
    // selection.
    const CameraView selected = surface->GetSelectedCell();
    surface->PlaceCamera(selected.camera, selected.view, 0);
}

std::string CWatchCamera::GetItemTooltip(int index)
{
    if (index < 0 || index >= kMaxItems)
        return {};
    const bool sound = index >= kSoundBase;
    const int n = sound ? index - kSoundBase : index;
    const int connection = n / kPerConnection, number = n % kPerConnection;
    std::string tip = FormatNumber(sound ? "S%02d" : "C%02d", number + 1);
    CAppcCoreNetwork* network = m_pCore ? m_pCore->GetNetwork() : nullptr;
    CAppcCoreConnection* slot = network ? network->GetConnection(connection) : nullptr;
    std::string name;
    // Kept apart from the name, since a source may exist with an empty name and should still get
    // its server line.
    bool exists = false;
    if (sound) {
        if (CAppcCoreAudioChannel* node = m_pCore ? m_pCore->GetAudioChannel(connection, number) : nullptr) {
            name = node->GetState()->GetName();
            exists = true;
        }
    } else if (CAppcCoreVideoCamera* node = m_pCore ? m_pCore->GetCamera(connection, number) : nullptr) {
        name = node->GetState()->GetName();
        exists = true;
    }
    if (slot && exists)
        tip += " " + name + " \r\n " + slot->GetStatus()->GetServerName() + " ";
    const int state = GetItemState(index);
    if (state == 0)
        return tip;
    tip += "\r\n";
    struct Bit {
        int bit;
        UINT text;
    };
    // Cameras and channels need separate tables because their bits overlap: 1 means no signal for
    // a camera but sound for a channel. Table order is text order, so camera state 6 gives motion,
    // then recording.
    static constexpr Bit kCameraBits[] = {{kCameraNoSignal, watch_text::kNoSignal},
                                          {kCameraMotion, watch_text::kMotion},
                                          {kCameraRecording, watch_text::kRecording},
                                          {kCameraNoResponse, watch_text::kNoResponse}};
    static constexpr Bit kSoundBits[] = {{kSoundOn, watch_text::kSound},
                                         {kSoundRecording, watch_text::kRecording},
                                         {kSoundNoResponse, watch_text::kNoResponse}};
    if (sound) {
        for (const Bit& b : kSoundBits)
            if (state & b.bit)
                tip += LoadResourceText(b.text);
    } else {
        for (const Bit& b : kCameraBits)
            if (state & b.bit)
                tip += LoadResourceText(b.text);
    }
    return tip;
}
