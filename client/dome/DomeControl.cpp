/*
 * Turns dome operations into command records for the camera and keeps what the server says about
 * the dome for its readers. Outgoing calls end in Send or, for speeds, in SendSpeeds, and pass the
 * record to m_pCamera. Incoming data enters through SetCommandSupported, SetCommandInfo and
 * SetStatusBits, and the getters read it back. ResetState undoes the server-defined part of that
 * data and also finishes construction.
 */
#include "client/dome/DomeControl.h"

CDomeControl::CDomeControl(IDomeCommandSender* camera, CDomeState* state) : m_pCamera(camera), m_pState(state)
{
    // ResetState clears only codes 46 and up, so codes 0..45 keep the 1 written here until the
    // server says otherwise.
    for (std::atomic<DWORD>& supported : m_supported)
        supported.store(1, std::memory_order_relaxed);
    ResetState();
}

HRESULT CDomeControl::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerQuery(iid, out, {{IID_IDomeDevice, static_cast<IDomeDevice*>(this)}});
}

DWORD CDomeControl::GetStatusBit0()
{
    CAutoLock lock(m_lock);
    return m_statusBit0;
}

DWORD CDomeControl::GetStatusBit2()
{
    CAutoLock lock(m_lock);
    return m_statusBit2;
}

// Returns 0 even without a camera, where the record is dropped, so the result says nothing about
// delivery.
LONG CDomeControl::Send(DWORD code, double p0, double p1)
{
    DomeCommandRecord record;
    record.code = code;
    record.param[0] = p0;
    record.param[1] = p1;
    if (m_pCamera)
        m_pCamera->SendDomeCommand(record);
    return 0;
}

LONG CDomeControl::RunUserCommand(DWORD index, double param)
{
    const DWORD code = dome_code::kFirstUserCommand + index;
    // An index that wraps the code around to 0 names no command.
    if (code == 0)
        return 0;
    return Send(code, param);
}

DWORD CDomeControl::IsCommandSupported(DWORD code)
{
    if (code >= dome_code::kCount)
        return 0;
    return m_supported[code].load(std::memory_order_relaxed);
}

HRESULT CDomeControl::GetCommandInfo(DWORD code, BSTR* name, DWORD* kind)
{
    if (!name || !kind)
        return E_POINTER;
    *name = nullptr;
    *kind = 0;
    // The outputs are already cleared here, so a caller that gets E_INVALIDARG finds null and 0.
    if (code >= dome_code::kCount)
        return E_INVALIDARG;
    CAutoLock lock(m_lock);
    // Used while m_pTexts is null: code 50 then reads as kind 1 and code 10 as kind 0, both with
    // an empty name. The lock keeps the chosen text unchanged until it is copied.
    const CommandText initial{InitialKind(code), {}};
    const CommandText& text = m_pTexts ? (*m_pTexts)[code] : initial;
    *name = SysAllocStringLen(text.name.data(), static_cast<UINT>(text.name.size()));
    *kind = text.kind;
    return *name ? S_OK : E_OUTOFMEMORY;
}

void* CDomeControl::GetProperty(DWORD id)
{
    // The pointer travels as void*, so the caller must cast it back to exactly CDomeState*.
    return id == kDomePropertyState ? m_pState : nullptr;
}

void CDomeControl::ResetState()
{
    CAutoLock lock(m_lock);
    if (m_pState)
        m_pState->SetValue(0);
    if (m_statusBit0 || m_statusBit2) {
        m_statusBit0 = 0;
        m_statusBit2 = 0;
        m_notify.Notify();
    }
    if (m_pState)
        m_pState->ResetPending();
    for (DWORD code = dome_code::kFirstUserCommand; code < dome_code::kCount; ++code) {
        m_supported[code].store(0, std::memory_order_relaxed);
        if (m_pTexts) {
            (*m_pTexts)[code].kind = InitialKind(code);
            (*m_pTexts)[code].name.clear();
        }
    }
}

void CDomeControl::SetCommandSupported(DWORD code, BOOL supported)
{
    if (code >= dome_code::kCount)
        return;
    CAutoLock lock(m_lock);
    m_supported[code].store(static_cast<DWORD>(supported), std::memory_order_relaxed);
}

void CDomeControl::SetCommandInfo(DWORD code, DWORD supported, DWORD kind, const std::u16string& name)
{
    if (code >= dome_code::kCount)
        return;
    CAutoLock lock(m_lock);
    if (!m_pTexts) {
        m_pTexts = std::make_unique<CommandTexts>();
        // Every entry is seeded, so codes the server has not named read the same as before the
        // table existed.
        for (DWORD c = 0; c < dome_code::kCount; ++c)
            (*m_pTexts)[c].kind = InitialKind(c);
    }
    CommandText& text = (*m_pTexts)[code];
    text.kind = kind;
    text.name = name;
    m_supported[code].store(supported, std::memory_order_relaxed);
}

void CDomeControl::SetStatusBits(DWORD bit0, DWORD bit1, DWORD bit2)
{
    CAutoLock lock(m_lock);
    // Bit 1 is passed on before the comparison below, because a change of bit 1 alone would
    // otherwise be lost in the early return.
    if (m_pState)
        m_pState->SetValue(bit1);
    if (bit0 == m_statusBit0 && bit2 == m_statusBit2)
        return;
    m_statusBit0 = bit0;
    m_statusBit2 = bit2;
    m_notify.Notify();
}

void CDomeControl::SendSpeeds(const DomeCommandRecord& speeds)
{
    // The values compared are the ones last sent from here; a direct SetZoomSpeed, as the mouse
    // wheel makes, leaves them as they are.
    if (speeds.param[2] != m_lastZoomSpeed) {
        m_lastZoomSpeed = speeds.param[2];
        SetZoomSpeed(speeds.param[2]);
        return;
    }
    if (speeds.param[3] != m_lastFocusSpeed) {
        m_lastFocusSpeed = speeds.param[3];
        SetFocusSpeed(speeds.param[3]);
        return;
    }
    if (speeds.param[4] != m_lastIrisSpeed) {
        m_lastIrisSpeed = speeds.param[4];
        SetIrisSpeed(speeds.param[4]);
        return;
    }
    DomeCommandRecord record = speeds;
    record.code = dome_code::kPanTilt;
    record.param[5] = 0.0;
    if (m_pCamera)
        m_pCamera->SendDomeCommand(record);
}
