#pragma once
// UniRegistry: the launcher's registry key object over the wide (UTF-16)
// registry calls. An object owns at most one open key. An object made with
// nothing open is a factory: Path opens or creates a key under a root and
// hands back a new object that owns it. A child holds a counted reference to
// the object it came from, so a parent lives (and keeps its key open) as
// long as its children.
//
// The object offers typed values (Get*/Set*, Value, PropertyBag), the
// enumeration of subkeys and values (KeyCount.., Paths/Values with NewEnum),
// and key trees and hives (Copy, DeletePath, DeleteTree, Hive*).
//
// Access mask: the rights the key is opened with (KEY_READ at first). A
// member that needs a right the mask lacks widens the mask by reopening the
// same key (Access), and the wider mask stays.
//
// Errors: with SilentErrors (the default) a failure only records
// LastErrorNumber and LastError, and the member returns its failure result
// (False, no object, 0, an empty text or Empty). Without it the failure is
// raised as a RaisedError whose source is "UniRegistry." and the member's
// name. A success never clears the recorded error.
//
// Objects are made with Create and handed around as std::shared_ptr. Not
// thread-safe; the class takes no locks.

#include "launcher/registry/PropertyBag.h"
#include "launcher/registry/Variant.h"

#include "platform/reg/Registry.h"

#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace zem::launcher {

// Roots of Path, bCheckReadAccess and the hive members, 32-bit as the class
// takes them.
namespace UniRoot {
inline constexpr LONG UserClassesRoot = -2;    // the classes root of the user of UserToken
inline constexpr LONG CurrentUserOfThread = -1; // the current user's hive as the thread sees it
inline constexpr LONG ThisKey = 0;              // relative to the object's own key
inline constexpr LONG ClassesRoot = static_cast<LONG>(0x80000000u);
inline constexpr LONG CurrentUser = static_cast<LONG>(0x80000001u);
inline constexpr LONG LocalMachine = static_cast<LONG>(0x80000002u);
inline constexpr LONG Users = static_cast<LONG>(0x80000003u);
inline constexpr LONG PerformanceData = static_cast<LONG>(0x80000004u);
inline constexpr LONG CurrentConfig = static_cast<LONG>(0x80000005u);
} // namespace UniRoot

class UniRegistry;

// The stored form of a list of strings (REG_MULTI_SZ) as UTF-16 units, the
// terminating zero included: the elements joined by zeros with a closing
// zero, where each pair of adjacent zeros (an empty element, which the plain
// format cannot hold) is written as zero, U+FFFF, zero.
std::u16string EncodeMultiString(const VbArray<std::u16string>& list);
// The list from stored bytes (at least 3 bytes; any odd last byte ignored).
VbArray<std::u16string> DecodeMultiString(const std::vector<BYTE>& data);

// The enumerator that NewEnum hands out: one name per step, from the
// registry index where the object's enumeration stands. Reaching the end, or
// any registry failure, ends the object's enumeration: walking it again
// needs a new Paths or Values. Holding an enumerator keeps its object alive.
class UniRegistryEnum {
public:
    // At most one name per call (into out[0]); S_FALSE (1) when fewer names
    // than wanted were fetched, else S_OK (0).
    HRESULT Next(ULONG wanted, Variant* out);

    // A one-shot input range over the same names.
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::u16string;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(UniRegistryEnum* e) : m_enum(e) { Fetch(); }
        const std::u16string& operator*() const { return m_current; }
        iterator& operator++()
        {
            Fetch();
            return *this;
        }
        void operator++(int) { Fetch(); }
        bool operator==(std::default_sentinel_t) const { return m_enum == nullptr; }

    private:
        void Fetch();
        UniRegistryEnum* m_enum = nullptr;
        std::u16string m_current;
    };
    iterator begin() { return iterator(this); }
    std::default_sentinel_t end() { return {}; }

private:
    friend class UniRegistry;
    explicit UniRegistryEnum(std::shared_ptr<UniRegistry> owner) : m_owner(std::move(owner)) {}
    std::shared_ptr<UniRegistry> m_owner; // none: the empty collection's enumerator
};

class UniRegistry : public std::enable_shared_from_this<UniRegistry> {
    struct Token {};

public:
    using Ptr = std::shared_ptr<UniRegistry>;

    static Ptr Create();
    explicit UniRegistry(Token);
    ~UniRegistry();
    UniRegistry(const UniRegistry&) = delete;
    UniRegistry& operator=(const UniRegistry&) = delete;

