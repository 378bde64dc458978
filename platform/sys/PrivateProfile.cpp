#include "platform/sys/PrivateProfile.h"

#include "platform/base/CaseFold.h"
#include "platform/base/CodePage.h"
#include "platform/base/NoDestructor.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zem::sys {

namespace {

// White space as the profile reader sees it; Ctrl-Z ends old DOS files.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1A; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Names as lookups compare them: upper-cased, as EqualNoCase does.
std::u16string FoldedName(std::string_view name)
{
    return UpperCase(AnsiToWide(name));
}

// A parsed file with the first section of each name indexed, and in every
// section the first key of each name, so a read is a lookup instead of a
// walk over the file. A section's keys are indexed at the first lookup in
// it: most sections of a large file are never asked for.
class ParsedProfile {
public:
    explicit ParsedProfile(std::string_view text)
        : m_sections(ParseProfile(text)), m_keyIndexes(std::make_unique<KeyIndex[]>(m_sections.size()))
    {
        for (size_t i = 0; i < m_sections.size(); ++i)
            // The lines before the first section belong to no name.
            if (!m_sections[i].name.empty())
                m_sectionIndex.try_emplace(FoldedName(m_sections[i].name), i);
    }

    const std::vector<ProfileSection>& Sections() const { return m_sections; }

    // The first section of that (trimmed, non-empty) name, or null.
    const ProfileSection* FindSection(std::string_view name) const
    {
        const auto it = m_sectionIndex.find(FoldedName(name));
        return it == m_sectionIndex.end() ? nullptr : &m_sections[it->second];
    }

    // The first entry of that (trimmed, non-empty) key in one of this
    // file's sections, comments left out, or null.
    const ProfileEntry* FindKey(const ProfileSection& section, std::string_view key) const
    {
        const size_t at = static_cast<size_t>(&section - m_sections.data());
        KeyIndex& index = m_keyIndexes[at];
        std::call_once(index.built, [&] {
            for (size_t k = 0; k < section.entries.size(); ++k) {
                const std::string& name = section.entries[k].name;
                if (!name.empty() && name[0] != ';')
                    index.keys.try_emplace(FoldedName(name), k);
            }
        });
        const auto it = index.keys.find(FoldedName(key));
        return it == index.keys.end() ? nullptr : &section.entries[it->second];
    }

private:
    struct KeyIndex {
        std::once_flag built;
        std::unordered_map<std::u16string, size_t> keys; // written once, under built
    };

    const std::vector<ProfileSection> m_sections;
    std::unordered_map<std::u16string, size_t> m_sectionIndex;
    std::unique_ptr<KeyIndex[]> m_keyIndexes; // one per section
};

std::shared_ptr<const ParsedProfile> BuildProfile(std::string_view text)
{
    return std::make_shared<const ParsedProfile>(text);
}

// What tells one version of a file from the next without reading it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool operator==(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified &&
           a.changed == b.changed;
}

