/*
 * Carries out clicks on map items: inputs, outputs and sound channels react at once, while a
 * camera click only notes the camera and starts a timer. The timer message then places that camera
 * in the selected cell, unless a double click stopped the timer first. Outputs and sound channels
 * share m_lastSwitch, by which a double click recognises the click before it and leaves the switch
 * as that click set it. The core is reached through Connection, which gives null when there is no
 * core.
 */
#include "client/emap/EMapImplActionS.h"

#include "client/core/Appc.h"
#include "client/core/AppcCoreAudio.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/MultiServerConnector.h"
#include "client/emap/EMapExt.h"
#include "platform/msg/MessageQueue.h"

#include <mutex>

namespace EMAP {
namespace {

std::mutex g_hookLock;
EMapInputDialogHook g_inputDialog; // guarded by g_hookLock

} // namespace

void SetEMapInputDialogHook(EMapInputDialogHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookLock);
    g_inputDialog = std::move(hook);
}

CEMapImplActionS::CEMapImplActionS(CAppc* core, CEMapExt& ext) : m_pCore(core), m_ext(ext), m_wnd(this) {}

CEMapImplActionS::~CEMapImplActionS()
{
    // The window loses its target before it is destroyed, so that a late message does not reach an
    // object already being torn down.
    KillTimer(m_wnd.GetSafeHwnd(), kClickTimer);
    m_wnd.SetTarget(nullptr);
    m_wnd.DestroyWindow();
}

CAppcCoreConnection* CEMapImplActionS::Connection(int connection) const
{
    return m_pCore ? m_pCore->GetCore()->GetNetwork()->GetConnection(connection) : nullptr;
}

int CEMapImplActionS::OnCameraClick(int connection, int index)
{
    m_lastSwitch = {-1, -1, -1};
    m_nPendingConnection = connection;
    m_nPendingChannel = index;
    // Setting a timer that is already running restarts it, so of two camera clicks within 500 ms
    // only the later one is placed.
    SetTimer(m_wnd.GetSafeHwnd(), kClickTimer, kClickDelayMs, nullptr);
    return 0;
}

int CEMapImplActionS::OnCameraDoubleClick(int connection, int index)
{
    KillTimer(m_wnd.GetSafeHwnd(), kClickTimer);
    // -1 means nothing is pending: a timer message that was already queued then ends in
    // PlacePendingCamera without effect.
    m_nPendingConnection = -1;
    m_nPendingChannel = -1;
    CDisplaySurface* surface = m_ext.GetDisplaySurface();
    if (!surface)
        return 0;
    surface->SelectCamera(connection * kCamerasPerConnection + index);
    surface->ToggleMaximize();
    return 0;
}

LRESULT CEMapImplActionS::OnMessage(UINT message, WPARAM, LPARAM)
{
    if (message != WM_TIMER)
        return 0;
    // A timer repeats until it is killed; killing it here makes it fire once per click.
    KillTimer(m_wnd.GetSafeHwnd(), kClickTimer);
    PlacePendingCamera();
    return 1;
}

void CEMapImplActionS::PlacePendingCamera()
{
    if (m_nPendingConnection == -1 || m_nPendingChannel == -1)
        return;
    CDisplaySurface* surface = m_ext.GetDisplaySurface();
    if (!surface)
        return;
    const int camera = m_nPendingConnection * kCamerasPerConnection + m_nPendingChannel;
    const CameraView selected = surface->GetSelectedCell();
    const int position = surface->FindCameraPosition(selected.camera, selected.view);
    if (position == -1)
        return;
    // The selection names a camera and view, so it has to follow the new camera into the cell; the
    // next click looks the position up from it.
    surface->PlaceCamera(camera, 0, position);
    surface->SetSelectedCell(camera, 0);
}

void CEMapImplActionS::ResetInputAlarm(int connection, int index)
{
    if (connection >= kConnectionSlots)
        return;
    CAppcCoreConnection* slot = Connection(connection);
    CAppcCoreInput* input = slot ? slot->GetState()->GetInout()->GetInput(index) : nullptr;
    if (input)
        input->GetState()->ResetAlarm();
}

int CEMapImplActionS::OnInputClick(int connection, int index)
{
    m_lastSwitch = {-1, -1, -1};
    ResetInputAlarm(connection, index);
    return 1;
}

int CEMapImplActionS::OnInputDoubleClick(int connection, int index)
{
    OnInputClick(connection, index);
    CAppcCoreConnection* slot = connection < kConnectionSlots ? Connection(connection) : nullptr;
    if (!slot || !slot->GetState()->GetInout()->GetInput(index))
        return 1;
    EMapInputDialogHook hook;
    {
        // The hook is copied and then called without the lock: the dialog is modal, and holding
        // the mutex would block SetEMapInputDialogHook until it closed.
        std::lock_guard<std::mutex> lock(g_hookLock);
        hook = g_inputDialog;
    }
    if (hook)
        hook(nullptr, connection, index);
    return 1;
}

void CEMapImplActionS::SwitchOutput(int connection, int index)
{
    if (connection >= kConnectionSlots)
        return;
    CAppcCoreConnection* slot = Connection(connection);
    CAppcCoreOutput* output = slot ? slot->GetState()->GetInout()->GetOutput(index) : nullptr;
    if (!output)
        return;
    output->SetOutput(output->GetState()->GetState() ? 0 : 1);
}

int CEMapImplActionS::OnOutputClick(int connection, int index)
{
    m_lastSwitch = {kCategoryOutput, connection, index};
    SwitchOutput(connection, index);
    return 1;
}

int CEMapImplActionS::OnOutputDoubleClick(int connection, int index)
{
    // After a click on output 7 of slot 3, a double click on (3, 7) matches and switches nothing,
    // while one on (3, 8) switches output 8 itself. The record is cleared either way, so it serves
    // one double click.
    const auto item = std::make_tuple(kCategoryOutput, connection, index);
    const bool clicked = m_lastSwitch == item;
    m_lastSwitch = {-1, -1, -1};
    if (!clicked)
        SwitchOutput(connection, index);
    return 1;
}

void CEMapImplActionS::SwitchSound(int connection, int index)
{
    CAppcCoreConnection* slot = Connection(connection);
    if (!slot || index < 0 || index >= kItemsPerCategory)
        return;
    // The exclusive or flips one channel and keeps the others: mask 5 with index 1 becomes 7, and
    // with index 0 becomes 4.
    const DWORD mask = slot->GetState()->GetAudio()->GetActiveChannelMask() ^ (1u << index);
    if (CMultiServerConnector* connector = m_pCore->GetCore()->GetNetwork()->GetConnector())
        connector->SelectForMessage39(connection, mask);
}

int CEMapImplActionS::OnSoundClick(int connection, int index)
{
    m_lastSwitch = {kCategorySound, connection, index};
    SwitchSound(connection, index);
    return 1;
}

int CEMapImplActionS::OnSoundDoubleClick(int connection, int index)
{
    const auto item = std::make_tuple(kCategorySound, connection, index);
    const bool clicked = m_lastSwitch == item;
    m_lastSwitch = {-1, -1, -1};
    if (!clicked)
        SwitchSound(connection, index);
    return 1;
}

} // namespace EMAP
