// Pattern files come from the installation: any text must load without a
// fault, give at most as many areas as lattice units, keep every area inside
// its lattice, and lay out inside the window.
#include "client/display/CellMap.h"
#include "client/display/DisplayPattern.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The text as a file that needs no disk: a memory file named by its
// descriptor's path.
class CMemoryFile {
public:
    CMemoryFile() : m_fd(memfd_create("zemx_display", 0)) {}
    ~CMemoryFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Set(const uint8_t* data, size_t size)
    {
        if (m_fd < 0 || ftruncate(m_fd, 0) != 0 || lseek(m_fd, 0, SEEK_SET) != 0)
            return false;
        return size == 0 || write(m_fd, data, size) == static_cast<ssize_t>(size);
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CMemoryFile file;
    if (!file.Set(data, size))
        return 0;
    CDisplayPatternSet set;
    set.Load(file.Path());
    const RECT window{0, 0, 1280, 720};
    for (int i = 0; i < set.GetCount(); ++i) {
        CDisplayPattern* pattern = set.GetPattern(i);
        POINT lattice{};
        pattern->GetLattice(&lattice);
        if (lattice.x < 0 || lattice.y < 0)
            abort();
        if (static_cast<int64_t>(pattern->GetAreaCount()) > static_cast<int64_t>(lattice.x) * lattice.y)
            abort();
        for (const RECT& area : pattern->GetAreas()) {
            if (area.left < 0 || area.top < 0 || area.right > lattice.x || area.bottom > lattice.y ||
                area.right <= area.left || area.bottom <= area.top)
                abort();
        }
        CCellMap map(1);
        map.Layout(pattern, &window);
        for (const RECT& cell : map.GetCellRects()) {
            if (cell.left < 0 || cell.top < 0 || cell.right > window.right || cell.bottom > window.bottom)
                abort();
        }
        pattern->AcceptsCameraCount(4);
        pattern->HasWideArea();
    }
    for (const char* piece : {"(", ";", "PATTERN_"}) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        ParsePatternRect(text + piece);
        ScanPatternSectionName(piece + text);
    }
    return 0;
}
