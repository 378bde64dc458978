#pragma once
// In-process codec factories and modules that record what the client asks
// of them.

#include "client/media/FrameAllocator.h"
#include "framework/DllManager.h"
#include "framework/interfaces/CodecModule.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace codectest {

// The reference count of a fake codec object; *alive counts the objects made
// and not yet released, so a test sees a codec the client never released.
template <typename Interface>
class TFakeCodecObject : public Interface {
public:
    explicit TFakeCodecObject(int* alive) : m_alive(alive) { ++*m_alive; }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~TFakeCodecObject() { --*m_alive; }

private:
    int* m_alive;
    ULONG m_refs = 1;
};

// A factory owned by the test, offering the codec ids it was given.
template <typename Interface>
class TFakeFactory : public Interface {
public:
    explicit TFakeFactory(std::vector<LONG> ids) : m_ids(std::move(ids)) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    LONG GetCodecCount() override { return static_cast<LONG>(m_ids.size()); }
    LONG GetCodecId(LONG index) override { return m_ids[static_cast<size_t>(index)]; }

private:
    std::vector<LONG> m_ids;
};

// The fake codecs' picture: luma = row + column, Cb = 100 + row,
// Cr = 200 - row; planes in YV12 order (Cr second).
inline void DrawFakePicture(BYTE* const planes[3], const LONG strides[3], LONG width, LONG height)
{
    const LONG cw = (width + 1) / 2;
    const LONG ch = (height + 1) / 2;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            planes[0][y * strides[0] + x] = static_cast<BYTE>(y + x);
    for (LONG y = 0; y < ch; ++y)
        for (LONG x = 0; x < cw; ++x) {
            planes[2][y * strides[2] + x] = static_cast<BYTE>(100 + y);
            planes[1][y * strides[1] + x] = static_cast<BYTE>(200 - y);
        }
}

// A video codec object whose pictures are exactly width x height (chroma
// (w+1)/2 x (h+1)/2), each plane in a buffer of exactly its size, so that a
// copy reaching past them is caught by the address sanitizer.
class FakeVideoCodec final : public TFakeCodecObject<IVideoCodecObject> {
public:
    FakeVideoCodec(LONG codecId, LONG width, LONG height, std::vector<std::string>* calls, int* alive)
        : TFakeCodecObject(alive), m_codecId(codecId), m_width(width), m_height(height), m_calls(calls)
    {
    }
    LONG SetOption3(LONG v) override { return Log("opt3=" + std::to_string(v)); }
    LONG GetOption3() override { return 0; }
    LONG SetOption5(LONG v) override { return Log("opt5=" + std::to_string(v)); }
    LONG GetOption5() override { return 0; }
    LONG SetScaleDivisor(LONG v) override { return Log("opt7=" + std::to_string(v)); }
    LONG GetScaleDivisor() override { return 1; }
    LONG GetCodecId() override { return m_codecId; }
    LONG Flush() override { return 0; }
    LONG Decode(const BYTE* data, LONG size, BYTE* planes[3], LONG strides[3], LONG* w, LONG* h, LONG*) override
    {
        Log("decode");
        if (size <= 0 || !data || data[0] == 0xEE) // 0xEE: a picture the codec cannot decode
            return 0;
        // The picture's pixels: luma = row + column, Cb = 100 + row, Cr = 200 - row,
        // handed out in YV12 order (Cr second).
        const LONG cw = (m_width + 1) / 2;
        const LONG ch = (m_height + 1) / 2;
        m_planes[0] = std::make_unique<BYTE[]>(static_cast<size_t>(m_width * m_height));
        m_planes[1] = std::make_unique<BYTE[]>(static_cast<size_t>(cw * ch));
        m_planes[2] = std::make_unique<BYTE[]>(static_cast<size_t>(cw * ch));
        const LONG s[3] = {m_width, cw, cw};
        for (int i = 0; i < 3; ++i) {
            planes[i] = m_planes[i].get();
            strides[i] = s[i];
        }
        DrawFakePicture(planes, strides, m_width, m_height);
        *w = m_width;
        *h = m_height;
        return 1;
    }

private:
    LONG Log(const std::string& s)
    {
        if (m_calls)
            m_calls->push_back(s);
        return 0;
    }
    ~FakeVideoCodec() override = default;

