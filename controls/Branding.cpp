/*
 * Keeps two resource modules, the program's own and an optional library, in one function-local
 * static, and serves pictures, icons and texts from the one Chosen() picks at the moment of the
 * call. Loading fills both slots and freeing empties just the library slot, so later lookups go to
 * the program's module. Lookups made before any load work too, because the registered program
 * resources stand in for an unset module.
 */
#include "controls/Branding.h"

#include "framework/IniFile.h"

#include <QCoreApplication>

namespace {

struct BrandingState {
    ResourceModulePtr program;
    ResourceModulePtr library;
    bool loaded = false;
};

BrandingState& State()
{
    static BrandingState state;
    return state;
}

// The library when it is loaded, else the program.
ResourceModulePtr Chosen()
{
    const BrandingState& s = State();
    if (s.library)
        return s.library;
    return s.program ? s.program : GetProgramResources();
}

// Entries sit in the order of the BrandingBitmap values. Adding one also means raising the literal
// 7 in BrandingBitmapName.
constexpr const char* kBitmapNames[] = {
    "DEALER_BITMAP_START_C", "DEALER_BITMAP_START_S", "DEALER_BITMAP_CAMERA_C", "DEALER_BITMAP_CAMERA_S",
    "DEALER_BITMAP_ABOUT_C", "DEALER_BITMAP_ABOUT_S", "DEALER_BITMAP_DEALER",
};
constexpr const char* kIconNames[] = {"DEALER_ICON_APP_C", "DEALER_ICON_APP_S", "DEALER_ICON_APP_A"};

}  // namespace

const char* BrandingBitmapName(int index)
{
    return index >= 0 && index < 7 ? kBitmapNames[index] : "";
}

const char* BrandingIconName(int index)
{
    return index >= 0 && index < 3 ? kIconNames[index] : "";
}

ResourceModulePtr LoadBrandingModule(ResourceModulePtr program, const std::string& libsFolder)
{
    BrandingState& s = State();
    s.program = program ? std::move(program) : GetProgramResources();
    std::string folder = libsFolder;
    if (folder.empty() && QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath().toStdString() + "/libs";
    // The folder is still empty here when none was passed and no application object exists; the
    // library then stays null.
    s.library = folder.empty() ? nullptr : CResourceModule::Load(folder + "/" + kBrandingLibraryName);
    s.loaded = true;
    return s.library;
}

void FreeBrandingModule()
{
    BrandingState& s = State();
    s.library.reset();
    s.loaded = false;
}

bool IsBrandingLibraryLoaded()
{
    return State().library != nullptr;
}

QImage LoadBrandingBitmap(int index)
{
    return Chosen()->FindBitmap(BrandingBitmapName(index));
}

QImage LoadBrandingIcon(int index)
{
    const ResourceModulePtr module = Chosen();
    QImage icon = module->FindIcon(BrandingIconName(index));
    return icon.isNull() ? module->FindIcon(kIconNames[BRANDING_ICON_APP_C]) : icon;
}

void LoadBrandingText(std::string& out, int n)
{
    // The temporary shared pointer lives until the end of this statement, so the module outlasts
    // the call.
    LoadResourceString(Chosen().get(), kBrandingTextBase + static_cast<UINT>(n), out);
    if (out.size() > 255)
        out.resize(255);
}

std::string LoadBrandingText(int n)
{
    std::string text;
    LoadBrandingText(text, n);
    return text;
}

std::string GetBrandingValue(const std::string& key)
{
    CIniSection settings;
    // Text 11 is parsed anew on each call, so a library loaded or freed in between takes effect at
    // once.
    settings.Parse(LoadBrandingText(11));
    std::string value;
    settings.GetString(value, key, "");
    return value;
}
