#pragma once
// For tests that make sure a secret reached no file: which files below a
// folder hold a byte string, and the UTF-16LE form in which the registry and
// wide text keep a narrow one.
//
// Header only.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zem::testing {

// Each character widened to a UTF-16LE code unit (ASCII and Latin-1 text).
inline std::string Utf16Le(const std::string& narrow)
{
    std::string out;
    for (char c : narrow) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// The regular files below folder (recursively) whose bytes hold `bytes`.
inline std::vector<std::string> FilesHolding(const std::string& folder, const std::string& bytes)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content.find(bytes) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// The files holding the text in its narrow or its UTF-16LE form.
inline std::vector<std::string> FilesHoldingText(const std::string& folder, const std::string& text)
{
    std::vector<std::string> found = FilesHolding(folder, text);
    for (std::string& path : FilesHolding(folder, Utf16Le(text)))
        found.push_back(std::move(path));
    return found;
}

} // namespace zem::testing