    LONG m_codecId;
    LONG m_width;
    LONG m_height;
    std::vector<std::string>* m_calls;
    std::unique_ptr<BYTE[]> m_planes[3];
};

// A video codec object that also decodes into the client's frames
// (IVideoCodecFrames), as the FFmpeg module does: the same picture as
// FakeVideoCodec, in a frame of the allocator with padded strides (luma's
// the width rounded up to 64, plus 64) and the planes Y, Cb, Cr in memory,
// handed out in YV12 order. It keeps a reference to its last frame, as a
// decoder keeps its reference picture. repeat: each picture comes out in the
// frame of the one before (a decoder putting out a picture again).
class FakeFramesVideoCodec final : public TFakeCodecObject<IVideoCodecObject>, public IVideoCodecFrames {
public:
    FakeFramesVideoCodec(LONG width, LONG height, bool repeat, int* alive)
        : TFakeCodecObject(alive), m_width(width), m_height(height), m_repeat(repeat)
    {
    }
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IVideoCodecFrames)
            return TFakeCodecObject::QueryInterface(iid, out);
        AddRef();
        *out = static_cast<IVideoCodecFrames*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return TFakeCodecObject::AddRef(); }
    ULONG Release() override { return TFakeCodecObject::Release(); }
    LONG SetOption3(LONG) override { return 0; }
    LONG GetOption3() override { return 0; }
    LONG SetOption5(LONG) override { return 0; }
    LONG GetOption5() override { return 0; }
    LONG SetScaleDivisor(LONG) override { return 0; }
    LONG GetScaleDivisor() override { return 1; }
    LONG GetCodecId() override { return 1; }
    LONG Flush() override { return 0; }
    // Without frames: the picture in a block of its own, packed.
    LONG Decode(const BYTE* data, LONG size, BYTE* planes[3], LONG strides[3], LONG* w, LONG* h, LONG*) override
    {
        if (size <= 0 || !data)
            return 0;
        const LONG cw = (m_width + 1) / 2;
        const LONG ch = (m_height + 1) / 2;
        m_own.assign(static_cast<size_t>(m_width * m_height + 2 * cw * ch), 0);
        planes[0] = m_own.data();
        planes[1] = planes[0] + m_width * m_height;
        planes[2] = planes[1] + cw * ch;
        strides[0] = m_width;
        strides[1] = strides[2] = cw;
        DrawFakePicture(planes, strides, m_width, m_height);
        *w = m_width;
        *h = m_height;
        return 1;
    }
    LONG SetFrameAllocator(IFrameAllocator* allocator) override
    {
        m_allocator = allocator;
        return 1;
    }
    LONG DecodeToFrame(const BYTE* data, LONG size, BYTE* planes[3], LONG strides[3], LONG* w, LONG* h, LONG*,
                       IFrame** frame) override
    {
        *frame = nullptr;
        if (size <= 0 || !data || !m_allocator)
            return 0;
        const LONG strideY = (m_width + 63) / 64 * 64 + 64;
        const LONG strideC = strideY / 2;
        const LONG ch = (m_height + 1) / 2;
        if (!m_last || !m_repeat) {
            IFrame* next = m_allocator->Alloc(static_cast<DWORD>(strideY * m_height + 2 * strideC * ch));
            if (!next)
                return 0;
            if (m_last)
                m_last->Release();
            m_last = next;
        }
        BYTE* base = m_last->GetData();
        const LONG offsets[3] = {0, strideY * m_height + strideC * ch, strideY * m_height}; // Y, Cr, Cb
        for (int i = 0; i < 3; ++i) {
            planes[i] = base + offsets[i];
            strides[i] = i == 0 ? strideY : strideC;
        }
        DrawFakePicture(planes, strides, m_width, m_height);
        *w = m_width;
        *h = m_height;
        m_last->AddRef();
        *frame = m_last;
        return 1;
    }

