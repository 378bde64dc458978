/*
 * Keeps typed passwords in a scrambled file that is read whole and rewritten whole. Saving the
 * book loads the present entries, builds the wanted map and stores it only if it differs; a lookup
 * loads the file afresh and checks the kept password against the record's digest. Both public
 * operations hold g_lock across their file work, since Load and Store take no lock themselves.
 */
#include "client/core/ServerLoginKeys.h"

#include "framework/Md5.h"
#include "framework/Uuid.h"
#include "platform/reg/Registry.h"
#include "platform/sys/SafeFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <sys/random.h>
#include <sys/stat.h>

namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 8;

std::mutex g_lock;

std::string Folder() { return RegCurrentUserFolder() + "/logins"; }
std::string KeyPath() { return Folder() + "/servers.key"; }

std::string RandomBytes(size_t n)
{
    std::string out(n, '\0');
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked, so the loop continues from where it stopped.
    // An error yields an empty string, which callers treat as failure.
    while (got < n) {
        const ssize_t r = getrandom(out.data() + got, n - got, 0);
        if (r <= 0)
            return {};
        got += static_cast<size_t>(r);
    }
    return out;
}

std::string ReadWhole(const std::string& path)
{
    // A file that cannot be opened reads as an empty string; for the key this fails the size test
    // in Load and Store.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: a negative char would shift to a negative index into digits. Byte
    // 0xAF gives "af".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Accepts only what Hex writes: an even number of lowercase digits. "4f" gives 4 << 4 | 15, the
// byte 0x4f. On failure out may hold the bytes decoded so far.
bool Unhex(const std::string& hex, std::string& out)
{
    if (hex.size() % 2)
        return false;
    auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi << 4 | lo);
    }
    return true;
}

// XOR with MD5(key | nonce | block number) blocks: its own inverse.
std::string Scramble(const std::string& key, const std::string& nonce, std::string text)
{
    // A 40-byte text uses blocks 0, 1 and 2, the last for 8 bytes only. The block number is hashed
    // as it lies in memory, so its width and byte order are part of the file format.
    for (size_t i = 0; i < text.size(); i += 16) {
        const DWORD block = static_cast<DWORD>(i / 16);
        CMd5 md5;
        md5.Update(key.data(), key.size());
        md5.Update(nonce.data(), nonce.size());
        md5.Update(&block, sizeof(block));
        BYTE stream[16];
        md5.Final(stream);
        for (size_t j = i; j < std::min(text.size(), i + 16); ++j)
            text[j] = static_cast<char>(text[j] ^ stream[j - i]);
    }
    return text;
}

using Passwords = std::map<std::string, std::string>; // id text -> password

// Must hold g_lock. Entries that cannot be read back (no key) are dropped.
Passwords Load()
{
    Passwords out;
    const std::string path = ServerLoginKeysPath();
    if (!std::filesystem::exists(path))
        return out;
    const std::string key = ReadWhole(KeyPath());
    std::istringstream lines(ReadWhole(path));
    std::string line;
    while (std::getline(lines, line)) {
        // With no first tab, the second search starts at npos and also finds nothing, so the test
        // below rejects the line before any substr uses a or b.
        const size_t a = line.find('\t'), b = line.find('\t', a == std::string::npos ? a : a + 1);
        std::string nonce, scrambled;
        GUID id{};
        if (a == std::string::npos || b == std::string::npos || !ParseGuidText(line.substr(0, a), id) ||
            !Unhex(line.substr(a + 1, b - a - 1), nonce) || nonce.size() != kNonceSize ||
            !Unhex(line.substr(b + 1), scrambled)) {
            // One malformed line gives up the whole file, including entries already decoded from
            // earlier lines.
            MoveDamagedFileAside(path);
            return {};
        }
        // Tested after the line is parsed, so damage is still noticed when the key is absent.
        if (key.size() == kKeySize)
            out[UuidToText(id)] = Scramble(key, nonce, scrambled);
    }
    return out;
}

// Must hold g_lock.
bool Store(const Passwords& passwords)
{
    std::error_code ec;
    std::filesystem::create_directories(Folder(), ec);
    // Applied on each store, so a folder that already existed with wider rights is narrowed too.
    chmod(Folder().c_str(), 0700);
    std::string key = ReadWhole(KeyPath());
    // A usable key is reused; a new one is written before the entries, so that no entry is stored
    // under a key that was not saved.
    if (key.size() != kKeySize) {
        key = RandomBytes(kKeySize);
        if (key.empty() || !WriteFileReplacing(KeyPath(), key, 0600))
            return false;
    }
    std::string text;
    for (const auto& [id, password] : passwords) {
        // A fresh nonce for each entry at each store gives equal passwords different scrambled
        // text. A failure here returns before the entries file is touched.
        const std::string nonce = RandomBytes(kNonceSize);
        if (nonce.empty())
            return false;
        text += id + "\t" + Hex(nonce) + "\t" + Hex(Scramble(key, nonce, password)) + "\n";
    }
    return WriteFileReplacing(ServerLoginKeysPath(), text, 0600);
}

bool HoldsTyped(const std::string& password) { return !password.empty() && !IsPasswordDigestRecord(password); }

} // namespace

std::string ServerLoginKeysPath() { return Folder() + "/servers"; }

void KeepServerLoginPasswords(const std::vector<CAddress1>& book, bool prune)
{
    const bool any = std::any_of(book.begin(), book.end(), [](const CAddress1& r) { return HoldsTyped(r.m_password); });
    std::lock_guard lock(g_lock);
    // With nothing typed and no file there is nothing to add or remove, and no folder or key gets
    // created.
    if (!any && !std::filesystem::exists(ServerLoginKeysPath()))
        return;
    const Passwords before = Load();
    // Pruning starts empty, so whatever the loop does not put back is gone. With B and C kept and
    // a book of A (typed) and B (digest), pruning leaves A and B; without it C stays as well.
    Passwords after = prune ? Passwords{} : before;
    for (const CAddress1& record : book) {
        const std::string id = UuidToText(record.m_id);
        if (HoldsTyped(record.m_password))
            after[id] = record.m_password;
        else if (record.m_password.empty())
            after.erase(id);
        else if (prune && before.count(id))
            after[id] = before.at(id);
    }
    // An unchanged map skips the rewrite.
    if (after != before)
        Store(after);
}

std::string ServerLoginPassword(const CAddress1& record)
{
    // Only a digest needs the file; other contents are returned as they are.
    if (!IsPasswordDigestRecord(record.m_password))
        return record.m_password;
    std::lock_guard lock(g_lock);
    const Passwords kept = Load();
    const auto it = kept.find(UuidToText(record.m_id));
    // A password kept for an entry whose password was since changed elsewhere
    // (another program, another copy of the book) is not the server's.
    if (it == kept.end() || MakePasswordDigestRecord(it->second) != record.m_password)
        return record.m_password;
    return it->second;
}
