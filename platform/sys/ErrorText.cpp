/*
 * Turns an error number into its English text through a fixed table. Find looks the number up,
 * SystemErrorText adds the line ending, and both FormatMessage forms build on that, so they agree
 * on which numbers have a text. The two forms then differ only in the character type; each either
 * fills the caller's buffer or hands out a block from malloc, which LocalFree gives back. The
 * table is constant and nothing else is shared between calls.
 */
#include "platform/sys/ErrorText.h"

#include "platform/base/CodePage.h"
#include "platform/base/Errors.h"

#include <cstdlib>
#include <cstring>

namespace {

// One row of the table. The text is stored without "\r\n", which SystemErrorText adds, so a new
// row must not bring its own line ending.
struct Text {
    DWORD number;
    const char* text;
};

// The system message table's English texts.
constexpr Text kTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {18, "There are no more files."},
    {22, "The device does not recognize the command."},
    {24, "The program issued a command but the command length is incorrect."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {288, "Attempt to release mutex not owned by caller."},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {487, "Attempt to access invalid address."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {997, "Overlapped I/O operation is in progress."},
    {998, "Invalid access to memory location."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1016, "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or "
           "write out, or flush, one of the files that contain the system's image of the registry."},
    {1017, "The system has attempted to load or restore a file into the registry, but the specified file is not in "
           "a registry file format."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1056, "An instance of the service is already running."},
    {1168, "Element not found."},
    {1223, "The operation was canceled by the user."},
    {1225, "The remote computer refused the network connection."},
    {1238, "A connection to the server could not be made because the limit on the number of concurrent connections "
           "for this account has been reached."},
    {1239, "Attempting to log in during an unauthorized time of day for this account."},
    {1314, "A required privilege is not held by the client."},
    {1400, "Invalid window handle."},
    {1409, "Hot key is already registered."},
    {1419, "Hot key is not registered."},
    {1459, "This operation requires an interactive window station."},
    {1460, "This operation returned because the timeout period expired."},
    {1931, "The context has expired and can no longer be used."},
    {10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {10009, "The file handle supplied is not valid."},
    {10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {10014, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {10022, "An invalid argument was supplied."},
    {10024, "Too many open sockets."},
    {10035, "A non-blocking socket operation could not be completed immediately."},
    {10036, "A blocking operation is currently executing."},
    {10037, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {10038, "An operation was attempted on something that is not a socket."},
    {10040, "A message sent on a datagram socket was larger than the internal message buffer or some other network "
            "limit, or the buffer used to receive a datagram into was smaller than the datagram itself."},
    {10048, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {10049, "The requested address is not valid in its context."},
    {10050, "A socket operation encountered a dead network."},
    {10051, "A socket operation was attempted to an unreachable network."},
    {10052, "The connection has been broken due to keep-alive activity detecting a failure while the operation was "
            "in progress."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10055, "An operation on a socket could not be performed because the system lacked sufficient buffer space or "
            "because a queue was full."},
    {10056, "A connect request was made on an already connected socket."},
    {10057, "A request to send or receive data was disallowed because the socket is not connected and (when sending "
            "on a datagram socket using a sendto call) no address was supplied."},
    {10058, "A request to send or receive data was disallowed because the socket had already been shut down in that "
            "direction with a previous shutdown call."},
    {10060, "A connection attempt failed because the connected party did not properly respond after a period of time, "
            "or established connection failed because connected host has failed to respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {10064, "A socket operation failed because the destination host was down."},
    {10065, "A socket operation was attempted to an unreachable host."},
    {11001, "No such host is known."},
    {11002, "This is usually a temporary error during hostname resolution and means that the local server did not "
            "receive a response from an authoritative server."},
    {11004, "The requested name is valid, but no data of the requested type was found."},
};

// Gives the table's own string, or null when the number has no row. The caller does not own the
// result; it stays valid for the whole run because it is a string literal.
const char* Find(DWORD number)
{
    // HRESULTs of Win32 errors carry the same text.
    if ((number & 0xFFFF0000u) == 0x80070000u)
        number &= 0xFFFFu;
    // A linear search, so rows work in whatever order they stand. If a number were entered twice,
    // the first row would win. By this point 0x80070005 has been reduced to 5 and finds "Access is
    // denied."; an HRESULT with another upper half is looked up unchanged.
    for (const auto& t : kTexts)
        if (t.number == number)
            return t.text;
    return nullptr;
}

} // namespace

// An empty result means that the number has no text. It cannot be confused with a real one, since
// a text that is found has at least its "\r\n". Number 0 has a row too, so success yields a text
// and not the empty string.
std::string SystemErrorText(DWORD error)
{
    const char* t = Find(error);
    return t ? std::string(t) + "\r\n" : std::string();
}

// The unnamed parameters (source, language and arguments) are not used: the text is English
// whatever language is asked for, and "%1" stays in it even without FORMAT_MESSAGE_IGNORE_INSERTS.
DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, char* buffer, DWORD size, va_list*)
{
    // The buffer is needed in both modes: with FORMAT_MESSAGE_ALLOCATE_BUFFER it is the address of
    // the caller's pointer, which receives the block.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string text = SystemErrorText(messageId);
    if (text.empty()) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // In this mode size is not looked at; the block is made exactly as large as the text and its
    // zero.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // The block must come from malloc, because LocalFree passes it to free. From here to the
        // store into the caller's pointer there is one way to fail, and it leaves that pointer
        // unchanged.
        auto* block = static_cast<char*>(std::malloc(text.size() + 1));
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(block, text.c_str(), text.size() + 1);
        *reinterpret_cast<char**>(buffer) = block;
        return static_cast<DWORD>(text.size());
    }
    // The zero must fit as well. For error 5 the text is 17 characters plus "\r\n", so 19 are
    // returned on success and size must be at least 20. A buffer that is too small is left
    // untouched; the text is not cut.
    if (text.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// Follows the same steps and sets the same errors as FormatMessageA, so a change to one form
// belongs in the other too. The text is widened before it is measured, which makes the lengths
// below counts of WCHARs.
DWORD FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD, WCHAR* buffer, DWORD size, va_list*)
{
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string text = AnsiToWide(SystemErrorText(messageId));
    if (text.empty()) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // Sizes in bytes and in characters must be kept apart here: malloc and memcpy take bytes,
    // while size and the return value are in characters. Error 5 has 19 characters, so 40 bytes
    // are copied with the zero and 19 is returned.
    const size_t bytes = (text.size() + 1) * sizeof(WCHAR);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // Also taken from malloc, so that one LocalFree serves the blocks of both forms.
        auto* block = static_cast<WCHAR*>(std::malloc(bytes));
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(block, text.c_str(), bytes);
        *reinterpret_cast<WCHAR**>(buffer) = block;
        return static_cast<DWORD>(text.size());
    }
    // Compared in characters, not with the byte count above, which would turn away buffers that
    // are large enough.
    if (text.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), bytes);
    return static_cast<DWORD>(text.size());
}

// For blocks that came from malloc, as those of FormatMessageA and FormatMessageW do. Null is
// accepted, since free ignores it. The null result is how the Win32 call reports success.
HANDLE LocalFree(HANDLE memory)
{
    std::free(memory);
    return nullptr;
}
