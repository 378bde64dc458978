#pragma once
// The export of a resource library (a language or branding library): a
// plain C table, so that such a library needs nothing but this header.
// The library exports "ZemGetResourceTable" returning a pointer to a table
// that lives as long as the library is loaded.

#ifdef __cplusplus
extern "C" {
#endif

struct ZemResourceString {
    unsigned id;
    const char* text;  // UTF-8
};
enum ZemResourceKind { ZEM_RESOURCE_BITMAP = 0, ZEM_RESOURCE_ICON = 1 };
struct ZemResourceImage {
    const char* name;  // a name, or "#<number>" for a numbered resource
    int kind;          // ZemResourceKind
    int width;
    int height;
    const unsigned* argb;  // width x height pixels 0xAARRGGBB, top row first
};
struct ZemResourceTable {
    unsigned abiVersion;      // ZEM_RESOURCE_ABI_VERSION
    const char* fileVersion;  // the "FileVersion" text, e.g. "1.0.0.1"
    const struct ZemResourceString* strings;
    unsigned stringCount;
    const struct ZemResourceImage* images;
    unsigned imageCount;
};
typedef const struct ZemResourceTable* (*ZemGetResourceTableFn)(void);

#define ZEM_RESOURCE_ABI_VERSION 1u
#define ZEM_RESOURCE_TABLE_SYMBOL "ZemGetResourceTable"

#ifdef __cplusplus
}
#endif
