#pragma once
// The archive module's objects over CArchiveStore: what IArchiveFactory
// makes (the client's archive, builder, repair, info) and the texts of the
// results. Built into the module library and into its tests.

#include "framework/interfaces/ArchiveModule.h"

#include <string>
#include <vector>

namespace zarch {

class CArchiveFactory final : public IArchiveFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    IUnknown* CreateObject(LONG kind, IUnknown* frameAllocator) override;
};

class CErrorTexts final : public IErrorTextProvider {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    const WCHAR* GetText(LONG reserved, LONG code) override;
    // The text of kArchiveErrNotRebuilt names what the last repair could not
    // rebuild; it stays until the next repair that fails so.
    void SetNotRebuilt(const std::vector<std::string>& what);

private:
    std::u16string m_notRebuilt; // GUI thread: the repair and its text run there
};

CArchiveFactory& GetArchiveFactory();
CErrorTexts& GetErrorTexts();

} // namespace zarch
