#pragma once
// GDI fonts as QFonts: CreateFont's height rule (negative = character
// height, positive = cell height, in pixels) and weights, CreatePointFont's
// tenths of a point at the 96 pixels per inch the layouts were made for, and
// the faces the system names mapped to fonts that exist on this machine.

#include "platform/base/Types.h"

#include <QFont>

#include <string>

inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_HEAVY = 900;

inline constexpr int DEFAULT_QUALITY = 0;
inline constexpr int DRAFT_QUALITY = 1;
inline constexpr int PROOF_QUALITY = 2;
inline constexpr int NONANTIALIASED_QUALITY = 3;
inline constexpr int ANTIALIASED_QUALITY = 4;
inline constexpr int CLEARTYPE_QUALITY = 5;

// The layouts' pixel positions were made at 96 pixels per logical inch.
inline constexpr int kLogPixelsY = 96;

struct FontSpec {
    int height = 0;  // GDI rule, see above; 0 = a default size (12 pixels)
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    int quality = DEFAULT_QUALITY;
    std::string face;
};

QFont MakeFont(const FontSpec& spec);
QFont MakeFont(int height, int weight, const std::string& face, int quality = DEFAULT_QUALITY);
// CreatePointFont: pointTenths = size in tenths of a point (100 = 10 pt).
QFont MakePointFont(int pointTenths, const std::string& face, int weight = FW_NORMAL);
// The pixel character height of a point size at 96 pixels per inch.
int PointTenthsToPixels(int pointTenths);
