/*
 * Keeps one camera's settings and its three stream modes in memory and moves them to and from
 * CRegStorage. Setters of the operator's choices raise a modified flag, which Save consults and
 * which Load and Save lower again. A deferred Load records just the key, and LoadPending later
 * does the real read. CCameraSettings takes its own lock before that of the stream part, which
 * never calls back, so the order of the two locks stays fixed.
 */
#include "client/core/CameraSettings.h"

#include "client/core/SettingsValues.h"
#include "framework/RegStorage.h"
#include "platform/base/CodePage.h"

#include <cstring>
#include <vector>

namespace {

// Equal truth values must compare equal, or a 2 stored over a 1 would mark the settings modified.
BOOL Truth(BOOL v) { return v ? TRUE : FALSE; }

std::string StreamKey(const std::string& keyPath) { return keyPath + "\\stream"; }

// The stream part passes its own key here, so camera key K and mode 1 give K\stream\MODE1.
std::string ModeKey(const std::string& keyPath, int mode)
{
    return keyPath + "\\MODE" + std::to_string(mode);
}

} // namespace

// Modes 1 and 2 start with size 1, while mode 0 keeps the defaults of CStreamParams. These are
// initial values, so the modified flag stays down.
CCameraSettingsStream::CCameraSettingsStream()
{
    m_modes[1].SetSize(1);
    m_modes[2].SetSize(1);
}

void CCameraSettingsStream::GetMode(int mode, CStreamParams& out)
{
    CAutoLock lock(m_lock);
    if (mode < 0 || mode >= kModeCount)
        return;
    out = m_modes[mode];
}

void CCameraSettingsStream::SetMode(int mode, const CStreamParams& params)
{
    CAutoLock lock(m_lock);
    // The range test comes first because the comparison indexes the array. Storing equal
    // parameters leaves the modified flag alone and so causes no write.
    if (mode < 0 || mode >= kModeCount || m_modes[mode] == params)
        return;
    m_modes[mode] = params;
    m_bModified = TRUE;
}

BOOL CCameraSettingsStream::GetDefault()
{
    CAutoLock lock(m_lock);
    return m_bDefault;
}

void CCameraSettingsStream::SetDefault(BOOL value)
{
    CAutoLock lock(m_lock);
    if (m_bDefault == Truth(value))
        return;
    m_bDefault = Truth(value);
    m_bModified = TRUE;
}

BOOL CCameraSettingsStream::IsModified()
{
    CAutoLock lock(m_lock);
    return m_bModified;
}

void CCameraSettingsStream::Load(const std::string& keyPath)
{
    CAutoLock lock(m_lock);
    {
        // The block ends this store's life before the modes open keys below it.
        CRegStorage store(keyPath);
        ReadFlag(store, "default", m_bDefault);
    }
    for (int mode = 0; mode < kModeCount; ++mode)
        m_modes[mode].Load(ModeKey(keyPath, mode));
    // Memory now reflects the store, so a Save right after this has nothing to write.
    m_bModified = FALSE;
}

void CCameraSettingsStream::Save(const std::string& keyPath)
{
    CAutoLock lock(m_lock);
    // The stream part has one flag for the default and all modes: a change to one of them rewrites
    // the whole group.
    if (!m_bModified)
        return;
    {
        CRegStorage store(keyPath);
        store.WriteBool("default", m_bDefault);
    }
    for (int mode = 0; mode < kModeCount; ++mode)
        m_modes[mode].Save(ModeKey(keyPath, mode));
    m_bModified = FALSE;
}

CCameraSettings::CCameraSettings() : m_pStream(std::make_unique<CCameraSettingsStream>()) {}

CCameraSettings::~CCameraSettings() = default;

// Takes the value by copy, so callers may compute it from the field itself, as SetFlag does. An
// equal value leaves the modified flag as it was and never lowers it.
template <class T>
void CCameraSettings::Change(T& field, T value)
{
    if (field == value)
        return;
    field = value;
    m_bModified = TRUE;
}

// The returned copy is made before the lock is released, so string getters hand out text that a
// later setter can't alter.
#define ZEM_LOCKED_GET(Type, Name, Field)                                                                        \
    Type CCameraSettings::Name()                                                                                 \
    {                                                                                                            \
        CAutoLock lock(m_lock);                                                                                  \
        return Field;                                                                                            \
    }
// For stored flags without a notifier: normalises the value, then lets Change decide whether Save
// has work.
#define ZEM_FLAG_SET(Name, Field)                                                                                \
    void CCameraSettings::Name(BOOL value)                                                                       \
    {                                                                                                            \
        CAutoLock lock(m_lock);                                                                                  \
        Change(Field, Truth(value));                                                                             \
    }

ZEM_LOCKED_GET(std::string, GetText, m_text)

void CCameraSettings::CopyText(std::string& text)
{
    // Assigning into the caller's string can reuse its buffer, which spares a repeated reader an
    // allocation that GetText would need.
    CAutoLock lock(m_lock);
    text.assign(m_text);
}

