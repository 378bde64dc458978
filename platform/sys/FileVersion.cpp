/*
 * Loads a 64-bit little-endian ELF file into memory and finds its version note through the section
 * table. GetFileVersionText reads the bytes, FileVersionFromImage checks the header and searches
 * the section names, and NoteText walks the notes of the matching section. A range is checked
 * against the image before it is read, and a failed check ends in an empty string.
 */
#include "platform/sys/FileVersion.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kSection = ".note.zemora.version";
constexpr std::uint32_t kNoteType = 1;
// A program file is far smaller; a bigger file is not read whole.
constexpr std::streamoff kMaxImage = 512ll << 20;

// Copies a record out of the image when it lies wholly inside it.
template <class T>
bool ReadAt(const std::vector<std::uint8_t>& image, std::uint64_t offset, T* out)
{
    // Subtracts instead of adding offset and size, so an offset near the 64-bit limit cannot wrap
    // round and pass.
    if (offset > image.size() || image.size() - offset < sizeof(T))
        return false;
    // Copied rather than cast, since an offset taken from the file may not be aligned for T.
    std::memcpy(out, image.data() + offset, sizeof(T));
    return true;
}

std::string NoteText(const std::vector<std::uint8_t>& image, std::uint64_t offset, std::uint64_t size)
{
    if (offset > image.size() || image.size() - offset < size)
        return {};
    std::uint64_t at = 0;
    // at never exceeds size, so the unsigned difference cannot wrap; 12 bytes is one note header.
    while (size - at >= 12) {
        std::uint32_t header[3];
        std::memcpy(header, image.data() + offset + at, 12);
        at += 12;
        // Both parts are padded to 4 bytes: a name of 7 takes (7 + 3) / 4 * 4 = 8. The sum is
        // 64-bit because a size near 0xFFFFFFFF would wrap in 32.
        const std::uint64_t nameSpan = (static_cast<std::uint64_t>(header[0]) + 3) / 4 * 4;
        const std::uint64_t descSpan = (static_cast<std::uint64_t>(header[1]) + 3) / 4 * 4;
        if (nameSpan > size - at || descSpan > size - at - nameSpan)
            return {};
        const char* name = reinterpret_cast<const char*>(image.data() + offset + at);
        const char* desc = name + nameSpan;
        // The 7 counts the terminating zero of the name. strnlen stops at the note's own size when
        // its text has no zero.
        if (header[0] == 7 && std::memcmp(name, "Zemora", 7) == 0 && header[2] == kNoteType)
            return std::string(desc, strnlen(desc, header[1]));
        at += nameSpan + descSpan;
    }
    return {};
}

} // namespace

std::string FileVersionFromImage(const std::vector<std::uint8_t>& image)
{
    Elf64_Ehdr eh;
    if (!ReadAt(image, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr))
        return {};
    // The whole section table lies in the file: a file cut short is damaged
    // whichever section header its end falls in, whatever order the linker
    // gave the sections.
    if (eh.e_shoff > image.size() || (image.size() - eh.e_shoff) / sizeof(Elf64_Shdr) < eh.e_shnum)
        return {};
    Elf64_Shdr names;
    if (eh.e_shstrndx >= eh.e_shnum ||
        !ReadAt(image, eh.e_shoff + static_cast<std::uint64_t>(eh.e_shstrndx) * sizeof(Elf64_Shdr), &names))
        return {};
    if (names.sh_offset > image.size() || image.size() - names.sh_offset < names.sh_size)
        return {};
    // Includes the terminating zero, so a longer section name that merely begins the same way does
    // not match.
    const size_t wanted = std::strlen(kSection) + 1;
    for (std::uint16_t i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!ReadAt(image, eh.e_shoff + static_cast<std::uint64_t>(i) * sizeof(Elf64_Shdr), &sh))
            return {};
        if (sh.sh_name >= names.sh_size || names.sh_size - sh.sh_name < wanted)
            continue;
        if (std::memcmp(image.data() + names.sh_offset + sh.sh_name, kSection, wanted) != 0)
            continue;
        return NoteText(image, sh.sh_offset, sh.sh_size);
    }
    return {};
}

std::string GetFileVersionText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    // Also covers a failed tellg, which gives -1.
    if (size <= 0 || size > kMaxImage)
        return {};
    std::vector<std::uint8_t> image(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(image.data()), size))
        return {};
    return FileVersionFromImage(image);
}
