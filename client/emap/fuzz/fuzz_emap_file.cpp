// Outside input of the e-map: the bytes of an e-map file (the same bytes a
// server's e-map reply carries) and the replies themselves. The first byte
// chooses: even reads the rest as an e-map file, odd hands it to the e-map
// channel as a control message 1101. The reader must stay inside the buffer
// and bound its nesting and slot table, and a document that read must write
// and read back the same; the channel must keep only what was asked for.
#include "client/emap/EMapDoc.h"
#include "client/emap/EMapExchange.h"
#include "framework/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr GUID kWanted = GuidLiteral("0a0a0a0a-1111-2222-3333-444444444444");

void ReadDocument(const std::uint8_t* data, std::size_t size)
{
    EMAP::CEMapStream stream;
    stream.WriteBytes(data, static_cast<int>(size));
    stream.Seek(0);
    EMAP::CEMapDoc doc;
    if (!doc.Read(stream))
        return;
    EMAP::CEMapStream first;
    doc.WriteSlots(first, EMAP::CEMapDoc::kSlots);
    first.Seek(0);
    EMAP::CEMapDoc copy;
    if (!copy.Read(first))
        std::abort();
    EMAP::CEMapStream second;
    copy.WriteSlots(second, EMAP::CEMapDoc::kSlots);
    if (second.GetBytes() != first.GetBytes())
        std::abort();
}

void Reply(const std::uint8_t* data, std::size_t size)
{
    static const bool dir = [] {
        const auto path = std::filesystem::temp_directory_path() / ("fuzz_emap_" + std::to_string(::getpid()));
        setenv("ZEM_EMAP_DIR", path.c_str(), 1);
        return true;
    }();
    (void)dir;
    EMAP::CEMapExchange exchange;
    exchange.SetExpectedId(1, 7);
    exchange.SetGuids(1, {kWanted});
    EMAP::CEMapImplSocketC channel(1, nullptr, &exchange);
    const int result = channel.OnMessage(EMAP::kMsgEMapReply, size ? data : nullptr, static_cast<int>(size));
    if (result != 0 && result != CExtIfSocket2::kNotMine)
        std::abort();
    EMAP::CEMapStream blob;
    exchange.GetBlob(1, blob);
    // Bytes are kept only for the expected id, and only from a well-formed reply.
    if (blob.GetSize() > 0 && (size < 88 || data[64] != 7 || data[65] || data[66] || data[67]))
        std::abort();
    if (exchange.GetGuidCount(1) > 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        ReadDocument(data + 1, size - 1);
    else
        Reply(data + 1, size - 1);
    return 0;
}