ZEM_LOCKED_GET(int, GetTextColor, m_textColor)
ZEM_LOCKED_GET(DWORD, GetFlags, m_flags)
ZEM_LOCKED_GET(int, GetSecondIndex, m_secondIndex)
ZEM_LOCKED_GET(int, GetPictureFormat, m_pictureFormat)
ZEM_LOCKED_GET(BOOL, GetFisheye, m_bFisheye)
ZEM_LOCKED_GET(BOOL, GetFisheyeInvert, m_bFisheyeInvert)
ZEM_LOCKED_GET(BOOL, GetLocalRecord, m_bLocalRecord)
ZEM_LOCKED_GET(BOOL, IsModified, m_bModified)
ZEM_LOCKED_GET(BOOL, GetMotionSound, m_bMotionSound)
ZEM_LOCKED_GET(std::string, GetMotionPath, m_motionPath)
ZEM_LOCKED_GET(BOOL, GetMinMotionShow, m_bMinMotionShow)
ZEM_LOCKED_GET(BOOL, GetMinMotionNotify, m_bMinMotionNotify)
ZEM_LOCKED_GET(BOOL, GetNosignalSound, m_bNosignalSound)
ZEM_LOCKED_GET(std::string, GetNosignalPath, m_nosignalPath)
ZEM_LOCKED_GET(BOOL, GetMinNosignalShow, m_bMinNosignalShow)
ZEM_LOCKED_GET(BOOL, GetMinNosignalNotify, m_bMinNosignalNotify)
ZEM_LOCKED_GET(BOOL, GetMinAnalyticsShow, m_bMinAnalyticsShow)
ZEM_LOCKED_GET(BOOL, GetMinAnalyticsNotify, m_bMinAnalyticsNotify)
ZEM_LOCKED_GET(std::string, GetPendingKey, m_pendingKey)

ZEM_FLAG_SET(SetMotionSound, m_bMotionSound)
ZEM_FLAG_SET(SetMinMotionShow, m_bMinMotionShow)
ZEM_FLAG_SET(SetMinMotionNotify, m_bMinMotionNotify)
ZEM_FLAG_SET(SetNosignalSound, m_bNosignalSound)
ZEM_FLAG_SET(SetMinNosignalShow, m_bMinNosignalShow)
ZEM_FLAG_SET(SetMinNosignalNotify, m_bMinNosignalNotify)
ZEM_FLAG_SET(SetMinAnalyticsShow, m_bMinAnalyticsShow)
ZEM_FLAG_SET(SetMinAnalyticsNotify, m_bMinAnalyticsNotify)
#undef ZEM_LOCKED_GET
#undef ZEM_FLAG_SET

void CCameraSettings::SetText(std::u16string_view text) { SetText(WideToAnsi(text)); }

void CCameraSettings::SetText(const std::string& text)
{
    CAutoLock lock(m_lock);
    // The modified flag stays as it is, since Save doesn't write the caption.
    m_text = text;
}

void CCameraSettings::SetTextColor(int value)
{
    CAutoLock lock(m_lock);
    if (value == m_textColor)
        return;
    // The remainder keeps the index within -9..9: 17 is stored as 7 and -13 as -3. The comparison
    // above uses the value as passed, before this reduction.
    m_textColor = value % 10;
    m_bModified = TRUE;
}

void CCameraSettings::SetSecondIndex(int value)
{
    CAutoLock lock(m_lock);
    if (value == m_secondIndex)
        return;
    m_secondIndex = value % 10;
    m_bModified = TRUE;
}

void CCameraSettings::SetFlags(DWORD value)
{
    CAutoLock lock(m_lock);
    Change(m_flags, value);
}

void CCameraSettings::SetFlag(DWORD mask, BOOL on)
{
    CAutoLock lock(m_lock);
    // Works on all bits of the mask at once. With flags 3, clearing mask 2 gives 3 & ~2 = 1 and
    // marks a change; setting mask 1 gives 3 again and marks nothing.
    Change(m_flags, on ? (m_flags | mask) : (m_flags & ~mask));
}

DWORD CCameraSettings::TestFlags(DWORD mask)
{
    CAutoLock lock(m_lock);
    // Answers the masked bits, not TRUE or FALSE: flags 3 with mask 2 give 2. Test the answer
    // against zero.
    return m_flags & mask;
}

void CCameraSettings::SetPictureFormat(int value)
{
    CAutoLock lock(m_lock);
    m_pictureFormat = value;
    // Raised without a comparison, so even setting the same format again makes the next Save
    // write.
    m_bModified = TRUE;
}

void CCameraSettings::SetFisheye(BOOL value)
{
    CAutoLock lock(m_lock);
    m_bFisheye = Truth(value);
    m_bModified = TRUE;
}

void CCameraSettings::SetFisheyeInvert(BOOL value)
{
    CAutoLock lock(m_lock);
    m_bFisheyeInvert = Truth(value);
}

void CCameraSettings::SetLocalRecord(BOOL value)
{
    CAutoLock lock(m_lock);
    // Compares by hand instead of using Change, because a real change must also notify.
    if (m_bLocalRecord == Truth(value))
        return;
    m_bLocalRecord = Truth(value);
    m_bModified = TRUE;
    // Comes last so that a subscriber reading back on this thread finds the new value and the
    // modified flag already set.
    m_localRecordNotify.Notify();
}

