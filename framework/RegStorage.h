#pragma once
// CRegStorage: typed values under one registry key below a settings root
// (see SettingsRoot.h). All settings of the object tree, the address book,
// the regional values and window placements go through it.
//
// A store is a local variable or a member: Release never destroys it. It
// owns its open key and closes it when destroyed or re-opened. It takes no
// locks: one thread uses a store at a time; several stores may be open on
// one key. Values are written at once; nothing is buffered.
//
// A key this user may read but not write (the machine's hive for an ordinary
// user) opens for reading: reads work, every write fails. A key that cannot
// be created or opened at all (missing in a hive this user may not write,
// for instance) leaves the store without a key: OpenKey reports FALSE and
// logs the failure, every read then fails leaving the caller's variable as
// it was, every write fails. Callers may go on with their defaults.

#include "framework/ComBase.h"
#include "platform/base/Bstr.h"
#include "platform/reg/Registry.h"

#include <string>
#include <vector>

struct IBuffer;
struct IStringW;

struct IStorageRead : IUnknown {
    // Re-opens the store at root path + "\" + subkey (the root itself for an
    // empty subkey), creating missing keys. FALSE when it could not.
    virtual BOOL OpenKey(const char* subkey) = 0;
    // Exactly a 4-byte REG_DWORD.
    virtual BOOL ReadDword(const char* name, DWORD* value) = 0;
    // Exactly 2 bytes.
    virtual BOOL ReadWord(const char* name, WORD* value) = 0;
    virtual BOOL ReadLong(const char* name, LONG* value) = 0;
    virtual BOOL ReadInt(const char* name, int* value) = 0;
    virtual BOOL ReadUInt(const char* name, UINT* value) = 0;
    // Exactly 8 bytes.
    virtual BOOL ReadInt64(const char* name, INT64* value) = 0;
    virtual BOOL ReadUInt64(const char* name, UINT64* value) = 0;
    // A DWORD; any non-zero value reads as 1.
    virtual BOOL ReadBool(const char* name, BOOL* value) = 0;
    virtual BOOL ReadStringW(const char* name, IStringW* value) = 0;
    // A new system string the caller frees with SysFreeString.
    virtual BOOL ReadBstr(const char* name, BSTR* value) = 0;
    // At most size bytes. With a count pointer any length up to size
    // succeeds and is stored there; without one exactly size bytes must come.
    virtual BOOL ReadBinary(const char* name, void* buffer, DWORD size, DWORD* count) = 0;
    // The checked record of a payload of at most size bytes (exactly size
    // without a count pointer); a damaged record fails and copies nothing.
    virtual BOOL ReadBinaryChecked(const char* name, void* buffer, DWORD size, DWORD* count) = 0;
    // Sizes the buffer to the value and reads it whole.
    virtual BOOL ReadBuffer(const char* name, IBuffer* buffer) = 0;
};

struct IStorageWrite : IUnknown {
    virtual BOOL OpenKey(const char* subkey) = 0;
    virtual BOOL WriteDword(const char* name, DWORD value) = 0;
    virtual BOOL WriteWord(const char* name, WORD value) = 0;
    virtual BOOL WriteLong(const char* name, LONG value) = 0;
    virtual BOOL WriteInt(const char* name, int value) = 0;
    virtual BOOL WriteUInt(const char* name, UINT value) = 0;
    virtual BOOL WriteInt64(const char* name, INT64 value) = 0;
    virtual BOOL WriteUInt64(const char* name, UINT64 value) = 0;
    virtual BOOL WriteBool(const char* name, BOOL value) = 0;
    virtual BOOL WriteStringW(const char* name, IStringW* value) = 0;
    virtual BOOL WriteBstr(const char* name, const WCHAR* value) = 0;
    virtual BOOL WriteBinary(const char* name, const void* data, DWORD size) = 0;
    virtual BOOL WriteBinaryChecked(const char* name, const void* data, DWORD size) = 0;
    virtual BOOL WriteBuffer(const char* name, IBuffer* buffer) = 0;
};

class CRegStorage : public TComImpl<IStorageRead, IStorageWrite> {
public:
    // Longest string value ReadString accepts, terminating zero included.
    static constexpr DWORD kMaxStringBytes = 4096;

    // Opens subkey below the current settings root.
    explicit CRegStorage(const std::string& subkey = std::string());
    // Opens subkey below an explicit root.
    CRegStorage(HKEY rootHive, const std::string& rootPath, const std::string& subkey);
    ~CRegStorage() override;

