/*
 * Declares abstract interfaces in a chain from IUnknown through sequential access to full random
 * access, plus the plain structs their methods exchange. An implementer of IStream therefore
 * supplies Read and Write as well. The order of the virtual methods sets their places in the call
 * table, so code built against these interfaces depends on it.
 */
#pragma once
// The Windows stream interface (ISequentialStream and IStream) with the
// types it uses. CBuffer answers it; nothing else in the framework does.

#include "framework/ComBase.h"
#include "platform/base/Time.h"

// Signed, since a Seek relative to the current position or the end can move backwards; sizes and
// resulting positions use the unsigned type.
struct LARGE_INTEGER {
    LONGLONG QuadPart;
};
struct ULARGE_INTEGER {
    ULONGLONG QuadPart;
};

struct STATSTG {
    WCHAR* pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;
// The top bit marks an HRESULT as a failure, which makes the value negative.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);

struct ISequentialStream : IUnknown {
    virtual HRESULT Read(void* destination, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* source, ULONG count, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER newSize) = 0;
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read, ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* record, DWORD flags) = 0;
    virtual HRESULT Clone(IStream** out) = 0;
};