void CCameraSettings::SetMotionPath(const std::string& path)
{
    CAutoLock lock(m_lock);
    Change(m_motionPath, path);
}

void CCameraSettings::SetNosignalPath(const std::string& path)
{
    CAutoLock lock(m_lock);
    Change(m_nosignalPath, path);
}

void CCameraSettings::ClearServerText()
{
    CAutoLock lock(m_lock);
    m_text.clear();
}

// With immediate 0 the values and the modified flag stay as they are, and a later key replaces an
// earlier one still waiting. An immediate load reads everything and drops the waiting key.
void CCameraSettings::Load(const std::string& keyPath, BOOL immediate)
{
    CAutoLock lock(m_lock);
    if (!immediate) {
        m_pendingKey = keyPath;
        return;
    }
    {
        CRegStorage store(keyPath);
        // Reads into a copy seeded with the current value, so the old and new states can be
        // compared and subscribers hear only of a real difference.
        BOOL localRecord = m_bLocalRecord;
        ReadFlag(store, "cam_local_rec", localRecord);
        if (localRecord != m_bLocalRecord) {
            m_bLocalRecord = localRecord;
            m_bModified = TRUE;
            // Fires while the remaining values are still unread: a subscriber that looks at other
            // settings here sees them as they were before the load.
            m_localRecordNotify.Notify();
        }
        // Despite its name, this entry holds the caption's colour index, not its text.
        ReadFirstFourBytes(store, "cam_text", m_textColor);
        // The flags are unsigned, so they pass through an int and are replaced only when the read
        // succeeds; otherwise the current bits remain.
        int flags = 0;
        if (ReadFirstFourBytes(store, "cam_flags", flags))
            m_flags = static_cast<DWORD>(flags);
        ReadFirstFourBytes(store, "picture_format", m_pictureFormat);
        ReadFlag(store, "motion_sound", m_bMotionSound);
        ReadPath(store, "motion_path", m_motionPath);
        ReadFlag(store, "min_motion_notify", m_bMinMotionNotify);
        ReadFlag(store, "min_motion_show", m_bMinMotionShow);
        ReadFlag(store, "nosignal_sound", m_bNosignalSound);
        ReadPath(store, "nosignal_path", m_nosignalPath);
        ReadFlag(store, "min_nosignal_notify", m_bMinNosignalNotify);
        ReadFlag(store, "min_nosignal_show", m_bMinNosignalShow);
        ReadFlag(store, "min_analytics_notify", m_bMinAnalyticsNotify);
        ReadFlag(store, "min_analytics_show", m_bMinAnalyticsShow);
    }
    m_pStream->Load(StreamKey(keyPath));
    // Makes later LoadPending calls do nothing until another deferred Load supplies a key.
    m_pendingKey.clear();
    // Also lowers the flag raised above for local recording, since that value came from the store.
    m_bModified = FALSE;
}

void CCameraSettings::LoadPending()
{
    CAutoLock lock(m_lock);
    // An empty key means nothing is waiting, so repeated calls are harmless to values changed
    // since the last load.
    if (m_pendingKey.empty())
        return;
    // Load clears m_pendingKey while it still holds its keyPath reference; the copy keeps that
    // reference's text intact. Load takes the lock again, which works because it is recursive.
    const std::string key = m_pendingKey;
    Load(key, TRUE);
}

void CCameraSettings::Save(const std::string& keyPath, BOOL force)
{
    CAutoLock lock(m_lock);
    // A change in the stream modes alone is enough to get past this test, and the camera's own
    // values are then written as well.
    if (!m_bModified && !force && !m_pStream->IsModified())
        return;
    {
        CRegStorage store(keyPath);
        store.WriteBool("cam_local_rec", m_bLocalRecord);
        store.WriteInt("cam_text", m_textColor);
        store.WriteDword("cam_flags", m_flags);
        store.WriteInt("picture_format", m_pictureFormat);
        store.WriteBool("fisheye", m_bFisheye);
        store.WriteBool("fisheye_invert", m_bFisheyeInvert);
        store.WriteBool("motion_sound", m_bMotionSound);
        store.WriteString("motion_path", m_motionPath);
        store.WriteBool("min_motion_notify", m_bMinMotionNotify);
        store.WriteBool("min_motion_show", m_bMinMotionShow);
        store.WriteBool("nosignal_sound", m_bNosignalSound);
        store.WriteString("nosignal_path", m_nosignalPath);
        store.WriteBool("min_nosignal_notify", m_bMinNosignalNotify);
        store.WriteBool("min_nosignal_show", m_bMinNosignalShow);
        store.WriteBool("min_analytics_notify", m_bMinAnalyticsNotify);
        store.WriteBool("min_analytics_show", m_bMinAnalyticsShow);
    }
    // The stream part decides by its own modified flag; force is not passed on to it.
    m_pStream->Save(StreamKey(keyPath));
    m_bModified = FALSE;
}
