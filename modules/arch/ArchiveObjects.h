#pragma once
// The archive module's objects over CArchiveStore: what IArchiveFactory
// makes (the client's archive, builder, repair, info) and the texts of the
// results. Built into the module library and into its tests.

#include "framework/ArchiveModule.h"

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
};

CArchiveFactory& GetArchiveFactory();
CErrorTexts& GetErrorTexts();

} // namespace zarch
