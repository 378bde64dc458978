/*
 * Turns one server record into its stored forms and back. SaveImage builds the image from the
 * Append helpers and LoadImage takes it apart with CArchiveReader, so the two must name the fields
 * in the same order: the image holds no field names, and a swapped pair would load without an
 * error. FromText fills the record from separated text instead, by way of SplitFields.
 */
#include "client/core/Address1.h"

#include "client/core/FormatInt.h"
#include "client/net/ConnectionLink.h"
#include "framework/Md5.h"
#include "framework/Uuid.h"
#include "platform/base/CodePage.h"

#include <cstring>

namespace {

void AppendByte(std::vector<BYTE>& out, BYTE b) { out.push_back(b); }

void AppendWord(std::vector<BYTE>& out, WORD w)
{
    out.push_back(static_cast<BYTE>(w & 0xFF));
    out.push_back(static_cast<BYTE>(w >> 8));
}

// Lowest byte first, whatever the byte order of the machine: 0x01020304 is stored as 04 03 02 01,
// which ReadDword puts together again.
void AppendDword(std::vector<BYTE>& out, DWORD d)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>((d >> (8 * i)) & 0xFF));
}

} // namespace

void AppendArchiveString(std::vector<BYTE>& out, const std::string& text)
{
    const size_t length = text.size();
    // The prefix grows with the length: 254 bytes give FE, 300 give FF 2C 01. The middle form
    // stops before 0xFFFE because a length of 65534 would be written as FF FE FF, which ReadString
    // takes for the Unicode marker; that length uses the long form.
    if (length < 0xFF) {
        AppendByte(out, static_cast<BYTE>(length));
    } else if (length < 0xFFFE) {
        AppendByte(out, 0xFF);
        AppendWord(out, static_cast<WORD>(length));
    } else {
        AppendByte(out, 0xFF);
        AppendWord(out, 0xFFFF);
        AppendDword(out, static_cast<DWORD>(length));
    }
    out.insert(out.end(), text.begin(), text.end());
}

bool CArchiveReader::ReadBytes(void* out, size_t count)
{
    // m_pos never passes m_size, so the subtraction cannot wrap, whereas m_pos + count could for a
    // huge count.
    if (count > m_size - m_pos)
        return false;
    std::memcpy(out, m_data + m_pos, count);
    m_pos += count;
    return true;
}

bool CArchiveReader::ReadDword(DWORD& out)
{
    BYTE b[4];
    if (!ReadBytes(b, 4))
        return false;
    out = DWORD(b[0]) | (DWORD(b[1]) << 8) | (DWORD(b[2]) << 16) | (DWORD(b[3]) << 24);
    return true;
}

// The length prefix after an optional Unicode marker has been taken.
bool CArchiveReader::ReadLength(DWORD& length)
{
    // A failure after the first byte leaves the position moved; ReadString, the caller, puts it
    // back.
    BYTE b = 0;
    if (!ReadBytes(&b, 1))
        return false;
    if (b < 0xFF) {
        length = b;
        return true;
    }
    BYTE w[2];
    if (!ReadBytes(w, 2))
        return false;
    const WORD word = static_cast<WORD>(w[0] | (w[1] << 8));
    if (word < 0xFFFF) {
        length = word;
        return true;
    }
    return ReadDword(length);
}

bool CArchiveReader::ReadString(std::string& out)
{
    const size_t start = m_pos;
    bool wide = false;
    // The Unicode marker: 0xFF, then the word 0xFFFE, then the real prefix.
    if (m_size - m_pos >= 3 && m_data[m_pos] == 0xFF && m_data[m_pos + 1] == 0xFE && m_data[m_pos + 2] == 0xFF) {
        wide = true;
        m_pos += 3;
    }
    DWORD length = 0;
    if (!ReadLength(length)) {
        m_pos = start;
        return false;
    }
    // A wide string's length counts 16-bit units, so 5 units take 10 bytes. The size is checked
    // before any text is allocated, so a damaged length fails here instead of asking for a huge
    // buffer.
    const size_t bytes = wide ? size_t(length) * 2 : size_t(length);
    if (bytes > m_size - m_pos) {
        m_pos = start;
        return false;
    }
    if (wide) {
        std::u16string text(length, u'\0');
        for (DWORD i = 0; i < length; ++i)
            text[i] = static_cast<char16_t>(m_data[m_pos + 2 * i] | (m_data[m_pos + 2 * i + 1] << 8));
        out = WideToAnsi(text);
    } else {
        out.assign(reinterpret_cast<const char*>(m_data + m_pos), bytes);
    }
    m_pos += bytes;
    return true;
}

std::vector<std::string> SplitFields(const std::string& text, char separator)
{
    // With ';' as separator, "a;;b;" gives "a", "" and "b", and an empty text gives no fields at
    // all.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            if (start < text.size())
                fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return fields;
}

CAddress1::CAddress1() { UuidSetNil(&m_id); }

int CAddress1::GetPortNumber() const { return ServerPortNumber(m_port); }

void CAddress1::SaveImage(std::vector<BYTE>& out) const
{
    out.clear();
    AppendArchiveString(out, m_login);
    // Never the password as typed: the digest is all the login needs.
    AppendArchiveString(out, MakePasswordDigestRecord(m_password));
    AppendArchiveString(out, m_port);
    AppendArchiveString(out, m_host);
    AppendArchiveString(out, m_name);
    AppendArchiveString(out, UuidToText(m_id));
    AppendArchiveString(out, FormatInt(m_synopticCheck));
    // Keeps the place of the text that LoadImage reads into unused; without it the speed would be
    // read from the wrong offset.
    AppendArchiveString(out, std::string());
    AppendDword(out, m_speed);
}

bool CAddress1::LoadImage(const BYTE* data, size_t size)
{
    // Reading goes into a copy, so a failure halfway changes nothing here, and the login option,
    // which the image lacks, carries over.
    CAddress1 read(*this);
    CArchiveReader reader(data, size);
    std::string idText, checkText, unused;
    const bool ok = reader.ReadString(read.m_login) && reader.ReadString(read.m_password) &&
                    reader.ReadString(read.m_port) && reader.ReadString(read.m_host) &&
                    reader.ReadString(read.m_name) && reader.ReadString(idText) && reader.ReadString(checkText) &&
                    reader.ReadString(unused) && reader.ReadDword(read.m_speed);
    if (!ok)
        return false;
    UuidFromText(&read.m_id, idText.c_str());
    if (UuidIsNilValue(&read.m_id))
        UuidNew(&read.m_id);
    read.m_synopticCheck = ParseIntText(checkText);
    *this = std::move(read);
    return true;
}

void CAddress1::FromText(const std::string& text)
{
    std::vector<std::string> fields = SplitFields(text, ';');
    // Pads a short text with empty fields and drops extra ones, so the indexes below are valid.
    // "Gate;admin" sets name and login and leaves password, host and port empty.
    fields.resize(5);
    m_name = fields[0];
    m_login = fields[1];
    m_password = fields[2];
    m_host = fields[3];
    m_port = fields[4];
    m_speed = kDefaultSpeed;
    m_loginOption = 0;
}
