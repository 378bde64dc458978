/*
 * Serialises an e-map as one byte stream: header, slot table, then a tree of plans and icons.
 * PlanRecord and PutChildren call each other to follow the nesting of the document, and a child
 * record is built in its own buffer because its length has to stand before it. BuildDefaultEmap
 * fills an EmapDocument from four channel masks and hands it to BuildEmapFile; BuildPlanPicture
 * separately draws the JPEG.
 */
#include "tools/simulator/EmapFile.h"

#include "tools/simulator/JpegEncoder.h"
#include "tools/simulator/TestPattern.h"

#include <algorithm>

namespace zem::sim {
namespace {

// Texts are cut to 255 units: the length is one byte.
void PutString(ByteWriter& w, const std::u16string& s)
{
    const std::size_t n = std::min<std::size_t>(s.size(), 255);
    w.U8(1).U8(static_cast<std::uint8_t>(n)).WideRaw(std::u16string_view(s).substr(0, n));
}

void PutBase(ByteWriter& w, std::int32_t x, std::int32_t y)
{
    w.U8(1).I32(x).I32(y).U32(0).U32(0);
}

// The base takes 17 bytes, the type byte and six numbers 25, so an icon record is 42 bytes and
// PutChild writes 46 as its length.
Bytes ObjectRecord(const EmapObject& o)
{
    ByteWriter w;
    PutBase(w, o.x, o.y);
    w.U8(0x11).U32(o.iconType).U32(o.category).U32(o.index).U32(o.connection).U32(0).U32(0);
    return w.Take();
}

// Child kinds: 1 a plan, 2 an icon.
void PutChild(ByteWriter& w, std::uint8_t kind, const Bytes& rec)
{
    // The length counts from its own first byte.
    w.U8(kind).U32(static_cast<std::uint32_t>(4 + rec.size())).Raw(rec);
}

// The field is 16 bytes whatever the input: longer input is cut, shorter or empty input is filled
// up with zeros.
void PutBackground(ByteWriter& w, const std::vector<std::uint8_t>& background)
{
    const std::size_t n = std::min<std::size_t>(background.size(), 16);
    w.Raw(background.data(), n);
    w.Zero(16 - n);
}

void PutChildren(ByteWriter& w, const std::vector<EmapObject>& objects, const std::vector<EmapPlan>& plans);

Bytes PlanRecord(const EmapPlan& plan)
{
    ByteWriter w;
    PutBase(w, plan.x, plan.y);
    w.U8(0x12);
    PutString(w, plan.name);
    w.U32(0).U32(0);
    PutBackground(w, plan.background);
    PutChildren(w, plan.objects, plan.plans);
    return w.Take();
}

void PutChildren(ByteWriter& w, const std::vector<EmapObject>& objects, const std::vector<EmapPlan>& plans)
{
    // The count covers both kinds, so the two loops must write exactly one child per element.
    w.U32(static_cast<std::uint32_t>(objects.size() + plans.size()));
    for (const auto& o : objects)
        PutChild(w, 2, ObjectRecord(o));
    for (const auto& p : plans)
        PutChild(w, 1, PlanRecord(p));
}

} // namespace

Bytes BuildEmapFile(const EmapDocument& doc)
{
    ByteWriter w;
    w.U8(0xFF).U8(0x01).Raw("EMAP", 4).U32(doc.slotCount).U32(0);
    PutString(w, doc.name);
    for (std::uint32_t i = 0; i < doc.slotCount; ++i) {
        w.Zero(16);
        PutString(w, u"");
    }
    // The root has the layout of PlanRecord but no kind byte or length before it, so a change to
    // the plan layout belongs in both places.
    PutBase(w, doc.rootX, doc.rootY);
    w.U8(0x12);
    PutString(w, doc.rootName);
    w.U32(0).U32(0);
    PutBackground(w, doc.background);
    PutChildren(w, doc.objects, doc.plans);
    w.U8(0xFF);
    return w.Take();
}

std::vector<std::uint8_t> DefaultPlanGuidBytes()
{
    // Data1, Data2 and Data3 little-endian, Data4 as written.
    return {0xe0, 0x04, 0x25, 0x3f, 0x89, 0x4f, 0xd3, 0x41, 0x9a, 0x0c, 0x03, 0x05, 0xe8, 0x2c, 0x33, 0x01};
}

Bytes BuildPlanPicture(int width, int height)
{
    YuvPicture pic;
    pic.Resize(width, height);
    std::fill(pic.y.begin(), pic.y.end(), 225);
    // A grid of walls every 80 pixels, a thicker outer wall.
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const bool outer = x < 4 || y < 4 || x >= pic.width - 4 || y >= pic.height - 4;
            if (outer || x % 80 == 0 || y % 80 == 0)
                pic.y[static_cast<std::size_t>(y * pic.width + x)] = 60;
        }
    JpegEncoder enc;
    return enc.Encode(pic, 85, -1, 0);
}

Bytes BuildDefaultEmap(const std::u16string& name, std::uint32_t cameras, std::uint32_t inputs,
                       std::uint32_t outputs, std::uint32_t audio)
{
    EmapDocument doc;
    doc.name = name;
    doc.rootName = name;
    doc.background = DefaultPlanGuidBytes();
    struct Row {
        std::uint32_t mask, category, icon;
    };
    const Row rows[] = {{cameras, 0, 8}, {audio, 1, 9}, {inputs, 2, 10}, {outputs, 3, 12}};
    std::int32_t y = 40;
    for (const auto& row : rows) {
        std::int32_t x = 40;
        for (std::uint32_t i = 0; i < 32; ++i) {
            // x moves on only for a set bit, so the icons close up while i keeps the channel
            // number: mask 5 puts channels 0 and 2 at x 40 and 104.
            if (!(row.mask & (1u << i)))
                continue;
            doc.objects.push_back({x, y, row.icon, row.category, i, 0});
            x += 64;
        }
        // An empty mask still uses up its row, so each category keeps its own height.
        y += 80;
    }
    return BuildEmapFile(doc);
}

} // namespace zem::sim
