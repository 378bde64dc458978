#pragma once
// A plain holder of one open file, closed when the holder goes; the plain
// file functions the crash writer and the e-map and photo code use. Create,
// Write, WriteLine and Close use only async-signal-safe calls, so the crash
// writer can use them from its signal handler.

#include "platform/base/Types.h"

#include <string>

class CFileHandle {
public:
    CFileHandle() = default;
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // Creates the file for reading and writing, replacing an existing one.
    bool Create(const char* path);
    // Opens an existing file for reading.
    bool OpenRead(const char* path);
    // True only when exactly count bytes were read or written.
    bool Read(void* buffer, size_t count);
    bool Write(const void* buffer, size_t count);
    // The text's bytes and "\r\n".
    bool WriteLine(const char* text);
    // -1 when the size cannot be read (also when closed).
    INT64 GetSize() const;
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// One folder, no parents.
BOOL CreateFolder(const char* path);
// True for a file or a folder.
bool PathExists(const char* path);
BOOL RemoveFile(const char* path);
