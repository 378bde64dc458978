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
#include <string>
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