    // ---- the object ----
    LONG Access() const { return m_access; }
    // Non-zero: the new mask; 0: the parent's mask (error 5 without a
    // parent). An open key is then reopened with the mask; when that fails
    // the old handle stays.
    void SetAccess(LONG newValue);
    bool SilentErrors() const { return m_silent; }
    void SetSilentErrors(bool silent) { m_silent = silent; }
    const std::u16string& LastError() const { return m_lastError; }
    LONG LastErrorNumber() const { return m_lastErrorNumber; }
    // 1 created, 2 opened, of this object's last Path or bCheckReadAccess.
    LONG LastDisposition() const { return m_lastDisposition; }

    // Opens, creating when absent, the key openPath under root; a new object
    // owning it, or none. Access 0 takes this object's mask.
    Ptr Path(LONG root, const std::u16string& openPath = {}, LONG access = 0, LONG userToken = 0);
    // The same create-or-open without an object: whether it succeeded.
    bool bCheckReadAccess(LONG root, const std::u16string& openPath = {}, LONG access = 0, LONG userToken = 0);
    // Whether the subkey opens for querying values.
    bool HasPath(const std::u16string& key);
    // The key's last write time in UTC, whole seconds; 0 without a key.
    VbDate Modified();
    void Flush();

    // ---- typed values ----
    bool GetLong(LONG& data, const std::u16string& name = {});
    bool GetSingle(float& data, const std::u16string& name = {});
    bool GetDouble(double& data, const std::u16string& name = {});
    bool GetCurrency(VbCurrency& data, const std::u16string& name = {});
    bool GetDate(VbDate& data, const std::u16string& name = {});
    bool GetLongBigEndian(LONG& data, const std::u16string& name = {});
    bool GetString(std::u16string& data, const std::u16string& name = {});
    bool GetExpandString(std::u16string& data, const std::u16string& name = {});
    bool GetStringArray(VbArray<std::u16string>& data, const std::u16string& name = {});
    bool GetBooleanArray(VbArray<VARIANT_BOOL>& data, const std::u16string& name = {});
    bool GetByteArray(VbArray<BYTE>& data, const std::u16string& name = {});
    bool GetIntegerArray(VbArray<SHORT>& data, const std::u16string& name = {});
    bool GetLongArray(VbArray<LONG>& data, const std::u16string& name = {});
    bool GetSingleArray(VbArray<float>& data, const std::u16string& name = {});
    bool GetDoubleArray(VbArray<double>& data, const std::u16string& name = {});
    bool GetDateArray(VbArray<VbDate>& data, const std::u16string& name = {});
    bool GetCurrencyArray(VbArray<VbCurrency>& data, const std::u16string& name = {});

    // valueType: the type stored; nullopt takes the member's default.
    bool SetLong(LONG data, const std::u16string& name = {}, std::optional<LONG> valueType = {});
    bool SetSingle(float data, const std::u16string& name = {}, std::optional<LONG> valueType = {});
    bool SetDouble(double data, const std::u16string& name = {}, std::optional<LONG> valueType = {});
    bool SetCurrency(VbCurrency data, const std::u16string& name = {}, std::optional<LONG> valueType = {});
    bool SetDate(VbDate data, const std::u16string& name = {}, std::optional<LONG> valueType = {});
    bool SetLongBigEndian(LONG data, const std::u16string& name = {}, std::optional<LONG> valueType = {});
    bool SetString(const std::u16string& data, const std::u16string& name = {}, std::optional<LONG> valueType = {});
    // Stores the path with a leading special folder as its %reference%.
    bool SetExpandString(const std::u16string& path, const std::u16string& name = {},
                         std::optional<LONG> valueType = {});
    bool SetStringArray(const VbArray<std::u16string>& data, const std::u16string& name = {},
                        std::optional<LONG> valueType = {});
    bool SetBooleanArray(const VbArray<VARIANT_BOOL>& data, const std::u16string& name = {},
                         std::optional<LONG> valueType = {});
    bool SetByteArray(const VbArray<BYTE>& data, const std::u16string& name = {}, std::optional<LONG> valueType = {});
    bool SetIntegerArray(const VbArray<SHORT>& data, const std::u16string& name = {},
                         std::optional<LONG> valueType = {});
    bool SetLongArray(const VbArray<LONG>& data, const std::u16string& name = {}, std::optional<LONG> valueType = {});
    bool SetSingleArray(const VbArray<float>& data, const std::u16string& name = {},
                        std::optional<LONG> valueType = {});
    bool SetDoubleArray(const VbArray<double>& data, const std::u16string& name = {},
                        std::optional<LONG> valueType = {});
    bool SetDateArray(const VbArray<VbDate>& data, const std::u16string& name = {},
                      std::optional<LONG> valueType = {});
    bool SetCurrencyArray(const VbArray<VbCurrency>& data, const std::u16string& name = {},
                          std::optional<LONG> valueType = {});