FileIdentity IdentityOf(const struct stat& st)
{
    return FileIdentity{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

int64_t Now()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

// File times come from a clock that lags the real one by up to a tick and,
// on some file systems, are rounded down to one or two seconds: a write
// that follows a read closely can leave size and times as they were. A
// version whose times are older than this before the read began cannot be
// followed by such a write, so the times alone may vouch for it.
constexpr int64_t kSettleNanoseconds = 3'000'000'000;

bool IsSettled(const FileIdentity& id, int64_t readStarted)
{
    return std::max(Nanoseconds(id.modified), Nanoseconds(id.changed)) + kSettleNanoseconds < readStarted;
}

// One read of a whole file: its bytes and whether it stayed the same version
// while it was read.
struct FileRead {
    std::string text;
    FileIdentity identity;
    bool steady = false;
};

std::optional<FileRead> ReadWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    FileRead read;
    struct stat before{};
    struct stat after{};
    const bool statted = ::fstat(fd, &before) == 0;
    if (statted && S_ISREG(before.st_mode) && before.st_size > 0)
        read.text.reserve(static_cast<size_t>(before.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // an error ends the text where it stands, as a short read does
        read.text.append(chunk, static_cast<size_t>(n));
    }
    read.steady = statted && ::fstat(fd, &after) == 0 && IdentityOf(before) == IdentityOf(after);
    read.identity = IdentityOf(after);
    ::close(fd);
    return read;
}

std::atomic<uint64_t> g_parses{0};

// The parsed files, by the path they were asked for. A read stats the file
// and, while it is the version that was parsed, answers from the parse; a
// file still within the settling time is read again and compared, not
// parsed again. The lock guards the table only: files are read and parsed
// outside it, so a long parse holds up no reader of another file.
class ProfileCache {
public:
    static constexpr size_t kMaxFiles = 16;

    std::shared_ptr<const ParsedProfile> Get(const std::string& path)
    {
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0) {
            Forget(path);
            return nullptr;
        }
        std::shared_ptr<const ParsedProfile> cachedParse;
        std::shared_ptr<const std::string> cachedText;
        {
            std::lock_guard lock(m_lock);
            const auto it = m_files.find(path);
            if (it != m_files.end() && it->second.identity == IdentityOf(st)) {
                it->second.lastUse = ++m_useClock;
                if (!it->second.text)
                    return it->second.parsed;
                cachedParse = it->second.parsed;
                cachedText = it->second.text;
            }
        }
        const int64_t started = Now();
        std::optional<FileRead> read = ReadWholeFile(path);
        if (!read) {
            Forget(path);
            return nullptr;
        }
        std::shared_ptr<const ParsedProfile> parsed;
        if (cachedText && *cachedText == read->text) {
            parsed = cachedParse;
        } else {
            parsed = BuildProfile(read->text);
            g_parses.fetch_add(1, std::memory_order_relaxed);
        }
        if (!read->steady) {
            // Written while it was read: what was read is answered once, and
            // the next read starts again.
            Forget(path);
            return parsed;
        }
        Entry entry;
        entry.identity = read->identity;
        entry.parsed = parsed;
        if (!IsSettled(read->identity, started))
            entry.text = std::make_shared<const std::string>(std::move(read->text));
        Store(path, std::move(entry));
        return parsed;
    }

    void Forget(const std::string& path)
    {
        std::lock_guard lock(m_lock);
        m_files.erase(path);
    }

private:
    struct Entry {
        FileIdentity identity;
        std::shared_ptr<const ParsedProfile> parsed;
        // Kept while the version is not settled, to tell a same-size
        // rewrite from the version parsed.
        std::shared_ptr<const std::string> text;
        uint64_t lastUse = 0;
    };

    void Store(const std::string& path, Entry entry)
    {
        std::lock_guard lock(m_lock);
        entry.lastUse = ++m_useClock;
        if (m_files.size() >= kMaxFiles && m_files.find(path) == m_files.end()) {
            const auto oldest = std::min_element(m_files.begin(), m_files.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
            m_files.erase(oldest);
        }
        m_files[path] = std::move(entry);
    }

    std::mutex m_lock;
    // Guarded by m_lock:
    std::unordered_map<std::string, Entry> m_files;
    uint64_t m_useClock = 0;
};

ProfileCache& Cache()
{
    static NoDestructor<ProfileCache> cache;
    return *cache;
}

std::shared_ptr<const ParsedProfile> LoadFile(const char* fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    return Cache().Get(fileName);
}

const ProfileSection* FindSection(const ParsedProfile& file, std::string_view name)
{
    name = Trim(name);
    return name.empty() ? nullptr : file.FindSection(name);
}

const ProfileEntry* FindKey(const ParsedProfile& file, const ProfileSection& section, std::string_view key)
{
    key = Trim(key);
    return key.empty() ? nullptr : file.FindKey(section, key);
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::string DefaultOf(const char* defaultText)
{
    std::string d = defaultText ? defaultText : "";
    while (!d.empty() && d.back() == ' ')
        d.pop_back();
    return d;
}

// One string into a caller's buffer: cut to size - 1, always zero-ended.
DWORD CopyString(std::string_view s, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    const size_t n = std::min<size_t>(s.size(), size - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// A list of zero-ended strings and a final zero. When it does not fit, the
// last string is cut and followed by two zeros and the result is size - 2.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    size_t total = 1;
    for (const auto& s : items)
        total += s.size() + 1;
    if (items.empty()) {
        buffer[0] = '\0';
        if (size > 1)
            buffer[1] = '\0';
        return 0;
    }
    if (total <= size) {
        char* p = buffer;
        for (const auto& s : items) {
            std::memcpy(p, s.data(), s.size());
            p += s.size();
            *p++ = '\0';
        }
        *p = '\0';
        return static_cast<DWORD>(total - 1);
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    const size_t room = size - 2;
    size_t used = 0;
    for (const auto& s : items) {
        for (char c : s) {
            if (used == room)
                break;
            buffer[used++] = c;
        }
        if (used == room)
            break;
        buffer[used++] = '\0';
    }
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

// ULONG arithmetic that wraps, as the system's conversion does.
UINT ParseProfileInt(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    unsigned base = 10;
    if (i + 1 < s.size() && s[i] == '0') {
        const char p = s[i + 1];
        base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 10;
        if (base != 10)
            i += 2;
    }
    UINT value = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            break;
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

} // namespace

std::vector<ProfileSection> ParseProfile(std::string_view text)
{
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0)
        text.remove_prefix(3);
    std::vector<ProfileSection> sections(1);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty())
            continue;
        if (line.front() == '[') {
            // A header as the system reads it: the name runs to the first
            // "]" or, without one, to the end of the line, and loses the
            // blanks around it; whatever follows the "]" is ignored.
            std::string_view name = line.substr(1);
            name = name.substr(0, name.find(']'));
            sections.push_back(ProfileSection{std::string(Trim(name)), {}});
            continue;
        }
        ProfileEntry entry;
        const size_t eq = line.front() == ';' ? std::string_view::npos : line.find('=');
        if (eq == std::string_view::npos) {
            entry.name = std::string(line);
        } else {
            entry.name = std::string(Trim(line.substr(0, eq)));
            entry.value = std::string(Trim(line.substr(eq + 1)));
        }
        sections.back().entries.push_back(std::move(entry));
    }
    return sections;
}

void ForgetCachedProfile(const std::string& path)
{
    Cache().Forget(path);
}

uint64_t GetProfileParseCount()
{
    return g_parses.load(std::memory_order_relaxed);
}

} // namespace zem::sys

using namespace zem::sys;

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText, char* buffer,
                               DWORD size, const char* fileName)
{
    const std::string fallback = DefaultOf(defaultText);
    const auto file = LoadFile(fileName);
    if (!file)
        return CopyString(fallback, buffer, size);
    if (!section) {
        std::vector<std::string> names;
        for (const auto& s : file->Sections())
            if (!s.name.empty())
                names.push_back(s.name);
        return CopyList(names, buffer, size);
    }
    const ProfileSection* found = FindSection(*file, section);
    if (key) {
        const ProfileEntry* entry = found && *key ? FindKey(*file, *found, key) : nullptr;
        if (entry && entry->value)
            return CopyString(Unquote(*entry->value), buffer, size);
        return CopyString(Unquote(fallback), buffer, size);
    }
    std::vector<std::string> keys;
    if (found)
        for (const auto& e : found->entries)
            if (e.value && !e.name.empty())
                keys.push_back(e.name);
    if (keys.empty())
        return CopyString(fallback, buffer, size);
    return CopyList(keys, buffer, size);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    char text[256];
    if (GetPrivateProfileStringA(section, key, "", text, sizeof(text), fileName) == 0)
        return static_cast<UINT>(defaultValue);
    return ParseProfileInt(text);
}

DWORD GetPrivateProfileSectionA(const char* section, char* buffer, DWORD size, const char* fileName)
{
    const auto file = LoadFile(fileName);
    const ProfileSection* found = file && section ? FindSection(*file, section) : nullptr;
    std::vector<std::string> lines;
    if (found)
        for (const auto& e : found->entries) {
            if (e.name.empty() && !e.value)
                continue;
            if (!e.name.empty() && e.name[0] == ';')
                continue;
            lines.push_back(e.value ? e.name + "=" + *e.value : e.name);
        }
    return CopyList(lines, buffer, size);
}

DWORD GetPrivateProfileSectionNamesA(char* buffer, DWORD size, const char* fileName)
{
    if (!LoadFile(fileName))
        return CopyList({}, buffer, size);
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}
