/*
 * Wraps one POSIX file descriptor, with -1 meaning closed, in calls that transfer the full count
 * or report failure, and adds a few path helpers.
 */
#include "framework/FileHandle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CFileHandle::Create(const char* path)
{
    // Releases a file still open from earlier use, whose descriptor would otherwise leak.
    Close();
    m_fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return m_fd >= 0;
}

bool CFileHandle::OpenRead(const char* path)
{
    Close();
    m_fd = ::open(path, O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

bool CFileHandle::Read(void* buffer, size_t count)
{
    if (m_fd < 0)
        return false;
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file counts as failure: asking for 100 bytes of a 60-byte file returns false with
        // 60 already in the buffer.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool CFileHandle::Write(const void* buffer, size_t count)
{
    if (m_fd < 0)
        return false;
    const auto* p = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < count) {
        // A write may take only part of the data, so the loop continues from where it stopped.
        const ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool CFileHandle::WriteLine(const char* text)
{
    const bool text_ok = Write(text, std::strlen(text));
    // The line end is written even when the text failed.
    const bool end_ok = Write("\r\n", 2);
    return text_ok && end_ok;
}

INT64 CFileHandle::GetSize() const
{
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return static_cast<INT64>(st.st_size);
}

void CFileHandle::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a repeated Close harmless.
    m_fd = -1;
}

BOOL CreateFolder(const char* path)
{
    // False also when the folder already exists; parent folders are not created.
    return ::mkdir(path, 0755) == 0;
}

bool PathExists(const char* path)
{
    struct stat st {};
    return ::stat(path, &st) == 0;
}

BOOL RemoveFile(const char* path)
{
    return ::unlink(path) == 0;
}
