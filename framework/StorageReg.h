#pragma once
// The registry side of the self-describing settings (see Storage.h).
// Writing clamps a number into its limits (and leaves the clamped value in
// the object); reading assigns only a value of the right size inside its
// limits. Nothing is reported: a missing or refused value keeps the default.

#include "framework/RegStorage.h"
#include "framework/Storage.h"

// Loads and saves through the registry below the current settings root. The
// object's name chooses the key: a.b lives in the key a\b.
class CStorageReg : public CStorage {
public:
    explicit CStorageReg(int mode);

    void SetName(const std::string& name) override;
    // Write mode: deletes every subkey and value of the object's key.
    void Clear() override;
    // Lists the subkeys of the group's key (the registry folds letter case).
    bool ListGroups(const std::string& name, std::vector<std::string>& groups) override;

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

    CRegStorage& GetRegStorage() { return m_reg; }

private:
    CRegStorage m_reg;
};
