#pragma once
// The file version of a program file, read without running it: each
// program of the project carries a version note, an ELF note of owner
// "Zemora", type 1, whose text is the "FileVersion" ("3.0.1.0"), in a
// section of its own (.note.zemora.version). A program declares it once
// with ZEM_VERSION_NOTE("3.0.1.0") at namespace scope in one of its files.
//
// The reader checks every offset and size of the file against the file
// before it reads there: any bytes give a version text or none.
//
// Any thread.

#include <cstdint>
#include <string>
#include <vector>

// The note's version text, "" when the file is missing, is no ELF file or
// carries no note (a script, another program).
std::string GetFileVersionText(const std::string& path);
// The same for the bytes of a file.
std::string FileVersionFromImage(const std::vector<std::uint8_t>& image);

#define ZEM_VERSION_NOTE_SIZE(text) ((sizeof(text) + 3) / 4 * 4)
#define ZEM_VERSION_NOTE(text)                                                                                    \
    extern "C" __attribute__((section(".note.zemora.version"), used, aligned(4))) const struct {                 \
        std::uint32_t nameSize, descSize, type;                                                                  \
        char name[8];                                                                                            \
        char desc[ZEM_VERSION_NOTE_SIZE(text)];                                                                  \
    } zem_version_note = {7, sizeof(text), 1, "Zemora", text}
