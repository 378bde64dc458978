#pragma once
// The two small interfaces of every serialisable object, and the reader and
// writer of the tagged binary stream they load from and save to.
//
// The tagged stream is a sequence of items, each a tag byte, a 32-bit
// little-endian payload length and the payload. There is no header or
// count: each reader knows which item it expects next.

#include "framework/ComBase.h"

struct IStringW;

// Tags of the tagged binary stream.
inline constexpr BYTE kTagInt32 = 1;  // 4 bytes, little-endian
inline constexpr BYTE kTagInt64 = 2;  // 8 bytes, little-endian
inline constexpr BYTE kTagGuid = 3;   // 16 bytes in memory layout
inline constexpr BYTE kTagString = 4; // UTF-16LE code units, no terminator
inline constexpr BYTE kTagBytes = 5;  // the bytes as they are

// Every operation returns 1 on success and 0 on failure. A failed read leaves
// the position where the failing step left it; callers end their parse.
struct IStreamR : IUnknown {
    // A tag-5 item; refused when it is longer than capacity.
    virtual BOOL ReadBytes(void* destination, int capacity) = 0;
    virtual BOOL ReadString(IStringW* target) = 0;
    virtual BOOL ReadInt64(LONGLONG* out) = 0;
    virtual BOOL ReadInt32(LONG* out) = 0;
    virtual BOOL ReadGuid(GUID* out) = 0;
};

struct IStreamW : IUnknown {
    // Raises the capacity by extra bytes; content and size stay.
    virtual void Reserve(int extra) = 0;
    virtual BOOL WriteBytes(const void* source, int length) = 0;
    virtual BOOL WriteString(IStringW* text) = 0;
    virtual BOOL WriteGuid(const GUID* guid) = 0;
    virtual BOOL WriteInt64(LONGLONG value) = 0;
    virtual BOOL WriteInt32(LONG value) = 0;
};

struct IGuid : IUnknown {
    // The object's class id.
    virtual const GUID* GetGuid() = 0;
};

struct ISerializable : IGuid {
    // Kept for the layout; no caller gives it a meaning.
    virtual LONG Reserved(LONG value) = 0;
    // Reads the object from the stream's position; 1 on success.
    virtual BOOL Load(IStreamR* stream) = 0;
    // Appends the object to the stream; 1 on success.
    virtual BOOL Save(IStreamW* stream) = 0;
};