    bool HasValue(const std::u16string& name = {});
    // The stored type; length (may be null) receives the data size in bytes.
    LONG ValueType(const std::u16string& name = {}, LONG* length = nullptr);
    bool DeleteValue(const std::u16string& key = {});

    // The value by its stored type; valueType (may be null) receives the type.
    Variant Value(const std::u16string& name = {}, LONG* valueType = nullptr);
    // Stores by the Variant's type; valueType (may be null) is the request
    // in and the type written out. Empty deletes the value.
    void SetValue(const std::u16string& name, const Variant& newValue, LONG* valueType = nullptr);

    std::shared_ptr<zem::launcher::PropertyBag> PropertyBag(const std::u16string& name = {});
    void SetPropertyBag(const std::u16string& name, const std::shared_ptr<zem::launcher::PropertyBag>& bag);

    // The parts of text between delimiters, empty ones kept; one part equal
    // to text when either is empty.
    static VbArray<std::u16string> SplitText(const std::u16string& text, const std::u16string& delimiter);

    // ---- enumeration ----
    LONG KeyCount();
    std::u16string KeyName(LONG index);
    Ptr Key(LONG index, LONG access = 0);
    LONG ValueCount();
    std::u16string ValueName(LONG index);
    // This object, set to enumerate subkey names (Paths) or value names
    // (Values) from the first.
    Ptr Paths();
    Ptr Values();
    UniRegistryEnum NewEnum();

    // ---- trees and hives ----
    bool Copy(const Ptr& destination, const std::u16string& sourceKey = {}, bool flush = false);
    bool DeletePath(const std::u16string& key);
    // Empties the key; the key itself stays.
    bool DeleteTree();
    Ptr HiveLoad(const std::u16string& filename, LONG root, const std::u16string& path, LONG access = 0);
    bool HiveSave(const std::u16string& filename);
    bool HiveUnload(LONG root, const std::u16string& path);

private:
    friend class UniRegistryEnum;

    // Records the failure and raises it unless silent. Number 0: nothing.
    void ReportError(LONG number, const std::u16string& source, const std::u16string& description = {});
    void InitChild(const Ptr& parent, HKEY handle, LONG access, bool silent);
    // Widens the mask when it lacks any of bits.
    void Widen(LONG bits);
    bool ChooseRoot(LONG root, REGSAM access, LONG userToken, HKEY* handle, bool* closeAfter);
    LSTATUS CreateOrOpen(LONG root, const std::u16string& openPath, REGSAM access, LONG userToken, HKEY* result);

    template <class T>
    bool ReadScalar(T& data, const std::u16string& name, const char16_t* source);
    template <class T>
    bool WriteScalar(const T& data, const std::u16string& name, LONG valueType, const char16_t* source);
    template <class T>
    bool ReadArray(VbArray<T>& data, const std::u16string& name, const char16_t* source);
    template <class T>
    bool WriteArray(const VbArray<T>& data, const std::u16string& name, LONG valueType, const char16_t* source);
    // Size query then read; the status of either, with the data as read.
    LSTATUS ReadRaw(const std::u16string& name, std::vector<BYTE>* data, DWORD* type);
    bool StoreText(const std::u16string& units, const std::u16string& name, LONG valueType, const char16_t* source);

    // Enumerator steps: the next name, or nothing (which ends the enumeration).
    std::optional<std::u16string> NextName();

    LONG m_access = 0x20019;
    LONG m_enumMode = 0; // 0 none, 1 subkey names, 2 value names
    DWORD m_enumIndex = 0;
    std::u16string m_lastError;
    LONG m_lastErrorNumber = 0;
    HKEY m_key = nullptr;
    LONG m_lastDisposition = 0;
    Ptr m_parent;
    SECURITY_ATTRIBUTES m_security{12, nullptr, TRUE};
    bool m_silent = true;
};

} // namespace zem::launcher
