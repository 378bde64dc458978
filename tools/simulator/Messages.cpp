/*
 * Each builder turns its arguments into the body of one server message and hands back the bytes;
 * none of them writes the message type number, so the caller must pair the body with the right
 * constant from the header. The builders keep no state: a call fills its own ByteWriter field by
 * field, and the order of those calls is the wire layout. Text goes into fields of fixed width, so
 * a long or empty name does not move the fields after it. Two builders make pieces for others:
 * TaggedEvent produces a stream for Analytics, and PicturePrefix the bytes that go before a
 * non-JPEG picture in MediaFrame.
 */
#include "tools/simulator/Messages.h"

#include "platform/base/CodePage.h"

#include <algorithm>

namespace zem::sim::msg {

Bytes ControlLoginReply(std::uint32_t serverValue, std::uint32_t version, std::uint32_t status)
{
    // The fields add up to 4 + 4 + 16 + 4 + 4 + 34 = 66 bytes, the length listed for
    // kCtlLoginReply. A new field has to take its room from one of the zero runs.
    ByteWriter w;
    w.U32(0).U32(serverValue).Zero(16).U32(version).U32(status).Zero(34);
    return w.Take();
}

Bytes VideoLoginReply(const ServerConfig& cfg, std::uint32_t status)
{
    // Masks only mean something in a successful reply; a refusal carries zeros.
    const bool ok = status == kStatusOk;
    ByteWriter w;
    w.U32(0).U32(cfg.serverValue);
    w.U32(ok ? cfg.CameraMask() : 0).U32(0);
    w.U32(ok ? cfg.InputMask() : 0).U32(ok ? cfg.OutputMask() : 0);
    w.U32(cfg.version).U32(status).U32(ok ? cfg.AudioMask() : 0);
    // A refusal sends an empty text in the same 30-byte field, so the body is 66 bytes long
    // whatever the status.
    w.Narrow(ok ? cfg.text : std::string(), 30);
    return w.Take();
}

Bytes Challenge(std::u16string_view text, std::uint32_t value)
{
    // 47 units of text may fill bytes 0..93; bytes 94..95 end it in any case.
    ByteWriter w;
    w.Wide(text.substr(0, 47), 48).Zero(8).U32(value).Zero(16);
    return w.Take();
}

Bytes CameraInfo(std::uint8_t camera, std::uint32_t flags, const std::string& nameAnsi)
{
    ByteWriter w;
    w.U8(camera).U32(flags).Narrow(nameAnsi, 30);
    return w.Take();
}

Bytes InoutMasks(std::uint32_t inputAlarm, std::uint32_t outputState)
{
    ByteWriter w;
    w.U32(inputAlarm).U32(outputState);
    return w.Take();
}

Bytes ItemName(std::uint8_t index, const std::string& nameAnsi)
{
    ByteWriter w;
    w.U8(index).Narrow(nameAnsi, 30);
    return w.Take();
}

Bytes AudioName(std::uint32_t channel, const std::string& nameAnsi)
{
    ByteWriter w;
    // The name is cut to 29 bytes before it enters the 32-byte field, so the last three bytes
    // never hold name text.
    w.U32(channel).Narrow(nameAnsi.substr(0, 29), 32);
    return w.Take();
}

Bytes CameraValues(std::uint32_t camera, const std::uint32_t values[4])
{
    ByteWriter w;
    w.U32(camera).U32(values[0]).U32(values[1]).U32(values[2]).U32(values[3]).Zero(12);
    return w.Take();
}

Bytes TimeLimit(std::uint32_t seconds)
{
    ByteWriter w;
    w.U32(seconds).Zero(32);
    return w.Take();
}

Bytes UserState(std::uint32_t a, std::uint32_t b)
{
    ByteWriter w;
    w.U32(a).U32(b).Zero(12);
    return w.Take();
}

Bytes VideoIgnored()
{
    return Bytes(12, 0);
}

Bytes Event(std::uint32_t event, std::uint32_t index)
{
    ByteWriter w;
    w.U32(event).U32(index);
    return w.Take();
}

Bytes KeepAliveReply()
{
    return Bytes(4, 0);
}

Bytes StateMasks(std::uint32_t motion, std::uint32_t audioB, std::uint32_t signal, std::uint32_t audioC,
                 std::uint32_t indicator)
{
    ByteWriter w;
    w.U32(motion).U32(audioB).U32(signal).U32(audioC).U32(indicator).U32(0).U32(0);
    return w.Take();
}

// The array bound in the parameter is not enforced by the language: the caller must supply ten
// readable values. The body is 1 + 4 + 10 * 8 = 85 bytes.
Bytes InputHistory(std::uint8_t input, const std::uint64_t times[10])
{
    ByteWriter w;
    w.U8(input).Zero(4);
    for (int i = 0; i < 10; ++i)
        w.U64(times[i]);
    return w.Take();
}

Bytes AudioActive(std::uint32_t mask)
{
    ByteWriter w;
    w.U32(mask).Zero(8);
    return w.Take();
}

Bytes AudioData(std::uint32_t value, std::span<const std::uint8_t> packet)
{
    ByteWriter w;
    // The first word counts the packet bytes alone, without the 12 bytes of header before them.
    w.U32(static_cast<std::uint32_t>(packet.size())).U32(value).U32(0).Raw(packet);
    return w.Take();
}

Bytes DomeAck(std::uint8_t camera)
{
    return Bytes{camera};
}

Bytes DomeSupported(std::uint32_t camera, const std::vector<bool>& supported)
{
    ByteWriter w;
    w.U32(camera).U32(0);
    std::uint8_t bits[80] = {};
    // Commands are packed eight to a byte, lowest bit first: command 10 sets bit 2 of bits[1]. A
    // shorter list leaves the remaining bits 0, and entries from kDomeCommands on are ignored.
    for (std::size_t i = 0; i < supported.size() && i < static_cast<std::size_t>(kDomeCommands); ++i)
        if (supported[i])
            bits[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    w.Raw(bits, sizeof bits);
    return w.Take();
}

Bytes DomeNames(std::uint32_t camera, const std::vector<DomeNamedCommand>& commands)
{
    ByteWriter w;
    // Records of 80 bytes follow each other without a count, so the number of commands shows only
    // in the body length. An empty list gives an empty body.
    for (const auto& c : commands) {
        w.U32(camera).U32(c.code).U32(c.kind).U32(0);
        // The name may fill all 32 units; the record's end then ends it.
        const std::u16string name = Utf8ToWide(c.name).substr(0, 32);
        // The padding is counted in bytes but the name in 16-bit units: a name of 6 units is
        // followed by 2 * 26 = 52 zero bytes.
        w.WideRaw(name).Zero(2 * (32 - name.size()));
    }
    return w.Take();
}

Bytes Analytics(std::uint32_t kind, std::span<const std::uint8_t> taggedStream)
{
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(taggedStream.size())).U32(kind).Zero(8).Raw(taggedStream);
    return w.Take();
}

Bytes Text(std::uint32_t index, std::uint32_t kind, std::u16string_view text)
{
    ByteWriter w;
    w.U32(index).U32(kind).Zero(8).Wide(text, 128);
    return w.Take();
}

Bytes EmapReply(const std::string& text, std::uint32_t requestId, std::uint32_t type, std::uint32_t status,
                std::span<const std::uint8_t> payload)
{
    ByteWriter w;
    w.Narrow(text, 64).U32(requestId).U32(type).U32(static_cast<std::uint32_t>(payload.size())).U32(status);
    w.Zero(8).Raw(payload);
    return w.Take();
}

Bytes MediaFrame(std::uint8_t camera, std::uint16_t flags, std::uint32_t counter,
                 std::span<const std::uint8_t> picture, std::span<const std::uint8_t> metadata)
{
    ByteWriter w;
    w.U32(counter).Zero(6);
    // The metadata length comes first and the later length covers picture and metadata together,
    // so the picture size is their difference. With a picture of 1000 bytes and metadata of 24,
    // the words are 24 and 1024.
    w.U32(static_cast<std::uint32_t>(metadata.size()));
    w.U8(camera).U16(flags);
    w.U32(static_cast<std::uint32_t>(picture.size() + metadata.size()));
    w.Raw(picture).Raw(metadata);
    return w.Take();
}

Bytes PicturePrefix(int codec, int width, int height, std::uint8_t pictureFlags)
{
    // 16-pixel units when both sides allow it, else 8-pixel units (bit 7).
    const bool units16 = width % 16 == 0 && height % 16 == 0 && width / 16 <= 255 && height / 16 <= 255;
    // 640x480 gives 40 by 30 units of 16. 1920x1080 falls back to units of 8, because 1080 is not
    // a multiple of 16, and gives 240 by 135.
    const int unit = units16 ? 16 : 8;
    const auto b1 = static_cast<std::uint8_t>((codec & 0x7F) | (units16 ? 0 : 0x80));
    // The limit of 255 stops a large side from wrapping in the cast: 4096 / 8 = 512 would
    // otherwise become 0.
    const auto b2 = static_cast<std::uint8_t>(std::min(height / unit, 255));
    const auto b3 = static_cast<std::uint8_t>(std::min(width / unit, 255));
    // The sum is kept modulo 256: for 1920x1080 with codec 1 it is 129 + 135 + 240 = 504, stored
    // as 248. It must be computed after the other three bytes are final.
    const auto check = static_cast<std::uint8_t>(b1 + b2 + b3);
    ByteWriter w;
    w.U8(check).U8(b1).U8(b2).U8(b3).U32(static_cast<std::uint32_t>(pictureFlags) << 24);
    return w.Take();
}

namespace {

// Every tagged item is a type byte, a 32-bit length in bytes and then the value, so this one takes
// 1 + 4 + 4 = 9 bytes.
void TagI32(ByteWriter& w, std::int32_t v) { w.U8(1).I32(4).I32(v); }
void TagI64(ByteWriter& w, std::int64_t v) { w.U8(2).I32(8).I64(v); }
void TagGuid(ByteWriter& w, const std::uint8_t g[16]) { w.U8(3).I32(16).Raw(g, 16); }
void TagString(ByteWriter& w, const std::u16string& s)
{
    // The length is in bytes, not units: "Motion" has 6 units and is written with length 12. An
    // empty string still writes its tag and a length of 0, which keeps the item count unchanged.
    w.U8(4).I32(static_cast<std::int32_t>(2 * s.size())).WideRaw(s);
}

} // namespace

Bytes TaggedEvent(const AnalyticsEvent& e)
{
    // The items carry a type but no name, so their position alone tells which field they are.
    // Reordering or leaving out a line shifts the meaning of the items after it.
    ByteWriter w;
    TagI32(w, e.valueA);
    TagI64(w, e.int64A);
    TagI64(w, e.int64B);
    TagI64(w, e.int64C);
    TagGuid(w, e.eventId);
    TagI32(w, e.valueB);
    TagI32(w, e.camera);
    TagString(w, e.text);
    TagString(w, e.textA);
    TagString(w, e.textB);
    for (auto v : e.values4)
        TagI32(w, v);
    TagI32(w, e.valueC);
    for (auto v : e.values2)
        TagI32(w, v);
    TagString(w, e.textC);
    TagString(w, e.textD);
    TagString(w, e.textE);
    TagString(w, e.textF);
    return w.Take();
}

} // namespace zem::sim::msg
