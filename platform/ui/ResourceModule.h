#pragma once
// Resource modules: the strings, bitmaps and icons that a program, a
// language library or the branding library carries, looked up by number or
// name, and the "current resource module" from which the user interface
// loads its texts (what the class library's resource handle is on Windows).
//
// A resource library is a shared library of this project's own format: it
// exports "ZemGetResourceTable" returning a ZemResourceTable (ResourceTable.h). Texts
// are UTF-8 there; LoadResourceString hands them out in the process code
// page, as the narrow string APIs do, and LoadResourceStringW as UTF-16.
//
// Threads: the current module may be read from any thread; it is replaced on
// the GUI thread (language change). A module stays loaded while anyone holds
// its shared pointer.

#include "platform/base/Types.h"
#include "platform/ui/ResourceTable.h"

#include <QImage>

#include <map>
#include <memory>
#include <string>


// "#<number>": the name of a numbered bitmap or icon resource.
std::string ResourceIdName(UINT id);

class CResourceModule {
public:
    explicit CResourceModule(std::string name) : m_name(std::move(name)) {}
    ~CResourceModule();
    CResourceModule(const CResourceModule&) = delete;
    CResourceModule& operator=(const CResourceModule&) = delete;

    // Loads a resource library; null (and *error says why) when the file
    // cannot be loaded, exports no table, or the table is malformed.
    static std::shared_ptr<CResourceModule> Load(const std::string& path, std::string* error = nullptr);

    const std::string& Name() const { return m_name; }
    const std::string& FileVersion() const { return m_fileVersion; }
    void SetFileVersion(std::string v) { m_fileVersion = std::move(v); }
    void AddString(UINT id, std::string utf8) { m_strings[id] = std::move(utf8); }
    void AddBitmap(const std::string& name, QImage image) { m_bitmaps[name] = std::move(image); }
    void AddIcon(const std::string& name, QImage image) { m_icons[name] = std::move(image); }
    // Copies every entry of a table (used for tables compiled into a program).
    bool AddTable(const ZemResourceTable& table, std::string* error = nullptr);

    const std::string* FindString(UINT id) const;
    QImage FindBitmap(const std::string& name) const;
    QImage FindIcon(const std::string& name) const;

private:
    std::string m_name;
    std::string m_fileVersion;
    std::map<UINT, std::string> m_strings;
    std::map<std::string, QImage> m_bitmaps;
    std::map<std::string, QImage> m_icons;
    void* m_library = nullptr;  // dlopen handle, closed last
};

using ResourceModulePtr = std::shared_ptr<const CResourceModule>;

// The program's own resources (the instance handle's). Never null: an empty
// module until the program registers its table.
ResourceModulePtr GetProgramResources();
void SetProgramResources(ResourceModulePtr module);
// The module the user interface loads from: a language library or the
// program's own; null resets it to the program's.
ResourceModulePtr GetResourceModule();
void SetResourceModule(ResourceModulePtr module);

// The string of that number in the module; false and out emptied when the
// module is null or has no such string.
bool LoadResourceString(const CResourceModule* module, UINT id, std::string& out);
bool LoadResourceStringW(const CResourceModule* module, UINT id, std::u16string& out);
