#pragma once
// cRegistry: the launcher's value access over the narrow (ANSI) registry
// calls. One object addresses one value (root, key path, value name) and
// holds no open key between calls. Strings cross into the registry in the
// ANSI code page and come back as UTF-16.
//
// Reads never raise: a value that cannot be read gives Default. Writes raise
// error 26001 only when the key cannot be opened or created; a failing set
// call is silent (the launcher's start-up does not guard its writes).
// Raised errors carry the source "<program>.cRegistry".
//
// Beside the class: the one-call SetRegValue and GetRegValue, key-tree
// deletion, and the restore of a saved hive file into a key with the backup
// and restore privileges.
//
// Not thread-safe; the launcher has one thread.

#include "launcher/registry/Variant.h"

#include <string>
#include <vector>

namespace zem::launcher {

// The predefined roots as the launcher stores them, 32-bit.
inline constexpr DWORD kHKeyClassesRoot = 0x80000000u;
inline constexpr DWORD kHKeyCurrentUser = 0x80000001u;
inline constexpr DWORD kHKeyLocalMachine = 0x80000002u;
inline constexpr DWORD kHKeyUsers = 0x80000003u;

inline constexpr LONG kRegistryErrorNumber = 26001;

class cRegistry {
public:
    cRegistry();

    // Addressing. ValueType is the type used for writing; a read replaces it
    // with the type found.
    DWORD ClassKey() const { return m_classKey; }
    void SetClassKey(DWORD root) { m_classKey = root; }
    const std::u16string& SectionKey() const { return m_sectionKey; }
    void SetSectionKey(std::u16string path) { m_sectionKey = std::move(path); }
    const std::u16string& ValueKey() const { return m_valueKey; }
    void SetValueKey(std::u16string name) { m_valueKey = std::move(name); }
    LONG ValueType() const { return m_valueType; }
    void SetValueType(LONG type) { m_valueType = type; }
    const Variant& Default() const { return m_default; }
    void SetDefault(Variant v) { m_default = std::move(v); }

    // True when the key opens for query access.
    bool KeyExists() const;
    bool CreateKey();
    // The key must have no subkeys.
    bool DeleteKey();
    bool DeleteValue();

    // The value by its stored type (strings without their final zero,
    // REG_EXPAND_SZ expanded, DWORDs as Long, big-endian DWORDs reversed,
    // anything else as a byte array of the stored length), or Default.
    Variant Value();
    // Writes by ValueType. Types 1 and 2 write REG_EXPAND_SZ when the text
    // holds a "%" and another "%" at least two characters after it, else
    // REG_SZ; 3 needs a byte array; 4 and 5 write a 16- or 32-bit integer as
    // a little-endian REG_DWORD; other types and values write nothing.
    void SetValue(const Variant& value);

    // Names indexed from 1, as the launcher's callers walk them.
    bool EnumerateValues(std::vector<std::u16string>& names, LONG& count);
    bool EnumerateSections(std::vector<std::u16string>& names, LONG& count);

    // File associations under HKEY_CLASSES_ROOT.
    void CreateEXEAssociation(const std::u16string& exePath, const std::u16string& className,
                              const std::u16string& classDescription, const std::u16string& extension,
                              const std::u16string& openMenuText = {}, bool supportPrint = false,
                              const std::u16string& printMenuText = {}, bool supportNew = false,
                              const std::u16string& newMenuText = {}, bool supportInstall = false,
                              const std::u16string& installMenuText = {}, LONG defaultIconIndex = -1);
    // items: triples of name, menu text, command.
    void CreateAdditionalEXEAssociations(const std::u16string& className, const std::vector<Variant>& items);

    // A one- or two-digit hexadecimal text as a number.
    static SHORT HexToDec(const std::u16string& text);

private:
    [[noreturn]] void Raise(const std::u16string& description) const;
    std::u16string ClassKeyText() const;

    DWORD m_classKey = 0;
    std::u16string m_sectionKey;
    std::u16string m_valueKey;
    LONG m_valueType = 0;
    Variant m_default;
    Variant m_lastValue;
};

void SetRegValue(DWORD root, const std::u16string& keyPath, const std::u16string& valueName, const Variant& value,
                 LONG valueType);
// valueType has no effect: a read takes the stored type.
Variant GetRegValue(DWORD root, const std::u16string& keyPath, const std::u16string& valueName, LONG valueType);

// Deletes the key with its whole tree (one trailing "\" is dropped).
void DeleteKeyAndSubKeys(DWORD root, std::u16string keyPath);
// Deletes the subtree below the key; a key that cannot be opened is left alone.
void DeleteSubKeys(DWORD root, const std::u16string& keyPath);
// Replaces the key's content with a saved hive file, creating the key when
// it is missing. False on any error on the way.
bool RestoreKeyFromFile(DWORD root, const std::u16string& keyPath, const std::u16string& fileName);
// Enables the backup and restore privileges of the process (raises 13801 to
// 13804) and disables them again (raises 13805).
void EnableBackupRestorePrivileges();
void ResetBackupRestorePrivileges();

} // namespace zem::launcher
