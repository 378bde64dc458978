/*
 * Loads resource tables into modules and keeps the two modules that the program draws on. Load
 * opens a library, fetches its table and passes it to AddTable, which copies the entries into maps
 * that the Find methods read. The program's module and the current one sit behind one mutex, and
 * callers receive shared pointers to them. The string loaders convert the stored UTF-8 for the
 * caller.
 */
#include "platform/ui/ResourceModule.h"

#include "platform/base/CodePage.h"

#include <dlfcn.h>

#include <mutex>

std::string ResourceIdName(UINT id)
{
    return "#" + std::to_string(id);
}

CResourceModule::~CResourceModule()
{
    // The tables copied from the library are gone with the maps; close last.
    m_strings.clear();
    m_bitmaps.clear();
    m_icons.clear();
    if (m_library)
        dlclose(m_library);
}

std::shared_ptr<CResourceModule> CResourceModule::Load(const std::string& path, std::string* error)
{
    // RTLD_NOW resolves all symbols at once, so a missing one makes the load fail here; RTLD_LOCAL
    // keeps the library's symbols from serving later loaded ones.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = dlerror();
        return nullptr;
    }
    auto fn = reinterpret_cast<ZemGetResourceTableFn>(dlsym(handle, ZEM_RESOURCE_TABLE_SYMBOL));
    const ZemResourceTable* table = fn ? fn() : nullptr;
    if (!table) {
        if (error)
            *error = path + ": no resource table";
        dlclose(handle);
        return nullptr;
    }
    auto module = std::make_shared<CResourceModule>(path);
    module->m_library = handle;  // closed by the module from here on
    // On failure the last pointer to the module goes away and its destructor closes the library.
    if (!module->AddTable(*table, error))
        return nullptr;
    return module;
}

// Both checks come before the first copy, so a refused table leaves the module as it was. The
// version goes first because the meaning of the other fields depends on it.
bool CResourceModule::AddTable(const ZemResourceTable& table, std::string* error)
{
    if (table.abiVersion != ZEM_RESOURCE_ABI_VERSION) {
        if (error)
            *error = m_name + ": resource table of another version";
        return false;
    }
    if ((table.stringCount && !table.strings) || (table.imageCount && !table.images)) {
        if (error)
            *error = m_name + ": malformed resource table";
        return false;
    }
    if (table.fileVersion)
        m_fileVersion = table.fileVersion;
    // Entries without text are skipped; an id that is already present takes the new text.
    for (unsigned i = 0; i < table.stringCount; ++i)
        if (table.strings[i].text)
            m_strings[table.strings[i].id] = table.strings[i].text;
    for (unsigned i = 0; i < table.imageCount; ++i) {
        const ZemResourceImage& e = table.images[i];
        if (!e.name || !e.argb || e.width <= 0 || e.height <= 0 || e.width > 4096 || e.height > 4096)
            continue;  // a broken entry is left out, as a missing resource
        // This QImage only wraps the table's pixels, with rows of width * 4 bytes. The copy below
        // gives the map pixels of its own, which do not depend on the library.
        QImage image(reinterpret_cast<const uchar*>(e.argb), e.width, e.height, e.width * 4, QImage::Format_ARGB32);
        (e.kind == ZEM_RESOURCE_ICON ? m_icons : m_bitmaps)[e.name] = image.copy();
    }
    return true;
}

// The pointer leads into the module's map, so the caller must keep the module alive while using
// it.
const std::string* CResourceModule::FindString(UINT id) const
{
    auto it = m_strings.find(id);
    return it == m_strings.end() ? nullptr : &it->second;
}

QImage CResourceModule::FindBitmap(const std::string& name) const
{
    auto it = m_bitmaps.find(name);
    return it == m_bitmaps.end() ? QImage() : it->second;
}

QImage CResourceModule::FindIcon(const std::string& name) const
{
    auto it = m_icons.find(name);
    return it == m_icons.end() ? QImage() : it->second;
}

namespace {

struct Modules {
    std::mutex lock;
    ResourceModulePtr program = std::make_shared<CResourceModule>("program");
    ResourceModulePtr current;  // null: the program's
};

// The static is built at the first call, so the modules are ready even for code that runs during
// program start.
Modules& Global()
{
    static Modules modules;
    return modules;
}

}  // namespace

ResourceModulePtr GetProgramResources()
{
    std::lock_guard guard(Global().lock);
    return Global().program;
}

void SetProgramResources(ResourceModulePtr module)
{
    std::lock_guard guard(Global().lock);
    // Null is replaced by a new empty module, which keeps the program's module from ever being
    // null.
    Global().program = module ? std::move(module) : std::make_shared<CResourceModule>("program");
}

ResourceModulePtr GetResourceModule()
{
    std::lock_guard guard(Global().lock);
    // The choice is made at each call, so while no current module is set, a newly registered
    // program module is seen at once.
    return Global().current ? Global().current : Global().program;
}

void SetResourceModule(ResourceModulePtr module)
{
    ResourceModulePtr old;
    {
        std::lock_guard guard(Global().lock);
        old = std::exchange(Global().current, std::move(module));
    }
    // The old module (and its library) is released outside the lock.
}

bool LoadResourceString(const CResourceModule* module, UINT id, std::string& out)
{
    out.clear();
    // A stored empty text still counts as found, since the pointer is tested and not the text.
    const std::string* text = module ? module->FindString(id) : nullptr;
    if (!text)
        return false;
    out = Utf8ToAnsi(*text);
    return true;
}

bool LoadResourceStringW(const CResourceModule* module, UINT id, std::u16string& out)
{
    out.clear();
    const std::string* text = module ? module->FindString(id) : nullptr;
    if (!text)
        return false;
    out = Utf8ToWide(*text);
    return true;
}
