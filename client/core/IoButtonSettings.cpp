/*
 * Holds two tables of button assignments in memory and moves them to and from the registry as
 * fixed binary images. Load reads each table through ReadTable and FromBytes and then clamps both;
 * Save turns each into bytes with ToBytes and writes it. The indexed accessors are generated by
 * two macros that share At for the range check. Load and Save hold the lock for their whole run,
 * so another thread sees the tables either before or after a load, not halfway.
 */
#include "client/core/IoButtonSettings.h"

#include "framework/LogWrapper.h"
#include "framework/RegStorage.h"
#include "platform/base/ByteOrder.h"
#include "platform/reg/Registry.h"

namespace {

constexpr int kConnectionMax = 63;
constexpr int kNumberMax = 31;

// Reads a table value only when it is exactly one table long. A value of
// another length is refused whole (copying part of it would shift other
// records' words into these), and said so in the log.
bool ReadTable(CRegStorage& store, const char* name, CIoButtonSettings::Table& table)
{
    // A store whose key is not open has no value to query, and the caller's table stays untouched,
    // as on every other early return here.
    if (!store.IsOpen())
        return false;
    DWORD type = 0;
    DWORD size = 0;
    // With no data buffer the call only reports the value's type and size, so the length can be
    // judged before anything is read.
    if (RegQueryValueExA(store.GetKey(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    if (size != static_cast<DWORD>(CIoButtonSettings::kTableBytes)) {
        GetAppLog().LogAlwaysF("Button settings: \"%s\" of %lu bytes in %s ignored, expected %d", name,
                               static_cast<unsigned long>(size), store.GetFullPath().c_str(),
                               CIoButtonSettings::kTableBytes);
        return false;
    }
    // The bytes go into a local buffer first. The table is overwritten only after a complete read,
    // so a failed one cannot leave it half old and half new.
    BYTE bytes[CIoButtonSettings::kTableBytes];
    DWORD count = 0;
    // The count is checked again because the value may have changed in the registry since its size
    // was queried.
    if (!store.ReadBinary(name, bytes, sizeof bytes, &count) || count != sizeof bytes)
        return false;
    CIoButtonSettings::FromBytes(bytes, table);
    return true;
}

} // namespace

CIoButtonSettings::CIoButtonSettings()
{
    for (int i = 0; i < kButtonCount; ++i) {
        m_output[static_cast<size_t>(i)] = Button{1, 0, i};
        m_input[static_cast<size_t>(i)] = Button{1, 0, i};
    }
}

CIoButtonSettings::Button* CIoButtonSettings::At(Table& table, int index)
{
    // Null stands for an index outside 0..15; the accessors below turn it into a 0 result or an
    // ignored write.
    return index >= 0 && index < kButtonCount ? &table[static_cast<size_t>(index)] : nullptr;
}

// Generates one locked getter. The table and field arguments are pasted in as member names, so a
// new field needs only another line in the list below.
#define ZEM_BUTTON_GETTER(name, table, field)                                                                    \
    int CIoButtonSettings::name(int index)                                                                       \
    {                                                                                                            \
        CAutoLock lock(m_lock);                                                          \
        const Button* b = At(table, index);                                                                      \
        return b ? b->field : 0;                                                                                 \
    }
// Generates one locked setter. The value is changed in memory only, and an out-of-range one is
// returned by the getter as it is until the next Load clamps it; Save writes it unclamped.
#define ZEM_BUTTON_SETTER(name, table, field)                                                                    \
    void CIoButtonSettings::name(int index, int value)                                                           \
    {                                                                                                            \
        CAutoLock lock(m_lock);                                                          \
        if (Button* b = At(table, index))                                                                        \
            b->field = value;                                                                                    \
    }

ZEM_BUTTON_GETTER(GetOutputEnabled, m_output, enabled)
ZEM_BUTTON_GETTER(GetOutputButtonConnection, m_output, connection)
ZEM_BUTTON_GETTER(GetOutputButtonNumber, m_output, number)
ZEM_BUTTON_SETTER(SetOutputButtonEnabled, m_output, enabled)
ZEM_BUTTON_SETTER(SetOutputButtonConnection, m_output, connection)
ZEM_BUTTON_SETTER(SetOutputButtonNumber, m_output, number)
ZEM_BUTTON_GETTER(GetInputEnabled, m_input, enabled)
ZEM_BUTTON_GETTER(GetInputServer, m_input, connection)
ZEM_BUTTON_GETTER(GetInputNumber, m_input, number)
ZEM_BUTTON_SETTER(SetInputButtonEnabled, m_input, enabled)
ZEM_BUTTON_SETTER(SetInputButtonConnection, m_input, connection)
ZEM_BUTTON_SETTER(SetInputButtonNumber, m_input, number)

#undef ZEM_BUTTON_GETTER
#undef ZEM_BUTTON_SETTER

BOOL CIoButtonSettings::GetWatchMotion()
{
    CAutoLock lock(m_lock);
    return m_bWatchMotion;
}

void CIoButtonSettings::SetWatchMotion(BOOL value)
{
    CAutoLock lock(m_lock);
    // Any non-zero value is stored as TRUE.
    m_bWatchMotion = value ? TRUE : FALSE;
}

void CIoButtonSettings::ToBytes(const Table& table, BYTE (&out)[kTableBytes])
{
    for (int i = 0; i < kButtonCount; ++i) {
        const Button& b = table[static_cast<size_t>(i)];
        // Records lie back to back: button 3 starts at byte 36, with enabled at 36, connection at
        // 40 and number at 44. FromBytes must keep the same offsets.
        BYTE* p = out + i * kRecordBytes;
        PutLe(p, static_cast<DWORD>(b.enabled), 4);
        PutLe(p + 4, static_cast<DWORD>(b.connection), 4);
        PutLe(p + 8, static_cast<DWORD>(b.number), 4);
    }
}

void CIoButtonSettings::FromBytes(const BYTE* bytes, Table& table)
{
    for (int i = 0; i < kButtonCount; ++i) {
        const BYTE* p = bytes + i * kRecordBytes;
        Button& b = table[static_cast<size_t>(i)];
        // Going through DWORD brings negative values back unchanged: -1 is stored as four FF bytes
        // and read as -1 again.
        b.enabled = static_cast<int>(static_cast<DWORD>(GetLe(p, 4)));
        b.connection = static_cast<int>(static_cast<DWORD>(GetLe(p + 4, 4)));
        b.number = static_cast<int>(static_cast<DWORD>(GetLe(p + 8, 4)));
    }
}

void CIoButtonSettings::ClampTable(Table& table)
{
    for (Button& b : table) {
        // A connection of -1 becomes 0 and one of 70 becomes 63; a number of 40 becomes 31.
        b.connection = Clamp(b.connection, 0, kConnectionMax);
        b.number = Clamp(b.number, 0, kNumberMax);
    }
}

void CIoButtonSettings::Load(const std::string& key)
{
    CAutoLock lock(m_lock);
    CRegStorage store;
    // Opens the key only if it exists. Otherwise the current values are kept and just pass through
    // the clamp below.
    if (store.OpenExistingKey(key.c_str())) {
        DWORD watch = 0;
        if (store.ReadDword("watch_motion", &watch))
            m_bWatchMotion = watch != 0 ? TRUE : FALSE;
        // The results are ignored on purpose of the fallback: each table is read on its own, so a
        // refused output table does not keep the input table from loading.
        ReadTable(store, "output_btn", m_output);
        ReadTable(store, "input_btn", m_input);
    }
    ClampTable(m_output);
    ClampTable(m_input);
}

void CIoButtonSettings::Save(const std::string& key)
{
    CAutoLock lock(m_lock);
    CRegStorage store(key);
    store.WriteDword("watch_motion", m_bWatchMotion ? 1 : 0);
    // One buffer serves both tables in turn, so each must be written before the next ToBytes call
    // overwrites it.
    BYTE bytes[kTableBytes];
    ToBytes(m_output, bytes);
    store.WriteBinary("output_btn", bytes, kTableBytes);
    ToBytes(m_input, bytes);
    store.WriteBinary("input_btn", bytes, kTableBytes);
}
