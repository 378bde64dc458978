#pragma once
// Sound decoding and encoding through the sound codec modules. A sound
// packet is a 32-bit little-endian header (bits 0-15 the codec parameter,
// bits 16-23 the codec id, bits 24-31 unused) followed by the payload.
// CSoundDecoder keeps one decoder object and re-creates it whenever the
// packets switch codec or parameter; CSoundEncoder holds an encoder object
// for a codec id.
//
// Threads: not locked; each object belongs to the one thread that feeds it.

#include "framework/interfaces/CodecModule.h"

class VSoundCodec {
public:
    virtual ~VSoundCodec() = default;
};

class CSoundCodec : public VSoundCodec {
public:
    CSoundCodec() = default;
    ~CSoundCodec() override;
    CSoundCodec(const CSoundCodec&) = delete;
    CSoundCodec& operator=(const CSoundCodec&) = delete;

    LONG GetCodecId() const { return m_codecId; }
    LONG GetParameter() const { return m_parameter; }
    ISoundCodecObject* GetCodecObject() const { return m_codec; }

protected:
    // Takes over created (one reference), releasing the previous object.
    void Replace(ISoundCodecObject* created);

    LONG m_codecId = -1;
    LONG m_parameter = 0;
    ISoundCodecObject* m_codec = nullptr; // one reference
};

class CSoundDecoder : public CSoundCodec {
public:
    static constexpr LONG kHeaderSize = 4;

    // Splits the header and decodes the payload into at most capacity
    // 16-bit samples; *count gets how many. 0 for a packet of 4 bytes or
    // fewer, a null packet or output, or a capacity of 0.
    LONG DecodePacket(const BYTE* packet, LONG length, LONG capacity, SHORT* out, LONG* count);
    LONG Decode(LONG codecId, LONG parameter, const BYTE* payload, LONG size, LONG capacity, SHORT* out,
                LONG* count);
};

class CSoundEncoder : public CSoundCodec {
public:
    // A new encoder object when the id differs from the current one.
    void SetCodec(LONG codecId);
    // Codes count samples into at most capacity bytes; *size gets how many.
    // 0 without an encoder object, for no samples or no room.
    LONG Encode(const SHORT* samples, LONG count, BYTE* out, LONG capacity, LONG* size);
};
