#pragma once
// The branding service: pictures, icons and a few texts that a reseller may
// replace without rebuilding the program. They come from the branding
// library "zemx_system" when it is present, else from the program's own
// resources. The choice is made per call; there is no second try in the
// program when the library lacks an item (except for icons, below).
//
// The library is looked for only in the program's "libs" folder.
//
// GUI thread only; loaded once at start-up before any window exists and
// freed as the last step of shutdown.

#include "platform/ui/ResourceModule.h"

#include <QImage>

#include <string>

inline constexpr UINT kBrandingTextBase = 50000;
inline constexpr const char* kBrandingLibraryName = "zemx_system.so";

enum BrandingBitmap : int {
    BRANDING_BITMAP_START_C = 0,   // DEALER_BITMAP_START_C: the client's splash
    BRANDING_BITMAP_START_S = 1,
    BRANDING_BITMAP_CAMERA_C = 2,  // the empty-cell camera picture
    BRANDING_BITMAP_CAMERA_S = 3,
    BRANDING_BITMAP_ABOUT_C = 4,
    BRANDING_BITMAP_ABOUT_S = 5,
    BRANDING_BITMAP_DEALER = 6,
};
enum BrandingIcon : int { BRANDING_ICON_APP_C = 0, BRANDING_ICON_APP_S = 1, BRANDING_ICON_APP_A = 2 };

// The resource names of the branding items by index.
const char* BrandingBitmapName(int index);
const char* BrandingIconName(int index);

// Keeps the program's own module (null: the registered program resources),
// loads "zemx_system.so" from libsFolder (empty: the "libs" folder beside the
// program) and returns it; null when the library is absent or broken.
ResourceModulePtr LoadBrandingModule(ResourceModulePtr program = nullptr, const std::string& libsFolder = {});
void FreeBrandingModule();
bool IsBrandingLibraryLoaded();

QImage LoadBrandingBitmap(int index);
// From the chosen module; when it lacks the icon, DEALER_ICON_APP_C of the
// same module.
QImage LoadBrandingIcon(int index);
// The string 50000 + n, at most 255 characters; empty when missing.
std::string LoadBrandingText(int n);
void LoadBrandingText(std::string& out, int n);
// Branding text 11 read as "key=value;..." pairs: the key's trimmed value,
// or empty.
std::string GetBrandingValue(const std::string& key);
