#pragma once
// The archive module's interfaces: what the client and the archive tool ask
// of the library that keeps the media archive on disk (an index folder and
// storage locations sized in megabytes).
//
// The module is a shared library loaded by CDllManager; everything here
// crosses that boundary, so the slot order of each interface is fixed and
// no STL type is passed. Paths are the file system's own bytes in caller
// buffers of kArchivePathMax bytes (terminating zero included); a path that
// does not fit is an error (kArchiveErrPathTooLong), never cut. Sizes in
// megabytes and byte counts are 64-bit.
//
// Results are 0 for success; the negative codes below are shared with the
// archive tool, every other code is the module's own and has a text from
// IErrorTextProvider.
//
// Threads: an object is used by one thread at a time, except the client's
// archive, whose recording channels are written from the video threads.

#include "framework/ComBase.h"
#include "framework/InterfaceIds.h"
#include "platform/base/Types.h"

#include <climits>

inline constexpr int kArchivePathMax = PATH_MAX;

// Results every party knows.
inline constexpr LONG kArchiveOk = 0;
inline constexpr LONG kArchiveErrFolder = -1;      // a folder could not be created
inline constexpr LONG kArchiveErrCancelled = -3;   // a progress callback answered 0
inline constexpr LONG kArchiveErrInUse = -5;       // another program writes the archive
inline constexpr LONG kArchiveErrDamaged = -6;     // the index is damaged: repair it
inline constexpr LONG kArchiveErrNoObject = -10;   // the module object is missing
// The module's own results.
inline constexpr LONG kArchiveErrNoSpace = -20;       // the disk is full
inline constexpr LONG kArchiveErrNoFolder = -21;      // the folder does not exist
inline constexpr LONG kArchiveErrPathTooLong = -22;   // a path does not fit its buffer
inline constexpr LONG kArchiveErrNoLocation = -23;    // no such location in the archive
inline constexpr LONG kArchiveErrLocationExists = -24;
inline constexpr LONG kArchiveErrNotOpen = -25;
inline constexpr LONG kArchiveErrIo = -26;            // a read or write failed
inline constexpr LONG kArchiveErrNoArchive = -27;     // no archive in the folder
inline constexpr LONG kArchiveErrForeignLocation = -28; // the folder belongs to another archive
inline constexpr LONG kArchiveErrBadArgument = -29;
// A repair rebuilt the index but not every storage location; its text and
// the report name each location that was not rebuilt.
inline constexpr LONG kArchiveErrNotRebuilt = -30;

// Object kinds of IArchiveFactory::CreateObject.
inline constexpr LONG kArchiveKindClient = 0;
inline constexpr LONG kArchiveKindRepair = 1;
inline constexpr LONG kArchiveKindBuilder = 2;
inline constexpr LONG kArchiveKindInfo = 7;

// Progress of long operations (IID_IProgressCallback). The percentage is
// position mapped from rangeStart..rangeEnd onto 0..100; equal ends mean an
// open count (position is the number of items done).
struct IProgressCallback : IUnknown {
    // 1 to go on, 0 to stop.
    virtual LONG Report(LONG code, LONG position, LONG rangeStart, LONG rangeEnd) = 0;
};

// Progress codes the module reports.
inline constexpr LONG kArchiveProgressPreallocate = 1; // chunk files made or dropped, of n
inline constexpr LONG kArchiveProgressScan = 2;        // chunk files read (open count)
inline constexpr LONG kArchiveProgressMove = 3;        // chunk files moved, of n
inline constexpr LONG kArchiveProgressMap = 4;         // hours rebuilt, of n
inline constexpr LONG kArchiveProgressExamine = 5;     // files examined (open count)
inline constexpr LONG kArchiveProgressOpen = 6;        // locations checked, of n

struct IArchiveLocationList : IUnknown {
    // Into a buffer of size bytes; an error code when it does not fit.
    virtual LONG GetIndexFolder(char* buffer, DWORD size) = 0;
    virtual LONG GetCount() = 0;
    // Megabytes; 0 for a bad index.
    virtual LONGLONG GetSize(LONG index) = 0;
    virtual LONG GetPath(LONG index, char* buffer, DWORD size) = 0;
};

inline constexpr IID IID_IArchiveInfo = GuidLiteral("c0b7f4d1-5a3e-4f21-8d6c-1e9a2b3c4d51");
struct IArchiveInfo : IUnknown {
    // Non-zero when an archive index is in the folder (read only; no lock).
    virtual LONG Open(const char* path) = 0;
    virtual LONG Reserved1() = 0;
    virtual LONG GetRetentionDays() = 0;
    virtual LONG GetPreallocate() = 0;
    // Belongs to the object until the next call or its release.
    virtual IArchiveLocationList* GetLocations() = 0;
    // Counts the recording files under folder and the bytes they hold.
    virtual LONG Examine(const char* folder, LONG* files, LONGLONG* bytesUsed, IProgressCallback* callback) = 0;
};