    // IStorageRead and IStorageWrite.
    BOOL OpenKey(const char* subkey) override;
    BOOL ReadDword(const char* name, DWORD* value) override;
    BOOL ReadWord(const char* name, WORD* value) override;
    BOOL ReadLong(const char* name, LONG* value) override;
    BOOL ReadInt(const char* name, int* value) override;
    BOOL ReadUInt(const char* name, UINT* value) override;
    BOOL ReadInt64(const char* name, INT64* value) override;
    BOOL ReadUInt64(const char* name, UINT64* value) override;
    BOOL ReadBool(const char* name, BOOL* value) override;
    BOOL ReadStringW(const char* name, IStringW* value) override;
    BOOL ReadBstr(const char* name, BSTR* value) override;
    BOOL ReadBinary(const char* name, void* buffer, DWORD size, DWORD* count) override;
    BOOL ReadBinaryChecked(const char* name, void* buffer, DWORD size, DWORD* count) override;
    BOOL ReadBuffer(const char* name, IBuffer* buffer) override;
    BOOL WriteDword(const char* name, DWORD value) override;
    BOOL WriteWord(const char* name, WORD value) override;
    BOOL WriteLong(const char* name, LONG value) override;
    BOOL WriteInt(const char* name, int value) override;
    BOOL WriteUInt(const char* name, UINT value) override;
    BOOL WriteInt64(const char* name, INT64 value) override;
    BOOL WriteUInt64(const char* name, UINT64 value) override;
    BOOL WriteBool(const char* name, BOOL value) override;
    BOOL WriteStringW(const char* name, IStringW* value) override;
    BOOL WriteBstr(const char* name, const WCHAR* value) override;
    BOOL WriteBinary(const char* name, const void* data, DWORD size) override;
    BOOL WriteBinaryChecked(const char* name, const void* data, DWORD size) override;
    BOOL WriteBuffer(const char* name, IBuffer* buffer) override;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // A REG_SZ of at most 4,096 bytes, taken up to its first zero.
    virtual BOOL ReadString(const char* name, std::string& value);
    // REG_SZ of the characters and the terminating zero.
    virtual BOOL WriteString(const char* name, const std::string& value);

    // Replaces the root and opens subkey below it; a Windows error code.
    LSTATUS OpenKeyAt(HKEY rootHive, const std::string& rootPath, const std::string& subkey);
    // Re-opens the current subkey below the root SelectSettingsRoot(mode)
    // would choose (modes 0, 1, 2; other modes do nothing). FALSE when the key
    // could not be opened.
    BOOL OpenRoot(int mode);
    // Deletes every subkey (depth first), every value and then the key itself.
    bool DeleteKey();
    // Deletes every subkey and value of the key and keeps it; the result is
    // that of deleting the values.
    bool Clear();
    bool DeleteValue(const char* name);

    bool IsOpen() const { return m_hKey != nullptr; }
    HKEY GetKey() const { return m_hKey; }
    HKEY GetRootHive() const { return m_hRootHive; }
    const std::string& GetRootPath() const { return m_rootPath; }
    const std::string& GetSubkey() const { return m_subkey; }
    const std::string& GetFullPath() const { return m_fullPath; }
    // Re-opens the store at root path + "\" + subkey only when that key
    // exists; otherwise the store is left without a key, so every read fails
    // and the caller keeps its defaults. For read passes over keys that are
    // mostly absent, which OpenKey would create one by one.
    BOOL OpenExistingKey(const char* subkey);
    // The names of the keys directly below root path + "\" + subkey, as
    // stored, without opening the store there. True with no names when that
    // key does not exist; false when it could not be listed.
    bool ListSubkeys(const std::string& subkey, std::vector<std::string>& names) const;

private:
    // Opens m_fullPath below m_hRootHive, creating it when create is set; a
    // Windows error code.
    LSTATUS Reopen(bool create = true);
    // Selects subkey below the root and opens it (creating it when create is set).
    BOOL OpenSubkey(const char* subkey, bool create);
    void CloseKey();
    // Reads the raw bytes of a value into buffer (at most size); false when
    // missing or longer.
    bool QueryRaw(const char* name, void* buffer, DWORD size, DWORD& read, DWORD* type = nullptr) const;

    HKEY m_hKey = nullptr;
    HKEY m_hRootHive = nullptr;
    std::string m_rootPath;
    std::string m_subkey;
    std::string m_fullPath;
};
