/*
 * Keeps one alarm input's reactions and moves them between memory and a settings key. A deferred
 * Load notes only the key, and LoadPending later does the reading. Setters raise m_bModified,
 * while a completed Load or Save lowers it, so an unforced Save of untouched settings writes
 * nothing. The layout goes through a storage object and key of its own, and only while
 * m_bLayoutShow is set.
 */
#include "client/core/InputSettings.h"

#include "client/core/SettingsValues.h"
#include "framework/RegStorage.h"
#include "framework/StorageReg.h"

#include <algorithm>
#include <cstdio>

namespace {

// Maps every non-zero value to TRUE, so that Change does not take a 2 for a difference from a
// stored TRUE.
BOOL Truth(BOOL v) { return v ? TRUE : FALSE; }

} // namespace

CInputSettings::CInputSettings(int inputNumber) : m_inputNumber(inputNumber) {}

std::string CInputSettings::ValueName(const char* name) const
{
    char number[16];
    // Input 7 turns "input_camera_" into "input_camera_07". Load and Save both build their names
    // here, so a change of format would lose touch with values already stored.
    std::snprintf(number, sizeof number, "%02d", m_inputNumber);
    return std::string(name) + number;
}

std::string CInputSettings::LayoutKey(const std::string& keyPath) const
{
    return keyPath + ValueName(".layout");
}

// Returns by value: strings and the layout are copied while the lock is held, so a reader's copy
// is unaffected by later setters.
#define ZEM_LOCKED_GET(type, name, field) \
    type CInputSettings::name()           \
    {                                     \
        CAutoLock lock(m_lock);           \
        return field;                     \
    }

ZEM_LOCKED_GET(int, GetCamera, m_camera)
ZEM_LOCKED_GET(BOOL, GetNotify, m_bNotify)
ZEM_LOCKED_GET(BOOL, GetShow, m_bShow)
ZEM_LOCKED_GET(BOOL, GetSound, m_bSound)
ZEM_LOCKED_GET(std::string, GetSoundPath, m_soundPath)
ZEM_LOCKED_GET(BOOL, GetSoundOnce, m_bSoundOnce)
ZEM_LOCKED_GET(BOOL, GetLayoutShow, m_bLayoutShow)
ZEM_LOCKED_GET(BOOL, GetLayoutShowConfirm, m_bLayoutShowConfirm)
ZEM_LOCKED_GET(CDisplayLayout, GetLayout, m_layout)
ZEM_LOCKED_GET(BOOL, IsModified, m_bModified)
ZEM_LOCKED_GET(std::string, GetPendingKey, m_pendingKey)

#undef ZEM_LOCKED_GET

template <class T>
void CInputSettings::Change(T& field, T value)
{
    // An equal value leaves m_bModified as it was and does not clear it: switching a flag on and
    // off again still counts as modified.
    if (field == value)
        return;
    field = value;
    m_bModified = TRUE;
}

void CInputSettings::SetCamera(int value)
{
    CAutoLock lock(m_lock);
    if (value == m_camera)
        return;
    // The upper limit 2047 is connection 63, camera 31 (63 x 32 + 31); 3000 becomes 2047 and -1
    // becomes 0.
    m_camera = std::clamp(value, 0, kMaxCamera);
    m_bModified = TRUE;
}

void CInputSettings::SetNotify(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bNotify, Truth(value));
}

void CInputSettings::SetShow(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bShow, Truth(value));
}

void CInputSettings::SetSound(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bSound, Truth(value));
}

void CInputSettings::SetSoundPath(const std::string& path)
{
    CAutoLock lock(m_lock);
    Change(m_soundPath, path);
}

void CInputSettings::SetSoundOnce(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bSoundOnce, Truth(value));
}

void CInputSettings::SetLayoutShow(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bLayoutShow, Truth(value));
}

void CInputSettings::SetLayoutShowConfirm(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bLayoutShowConfirm, Truth(value));
}

