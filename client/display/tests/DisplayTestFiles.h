#pragma once
// A temporary folder for pattern files written by the tests, removed at the
// end of the test.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CPatternFolder {
public:
    CPatternFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zem-display-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_path = made;
    }
    ~CPatternFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CPatternFolder(const CPatternFolder&) = delete;
    CPatternFolder& operator=(const CPatternFolder&) = delete;

    std::string Write(const std::string& text, const std::string& name = "zemx_display_4x3.ini") const
    {
        const std::string file = m_path + "/" + name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::string m_path;
};
