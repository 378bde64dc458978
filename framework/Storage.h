#pragma once
// Self-describing settings storage. A settings object names each of its
// values once, in one Exchange operation, with its key, its variable, its
// limits and a short description. The same exchange then loads and saves the
// object through the registry (CStorageReg, StorageReg.h) and describes, reads and sets
// single values as text (CStorageBuf).
//
// Mode 1 writes (save, describe); mode 0 reads (load, parse). Reading never
// assigns a value that lies outside its limits or does not parse: the
// caller's variable keeps what it had. A store lives for one load, save or
// text operation and is used by one thread.

#include "platform/base/Types.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CStorage {
public:
    static constexpr int kModeRead = 0;
    static constexpr int kModeWrite = 1;

    explicit CStorage(int mode) : m_mode(mode) {}
    CStorage(const CStorage&) = delete;
    CStorage& operator=(const CStorage&) = delete;
    virtual ~CStorage() = default;

    virtual void SetName(const std::string& name) { m_name = name; }
    virtual std::string GetName() const { return m_name; }
    // Empties the object's stored values before a save (store-specific).
    virtual void Clear() = 0;
    // The groups stored directly below the group name, each as the part of
    // its name after "name." (letter case as stored). False when the store
    // cannot tell: a reader then names every group it wants, as it would
    // without asking.
    virtual bool ListGroups(const std::string& name, std::vector<std::string>& groups)
    {
        (void)name;
        groups.clear();
        return false;
    }

    virtual void ExchangeDword(std::string_view key, DWORD& value, DWORD min, DWORD max, std::string_view desc) = 0;
    virtual void ExchangeWord(std::string_view key, WORD& value, WORD min, WORD max, std::string_view desc) = 0;
    // Goes through ExchangeInt on a copy (long and int are both 32-bit here).
    virtual void ExchangeLong(std::string_view key, LONG& value, LONG min, LONG max, std::string_view desc);
    virtual void ExchangeInt(std::string_view key, int& value, int min, int max, std::string_view desc) = 0;
    virtual void ExchangeUInt(std::string_view key, unsigned& value, unsigned min, unsigned max,
                              std::string_view desc) = 0;
    virtual void ExchangeDouble(std::string_view key, double& value, double min, double max,
                                std::string_view desc) = 0;
    virtual void ExchangeBool(std::string_view key, BOOL& value, std::string_view desc) = 0;
    // Limits are lengths in characters.
    virtual void ExchangeString(std::string_view key, std::string& value, int minLength, int maxLength,
                                std::string_view desc) = 0;
    // Bits 0 .. bitCount - 1 (all 32 bits from a bit count of 32 on).
    virtual void ExchangeBitMask(std::string_view key, DWORD& mask, int bitCount, std::string_view desc) = 0;
    virtual void ExchangeList(std::string_view key, std::vector<DWORD>& list, int maxCount, std::string_view desc) = 0;
    virtual void ExchangeBinary(std::string_view key, std::vector<BYTE>& data, std::string_view desc) = 0;
    virtual void ExchangeBinaryChecked(std::string_view key, std::vector<BYTE>& data, std::string_view desc) = 0;
    // A fixed number of signed elements.
    virtual void ExchangeIntArray(std::string_view key, int* values, int count, int min, int max,
                                  std::string_view desc) = 0;

    int GetMode() const { return m_mode; }
    bool IsWriting() const { return m_mode == kModeWrite; }

private:
    int m_mode;
    std::string m_name = "unknown";
};

// In-memory text store: value texts and description texts by full key
// (name + "." + key). Reading parses a text into a copy and assigns only a
// valid whole; a rejected text adds a line to the error text.
class CStorageBuf : public CStorage {
public:
    explicit CStorageBuf(int mode) : CStorage(mode) {}

    void Clear() override {}

    void ExchangeDword(std::string_view key, DWORD& value, DWORD min, DWORD max, std::string_view desc) override;
    void ExchangeWord(std::string_view key, WORD& value, WORD min, WORD max, std::string_view desc) override;
    void ExchangeInt(std::string_view key, int& value, int min, int max, std::string_view desc) override;
    void ExchangeUInt(std::string_view key, unsigned& value, unsigned min, unsigned max,
                      std::string_view desc) override;
    void ExchangeDouble(std::string_view key, double& value, double min, double max, std::string_view desc) override;
    void ExchangeBool(std::string_view key, BOOL& value, std::string_view desc) override;
    void ExchangeString(std::string_view key, std::string& value, int minLength, int maxLength,
                        std::string_view desc) override;
    void ExchangeBitMask(std::string_view key, DWORD& mask, int bitCount, std::string_view desc) override;
    void ExchangeList(std::string_view key, std::vector<DWORD>& list, int maxCount, std::string_view desc) override;
    void ExchangeBinary(std::string_view key, std::vector<BYTE>& data, std::string_view desc) override;
    void ExchangeBinaryChecked(std::string_view key, std::vector<BYTE>& data, std::string_view desc) override;
    void ExchangeIntArray(std::string_view key, int* values, int count, int min, int max,
                          std::string_view desc) override;

    // By key, prefixed with the store's name.
    bool GetValueText(std::string_view key, std::string& out) const;
    bool GetDescriptionText(std::string_view key, std::string& out) const;
    bool HasValue(std::string_view key) const;
    void PutValueText(std::string_view key, std::string text);
    const std::string& GetErrors() const { return m_errors; }

private:
    std::string FullKey(std::string_view key) const;
    // Write mode: stores value and description texts.
    void Put(std::string_view key, std::string value, std::string description);
    // Read mode: takes the key's text out of the values; false when absent.
    bool Take(std::string_view key, std::string& text);
    void Reject(std::string_view key);

    std::unordered_map<std::string, std::string> m_values;
    std::unordered_map<std::string, std::string> m_descriptions;
    std::string m_errors;
};