inline constexpr IID IID_IArchiveBuilder = GuidLiteral("c0b7f4d1-5a3e-4f21-8d6c-1e9a2b3c4d52");
struct IArchiveBuilder : IUnknown {
    virtual void SetCallback(IProgressCallback* callback) = 0;
    // Opens the index in folder (create 1: made when missing).
    virtual LONG Open(const char* indexFolder, LONG create, struct IAppLog* log) = 0;
    virtual LONG Close() = 0;
    virtual LONG Reserved1() = 0;
    virtual LONG Reserved2() = 0;
    virtual LONG Reserved3() = 0;
    virtual LONG SetRetentionDays(LONG days) = 0;
    virtual LONG GetRetentionDays() = 0;
    virtual LONG SetPreallocate(LONG flag) = 0;
    virtual LONG GetPreallocate() = 0;
    // The folder must exist.
    virtual LONG AddLocation(const char* path) = 0;
    // Deletes the location's chunk files with their recordings.
    virtual LONG RemoveLocation(const char* path) = 0;
    // Grows or shrinks the location to megabytes; fast: reserve the space
    // without writing it.
    virtual LONG Preallocate(const char* path, LONGLONG megabytes, LONG fast) = 0;
    // currentBytes: the location's size now; lostBytes: recorded bytes that
    // a resize to megabytes would drop.
    virtual LONG CheckResize(const char* path, LONGLONG megabytes, LONGLONG* currentBytes, LONGLONG* lostBytes) = 0;
    virtual IArchiveLocationList* GetLocations() = 0;
};

inline constexpr IID IID_IArchiveRepair = GuidLiteral("c0b7f4d1-5a3e-4f21-8d6c-1e9a2b3c4d53");
struct IArchiveRepair : IUnknown {
    virtual LONG Open(const char* path, LONG reserved, struct IAppLog* log) = 0;
    virtual LONG Reserved1() = 0;
    virtual LONG Close() = 0;
    virtual LONG Reserved2() = 0;
    // Non-zero when the index may be damaged (not closed cleanly, a bad
    // checksum, a chunk file missing).
    virtual LONG IsCorrupted(LONG reserved) = 0;
    // Rebuilds the index from the recordings themselves.
    virtual LONG RepairIndex(IProgressCallback* callback) = 0;
    // Rebuilds the hourly time map between two FILETIME counts; 0, 0: all.
    virtual LONG RepairMap(LONGLONG from, LONGLONG to, IProgressCallback* callback) = 0;
    virtual LONG MoveToSubfolders(IProgressCallback* callback) = 0;
    virtual LONG MoveToMainFolder(IProgressCallback* callback) = 0;
};

// The client's own media archive (kind 0); it also answers
// ILocalRecordArchive (framework/interfaces/LocalRecording.h) for the cameras.
inline constexpr IID IID_IClientArchive = GuidLiteral("c0b7f4d1-5a3e-4f21-8d6c-1e9a2b3c4d50");
struct IClientArchive : IUnknown {
    // 0, kArchiveErrInUse, kArchiveErrDamaged or another code; the client
    // passes (path, 0, 1, 0, callback, 0, 0).
    virtual LONG Open(const char* path, LONG flags1, LONG flags2, LONG flags3, IProgressCallback* callback,
                      LONG reserved1, LONG reserved2) = 0;
    virtual LONG Close() = 0;
    // Recording is refused until Start and after Stop.
    virtual LONG Start() = 0;
    virtual LONG Stop() = 0;
    // FILETIME counts of the oldest and newest recording; 0 when none.
    virtual LONGLONG GetOldestTime() = 0;
    virtual LONGLONG GetNewestTime() = 0;
    // Recorded bytes of the preallocated space, 0..100.
    virtual LONG GetPercentOccupied() = 0;
};

// The module's factory (answered through IDllBase::GetInterface).
inline constexpr IID IID_IArchiveFactory = GuidLiteral("5958b6f2-4242-47e1-a81b-f7505d9ed49e");
struct IArchiveFactory : IUnknown {
    // A counted object of the kind (the caller's reference), null for an
    // unknown kind.
    virtual IUnknown* CreateObject(LONG kind, IUnknown* frameAllocator) = 0;
};

// Texts of the results (answered through IDllBase::GetInterface).
inline constexpr IID IID_IErrorTextProvider = GuidLiteral("f3364a3f-f9b6-4402-a075-39535e98de5e");
struct IErrorTextProvider : IUnknown {
    // Static text of the module, in the module's language; never null.
    virtual const WCHAR* GetText(LONG reserved, LONG code) = 0;
};