void CInputSettings::SetLayout(const CDisplayLayout& layout)
{
    CAutoLock lock(m_lock);
    // Taken over even while m_bLayoutShow is off, but Save writes it only once that flag is on.
    m_layout = layout;
    m_bModified = TRUE;
}

void CInputSettings::Load(const std::string& keyPath, BOOL immediate)
{
    CAutoLock lock(m_lock);
    if (!immediate) {
        // The fields keep their present values until LoadPending; a second deferred Load simply
        // replaces the remembered key.
        m_pendingKey = keyPath;
        return;
    }
    {
        CRegStorage store(keyPath);
        int camera = m_camera;
        // The stored four bytes are taken as they are, but a camera outside
        // the installation's numbers would make the alarm show nothing (or
        // index past the cameras): it is limited like SetCamera limits it.
        if (ReadFirstFourBytes(store, ValueName("input_camera_").c_str(), camera))
            m_camera = std::clamp(camera, 0, kMaxCamera);
        ReadFlag(store, ValueName("input_sound_").c_str(), m_bSound);
        ReadFlag(store, ValueName("input_sound_once_").c_str(), m_bSoundOnce);
        ReadPath(store, ValueName("input_path_").c_str(), m_soundPath);
        ReadFlag(store, ValueName("min_inputs_notify_").c_str(), m_bNotify);
        ReadFlag(store, ValueName("min_inputs_show_").c_str(), m_bShow);
        ReadFlag(store, ValueName("layout_show_").c_str(), m_bLayoutShow);
        ReadFlag(store, ValueName("layout_show_confirm_").c_str(), m_bLayoutShowConfirm);
    }
    // Tested after the flags were read, so the value just loaded decides. When it is off, m_layout
    // keeps its previous content.
    if (m_bLayoutShow) {
        CStorageReg store(CStorage::kModeRead);
        store.SetName(LayoutKey(keyPath));
        m_layout.Exchange(store, true);
    }
    // Without this a later LoadPending would read the key again and overwrite changes made since.
    m_pendingKey.clear();
    m_bModified = FALSE;
}

void CInputSettings::LoadPending()
{
    CAutoLock lock(m_lock);
    if (m_pendingKey.empty())
        return;
    // Load takes the key by reference and clears m_pendingKey, so it is given a copy. It also
    // takes the lock a second time, which therefore has to be recursive.
    const std::string key = m_pendingKey;
    Load(key, TRUE);
}

void CInputSettings::Save(const std::string& keyPath, BOOL force)
{
    CAutoLock lock(m_lock);
    // m_bModified does not say which key was last written, so storing unchanged settings under
    // another key needs force.
    if (!m_bModified && !force)
        return;
    {
        CRegStorage store(keyPath);
        // The cast loses nothing, since SetCamera and Load both keep the camera within 0 to 2047.
        store.WriteDword(ValueName("input_camera_").c_str(), static_cast<DWORD>(m_camera));
        store.WriteBool(ValueName("input_sound_").c_str(), m_bSound);
        store.WriteBool(ValueName("input_sound_once_").c_str(), m_bSoundOnce);
        store.WriteString(ValueName("input_path_").c_str(), m_soundPath);
        store.WriteBool(ValueName("min_inputs_notify_").c_str(), m_bNotify);
        store.WriteBool(ValueName("min_inputs_show_").c_str(), m_bShow);
        store.WriteBool(ValueName("layout_show_").c_str(), m_bLayoutShow);
        store.WriteBool(ValueName("layout_show_confirm_").c_str(), m_bLayoutShowConfirm);
    }
    // With the flag off, the layout's key is not touched, and a layout stored there earlier stays
    // as it is.
    if (m_bLayoutShow) {
        CStorageReg store(CStorage::kModeWrite);
        store.SetName(LayoutKey(keyPath));
        m_layout.Exchange(store, true);
    }
    m_bModified = FALSE;
}
