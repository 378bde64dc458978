#pragma once
// Whole-section access to ini files (CIniFile) and the string map that holds
// a section or a ";"-separated list of key=value pairs (CIniSection).
//
// The file is read through the platform's ini functions on every call;
// nothing is cached and nothing is ever written back. Keys are compared
// exactly, case included. Objects of both classes belong to one thread at a
// time.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CIniSection {
public:
    CIniSection() = default;

    // The decimal value of the key's text (leading blanks, an optional sign,
    // digits up to the first other character; no digits give 0), or the
    // default when the key is absent.
    int GetInt(const std::string& key, int defaultValue) const;
    // The key's text with white space trimmed at both ends, or the default
    // (as it is) when the key is absent.
    void GetString(std::string& out, const std::string& key, std::string_view defaultValue) const;
    // Stores every key=value piece of a ";"-separated text. Pieces without a
    // "=", or with an empty or overlong (more than 255 characters) key or
    // value, are skipped. Existing keys are overwritten, others stay.
    void Parse(std::string_view text);
    void Clear() { m_map.clear(); }

    // Map access (the section reader, the command-line holder).
    void SetAt(const std::string& key, std::string value) { m_map[key] = std::move(value); }
    bool Lookup(const std::string& key, std::string& value) const;
    bool Has(const std::string& key) const { return m_map.count(key) != 0; }
    bool RemoveKey(const std::string& key) { return m_map.erase(key) != 0; }
    size_t GetCount() const { return m_map.size(); }
    bool IsEmpty() const { return m_map.empty(); }
    // Visits every entry; the order is not meaningful.
    void ForEach(const std::function<void(const std::string& key, const std::string& value)>& fn) const;

private:
    std::unordered_map<std::string, std::string> m_map;
};

class CIniFile {
public:
    explicit CIniFile(std::string path) : m_path(std::move(path)) {}

    const std::string& GetPath() const { return m_path; }

    // The key's text, at most 1,023 characters, or the default.
    void GetString(std::string& out, const std::string& section, const std::string& key,
                   const std::string& defaultValue) const;
    // The key's integer through the system's reader: the default when the key
    // is missing, 0 when its text does not start with a number.
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    // Empties the map, then stores every key=value line of the section (the
    // key is the text before the first "=", the value everything after it;
    // each 1 to 1,023 characters, else the line is skipped; a later line wins).
    // True when the section had any content.
    bool ReadSection(const std::string& section, CIniSection& map) const;
    // Empties the list, then appends every section name in file order.
    void ReadSectionNames(std::vector<std::string>& names) const;

private:
    // The size of the buffer a whole-section read gets: the file's size, at
    // most 1 MiB; 1,000 bytes when the size cannot be read.
    size_t SectionBufferSize() const;

    std::string m_path;
};
