#pragma once
// Builds e-map files for the simulator to offer: the e-map file layout that
// the client reads (header "EMAP", the slot table, the item tree, end byte),
// with a root plan whose icons stand for items of connection slot 0 and
// plans nested below it.

#include "tools/simulator/Wire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zem::sim {

struct EmapObject {
    std::int32_t x = 32;
    std::int32_t y = 32;
    std::uint32_t iconType = 8;  // camera 8, sound 9, input 10, output 12
    std::uint32_t category = 0;  // camera 0, sound 1, input 2, output 3
    std::uint32_t index = 0;
    std::uint32_t connection = 0;
};

// A plan below another: its icons, then the plans below it.
struct EmapPlan {
    std::u16string name;
    std::int32_t x = 32;
    std::int32_t y = 32;
    std::vector<std::uint8_t> background = std::vector<std::uint8_t>(16, 0);
    std::vector<EmapObject> objects;
    std::vector<EmapPlan> plans;
};

struct EmapDocument {
    std::u16string name;
    std::uint32_t slotCount = 64;     // entries of the slot table (64, or 16 in the old layout)
    std::u16string rootName;
    std::int32_t rootX = 32;
    std::int32_t rootY = 32;
    std::vector<std::uint8_t> background = std::vector<std::uint8_t>(16, 0); // GUID, nil = none
    std::vector<EmapObject> objects;  // children of the root plan
    std::vector<EmapPlan> plans;      // and the plans below it, after the icons
};

Bytes BuildEmapFile(const EmapDocument& doc);

// The background of the default plan: its GUID (text form and the 16 bytes
// in memory layout) and a generated JPEG picture of a site plan.
inline constexpr const char* kDefaultPlanGuid = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
std::vector<std::uint8_t> DefaultPlanGuidBytes();
Bytes BuildPlanPicture(int width = 640, int height = 480);

// One plan named after the server with an icon for every camera, input,
// output and audio channel of the masks, laid out on a grid, over the
// default background.
Bytes BuildDefaultEmap(const std::u16string& name, std::uint32_t cameras, std::uint32_t inputs,
                       std::uint32_t outputs, std::uint32_t audio);

} // namespace zem::sim
