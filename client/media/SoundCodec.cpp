/*
 * Runs sound data through a codec object that is kept between calls. DecodePacket splits off the
 * header and passes the rest to Decode, which makes a new object whenever the codec or parameter
 * differs; Encode needs an earlier SetCodec. Both sides store their object through Replace, which
 * holds its single reference.
 */
#include "client/media/SoundCodec.h"

#include "client/media/CodecRegistry.h"
#include "platform/base/ByteOrder.h"

CSoundCodec::~CSoundCodec() { Replace(nullptr); }

void CSoundCodec::Replace(ISoundCodecObject* created)
{
    if (m_codec)
        m_codec->Release();
    m_codec = created;
}

LONG CSoundDecoder::DecodePacket(const BYTE* packet, LONG length, LONG capacity, SHORT* out, LONG* count)
{
    if (!packet || length <= kHeaderSize || !out || capacity <= 0)
        return 0;
    // The bytes 10 00 02 00 give header 0x00020010: parameter 16, codec id 2.
    const DWORD header = static_cast<DWORD>(GetLe(packet, 4));
    const LONG parameter = static_cast<LONG>(header & 0xFFFF);
    const LONG codecId = static_cast<LONG>((header >> 16) & 0xFF);
    return Decode(codecId, parameter, packet + kHeaderSize, length - kHeaderSize, capacity, out, count);
}

LONG CSoundDecoder::Decode(LONG codecId, LONG parameter, const BYTE* payload, LONG size, LONG capacity, SHORT* out,
                           LONG* count)
{
    if (!payload || size <= 0 || capacity <= 0 || !out)
        return 0;
    if (!m_codec || codecId != m_codecId || parameter != m_parameter) {
        // Without an object each packet asks again: a registry slot is one
        // look-up, and a module may serve the codec after all.
        Replace(CreateSoundDecoder(codecId, parameter));
        m_codecId = codecId;
        m_parameter = parameter;
    }
    if (!m_codec)
        return 0;
    LONG produced = 0;
    const LONG result = m_codec->Decode(parameter, payload, size, out, &produced, capacity);
    // The early returns leave *count untouched; it is set only once an object has run.
    if (count)
        *count = produced;
    return result;
}

void CSoundEncoder::SetCodec(LONG codecId)
{
    // Unlike the decoder, the same id is not tried again after a failed creation.
    if (codecId == m_codecId)
        return;
    m_codecId = codecId;
    Replace(CreateSoundEncoder(codecId, m_parameter));
}

LONG CSoundEncoder::Encode(const SHORT* samples, LONG count, BYTE* out, LONG capacity, LONG* size)
{
    if (!m_codec || !samples || count <= 0 || !out || capacity <= 0)
        return 0;
    LONG produced = 0;
    const LONG result = m_codec->Encode(samples, count, out, &produced, capacity);
    if (size)
        *size = produced;
    return result;
}
