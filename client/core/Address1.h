#pragma once
// One server of the address book: everything needed to reach and log in to
// it. A plain value: copied into connections, socket threads and the
// reachability table, so later edits of the book never reach a running link.
//
// Stored forms:
//  - the binary image (registry values "Address%d"): login, password, port,
//    host, name, id text, synoptic check text and an empty text, each in the
//    class library's archive string format (length prefix 1, 3 or 7 bytes, no
//    terminator, ANSI code page), then the speed as a little-endian u32.
//    Other programs of the installation read the same values, so the image
//    is kept byte for byte. The password field holds the digest record of
//    the password (MakePasswordDigestRecord), never the password as typed;
//    an image of an older version with the password as typed still loads.
//  - the ";" text of the branding defaults: name;login;password;host;port.
//
// Not locked: used on one thread at a time (copies cross threads).

#include "platform/base/Guid.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <string>
#include <vector>

// Appends one string in the archive format, without the Unicode marker.
void AppendArchiveString(std::vector<BYTE>& out, const std::string& text);

// Reads archive strings and words from a byte range; every read checks the
// remaining length first and fails (leaving the position) past the end.
class CArchiveReader {
public:
    CArchiveReader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}

    // Accepts every form of the format, the Unicode-marked one included
    // (converted to the ANSI code page).
    bool ReadString(std::string& out);
    bool ReadDword(DWORD& out);
    size_t GetPosition() const { return m_pos; }

private:
    bool ReadBytes(void* out, size_t count);
    bool ReadLength(DWORD& length);

    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class CAddress1 {
public:
    static constexpr const char* kDefaultPort = "9000";
    static constexpr DWORD kDefaultSpeed = 2;

    CAddress1();

    // The binary image.
    void SaveImage(std::vector<BYTE>& out) const;
    // Reads an image; false for a truncated or malformed one, which leaves
    // the record as it was. A nil or unparsable id becomes a fresh one; the
    // login option keeps its value.
    bool LoadImage(const BYTE* data, size_t size);

    // The ";" text form: name, login, password, host and port; speed 2 and
    // login option 0; id and synoptic check stay.
    void FromText(const std::string& text);

    bool SameId(const CAddress1& other) const { return m_id == other.m_id; }
    bool NameLess(const CAddress1& other) const { return m_name < other.m_name; }
    // The port text read as a decimal number (0 when it is none).
    int GetPortNumber() const;

    GUID m_id{};
    std::string m_name;
    std::string m_login;
    // As typed (in this session only) or the digest record; saved as the latter.
    std::string m_password;
    std::string m_port = kDefaultPort;
    std::string m_host;
    int m_loginOption = 0; // never stored
    DWORD m_speed = kDefaultSpeed;
    int m_synopticCheck = 0;
};

// Splits at every separator; empty fields count, an empty field after the
// last separator is dropped (the stored forms of records and groups).
std::vector<std::string> SplitFields(const std::string& text, char separator);
