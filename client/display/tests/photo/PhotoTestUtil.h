#pragma once
// A temporary photo folder and test pictures for the photo store tests.

#include "client/media/DibSurface.h"
#include "client/media/PlanarPicture.h"
#include "platform/base/Bitmap.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/fsuid.h>
#include <unistd.h>
#include <utility>
#include <vector>

class CPhotoFolder {
public:
    CPhotoFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zem-photos-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data()))
            m_path = made;
    }
    ~CPhotoFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CPhotoFolder(const CPhotoFolder&) = delete;
    CPhotoFolder& operator=(const CPhotoFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Touch(const std::string& name, const std::string& bytes = std::string()) const
    {
        const std::string file = m_path + "/" + name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // Every entry of the folder tree below the temporary folder, relative.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_path))
            out.push_back(std::filesystem::relative(e.path(), m_path).string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string m_path;
};

// A user account that has never run the program: HOME is a new, empty
// folder (no pictures folder, no user-dirs.dirs) and neither the XDG
// variables nor ZEM_PHOTO_DIR name a folder. The variables come back as they
// were at the end.
class CFreshAccount {
public:
    CFreshAccount() : m_home(m_folder.Path() + "/home")
    {
        std::filesystem::create_directory(m_home);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR", "ZEM_PHOTO_DIR"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        setenv("HOME", m_home.c_str(), 1);
    }
    ~CFreshAccount()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    CFreshAccount(const CFreshAccount&) = delete;
    CFreshAccount& operator=(const CFreshAccount&) = delete;

    const std::string& Home() const { return m_home; }
    // The account's ~/.config/user-dirs.dirs with that one line.
    void WriteUserDirs(const std::string& line) const
    {
        std::filesystem::create_directories(m_home + "/.config");
        std::ofstream(m_home + "/.config/user-dirs.dirs") << "# written by the test\n" << line << "\n";
    }

private:
    CPhotoFolder m_folder;
    std::string m_home;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Permission bits apply to this thread's file accesses while it lives, also
// when the tests run as root: root's file system identity becomes "nobody"
// (which drops the override of the permission bits) and comes back at the
// end. Folders a test makes unwritable must stay searchable for others.
class CPermissionsApply {
public:
    CPermissionsApply()
    {
        if (::geteuid() == 0) {
            ::setfsuid(kNobody);
            m_switched = static_cast<uid_t>(::setfsuid(kNobody)) == kNobody;
        }
    }
    ~CPermissionsApply()
    {
        if (m_switched)
            ::setfsuid(0);
    }
    CPermissionsApply(const CPermissionsApply&) = delete;
    CPermissionsApply& operator=(const CPermissionsApply&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool m_switched = false;
};

// A 24-bit bottom-up picture: colour bands that a JPEG round trip keeps
// recognisable (blue rises to the right, green downwards, red constant).
struct TestPicture {
    BITMAPINFOHEADER header{};
    std::vector<BYTE> bits;

    TestPicture(int width, int height, BYTE red = 200)
    {
        MakeDibHeader24(&header, width, height);
        bits.assign(header.biSizeImage, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                BYTE* p = DibPixelAddress(&header, bits.data(), x, y);
                p[0] = static_cast<BYTE>(x * 255 / std::max(1, width - 1));
                p[1] = static_cast<BYTE>(y * 255 / std::max(1, height - 1));
                p[2] = red;
            }
    }
};

// The pixel (B, G, R) at column x, row y from the top of a 24-bit picture.
inline std::array<int, 3> PixelAt(const BITMAPINFOHEADER& header, const std::vector<BYTE>& bits, int x, int y)
{
    const BYTE* p = DibPixelAddress(&header, const_cast<BYTE*>(bits.data()), x, y);
    return {p[0], p[1], p[2]};
}

// Largest channel difference over the common area of two pictures.
inline int MaxDifference(const BITMAPINFOHEADER& ha, const std::vector<BYTE>& a, const BITMAPINFOHEADER& hb,
                         const std::vector<BYTE>& b, int width, int height)
{
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto pa = PixelAt(ha, a, x, y);
            const auto pb = PixelAt(hb, b, x, y);
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(pa[c] - pb[c]));
        }
    return worst;
}
