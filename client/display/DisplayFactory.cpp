#include "client/display/DisplayFactory.h"

#include "client/display/DisplayVideoGDI.h"
#include "framework/LogWrapper.h"

#include <algorithm>
#include <array>

namespace {

const char* KindName(CDisplayFactory::Kind kind)
{
    switch (kind) {
    case CDisplayFactory::kYuv12: return "YUV12";
    case CDisplayFactory::kYuy2: return "YUY2";
    case CDisplayFactory::kOverlay: return "OVERLAY";
    case CDisplayFactory::kGdi: break;
    }
    return "GDI";
}

} // namespace

CDisplayFactory::CDisplayFactory() : m_maker(&CDisplayFactory::MakeStandard) {}

IDisplayVideo* CDisplayFactory::MakeStandard(Kind kind, const CRenderTarget& target, COLORREF background,
                                             const QImage* logo, const char* fpsFormat)
{
    // The DirectDraw renderers need a DirectDraw device, which this platform
    // does not have: they are reported unavailable.
    if (kind != kGdi)
        return nullptr;
    return new CDisplayVideoGDI(target, background, logo, fpsFormat);
}

void CDisplayFactory::SetMaker(Maker maker)
{
    CAutoLock lock(m_lock);
    m_maker = maker ? std::move(maker) : Maker(&CDisplayFactory::MakeStandard);
}

CDisplayFactory::Kind CDisplayFactory::KindForMode(int mode)
{
    switch (mode) {
    case 1: return kOverlay;
    case 2: return kYuv12;
    case 3:
    case 4: return kYuy2;
    default: return kGdi;
    }
}

void CDisplayFactory::SetMode(int mode)
{
    CAutoLock lock(m_lock);
    m_mode = std::clamp(mode, 0, 6);
}

int CDisplayFactory::GetMode()
{
    CAutoLock lock(m_lock);
    return m_mode;
}

const char* CDisplayFactory::GetModeName(int mode)
{
    static constexpr std::array<const char*, 6> kNames = {"DX default", "DX Overlay", "DX YUV12",
                                                          "DX YUY2",    "DX RGB565",  "GDI"};
    return mode >= 0 && mode < 6 ? kNames[static_cast<size_t>(mode)] : "Unknown";
}

IDisplayVideo* CDisplayFactory::TryKind(Kind kind, const CRenderTarget& target, COLORREF background,
                                        const QImage* logo, const char* fpsFormat)
{
    IDisplayVideo* renderer = m_maker(kind, target, background, logo, fpsFormat);
    if (!renderer)
        return nullptr;
    if (renderer->Init())
        return renderer;
    ReleaseRenderer(renderer);
    return nullptr;
}

IDisplayVideo* CDisplayFactory::CreateAutomatic(const CRenderTarget& target, COLORREF background,
                                                const QImage* logo, const char* fpsFormat)
{
    for (Kind kind : {kYuv12, kYuy2, kOverlay})
        if (IDisplayVideo* renderer = TryKind(kind, target, background, logo, fpsFormat))
            return renderer;
    // The last resort is kept even when its set-up fails: it still paints
    // the background, and a later window size may succeed.
    IDisplayVideo* gdi = m_maker(kGdi, target, background, logo, fpsFormat);
    if (gdi && !gdi->Init())
        GetAppLog().LogAlwaysF("Display: the GDI renderer could not be set up.");
    return gdi;
}

IDisplayVideo* CDisplayFactory::CreateRenderer(const CRenderTarget& target, COLORREF background, const QImage* logo,
                                               const char* fpsFormat)
{
    CAutoLock lock(m_lock);
    if (m_mode == 0)
        return CreateAutomatic(target, background, logo, fpsFormat);
    const Kind kind = KindForMode(m_mode);
    if (IDisplayVideo* renderer = TryKind(kind, target, background, logo, fpsFormat))
        return renderer;
    GetAppLog().LogAlwaysF("Display: the %s renderer of display mode %d could not be set up; using the automatic "
                           "choice instead.",
                           KindName(kind), m_mode);
    return CreateAutomatic(target, background, logo, fpsFormat);
}

void CDisplayFactory::ReleaseRenderer(IDisplayVideo* renderer)
{
    if (!renderer)
        return;
    CAutoLock lock(m_lock);
    renderer->Close();
    delete renderer;
}