private:
    ~FakeFramesVideoCodec() override
    {
        if (m_last)
            m_last->Release();
    }

    LONG m_width;
    LONG m_height;
    bool m_repeat;
    IFrameAllocator* m_allocator = nullptr;
    IFrame* m_last = nullptr; // one reference
    std::vector<BYTE> m_own;
};

struct Creation {
    LONG codecId;
    LONG width;
    LONG height;
    LONG extra;
};

class FakeVideoFactory final : public TFakeFactory<IVideoCodecFactory> {
public:
    using TFakeFactory::TFakeFactory;
    IVideoCodecObject* CreateDecoder(LONG codecId, LONG width, LONG height, LONG extra) override
    {
        created.push_back({codecId, width, height, extra});
        if (refuse)
            return nullptr;
        // The codec produces what the coded data holds, which is not
        // necessarily what the stream header claimed.
        const LONG w = pictureWidth ? pictureWidth : width;
        const LONG h = pictureHeight ? pictureHeight : height;
        if (intoFrames)
            return new FakeFramesVideoCodec(w, h, repeatFrame, &alive);
        return new FakeVideoCodec(codecId, w, h, &calls, &alive);
    }

    std::vector<Creation> created;
    std::vector<std::string> calls;
    int alive = 0;
    bool refuse = false;
    // Codec objects that decode into frames (FakeFramesVideoCodec), and
    // whether they put each picture out in the frame of the one before.
    bool intoFrames = false;
    bool repeatFrame = false;
    LONG pictureWidth = 0;
    LONG pictureHeight = 0;
};

class FakeSoundCodec final : public TFakeCodecObject<ISoundCodecObject> {
public:
    FakeSoundCodec(LONG codecId, LONG parameter, int* alive)
        : TFakeCodecObject(alive), m_codecId(codecId), m_parameter(parameter)
    {
    }
    LONG GetCodecId() override { return m_codecId; }
    // Each byte becomes one sample: byte * 10 + parameter.
    LONG Decode(LONG parameter, const BYTE* data, LONG size, SHORT* out, LONG* count, LONG capacity) override
    {
        const LONG n = std::min(size, capacity);
        for (LONG i = 0; i < n; ++i)
            out[i] = static_cast<SHORT>(data[i] * 10 + parameter % 1000);
        *count = n;
        return 1;
    }
    LONG Encode(const SHORT*, LONG, BYTE*, LONG*, LONG) override { return 0; }
    LONG Parameter() const { return m_parameter; }

private:
    ~FakeSoundCodec() override = default;
    LONG m_codecId;
    LONG m_parameter;
};

class FakeSoundFactory final : public TFakeFactory<ISoundCodecFactory> {
public:
    using TFakeFactory::TFakeFactory;
    ISoundCodecObject* CreateDecoder(LONG codecId, LONG parameter) override
    {
        decoders.push_back({codecId, parameter, 0, 0});
        return new FakeSoundCodec(codecId, parameter, &alive);
    }
    ISoundCodecObject* CreateEncoder(LONG codecId, LONG parameter) override
    {
        encoders.push_back({codecId, parameter, 0, 0});
        return new FakeSoundCodec(codecId, parameter, &alive);
    }
    std::vector<Creation> decoders;
    std::vector<Creation> encoders;
    int alive = 0;
};

// A module offering one factory under one interface id.
class FakeModule final : public IDllBase {
public:
    FakeModule(const IID& id, void* factory) : m_id(id), m_factory(factory) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    BOOL Init() override { return TRUE; }
    void Exit() override {}
    void* GetInterface(const GUID* id) override { return id && *id == m_id ? m_factory : nullptr; }
    const WCHAR* GetName() override { return u"fake"; }

private:
    IID m_id;
    void* m_factory;
};

} // namespace codectest
