/*
 * Turns the stored display mode into a renderer that has been set up, falling back from one kind
 * to the next. CreateRenderer asks TryKind for the kind of the mode, then CreateAutomatic for a
 * substitute; mode 0 goes straight to CreateAutomatic. One reason string travels through these
 * calls and keeps the first failure, which ends up in the log line. The mode, the maker and the
 * last log line are shared under m_lock, which CreateRenderer holds from start to end, the set-up
 * of each tried renderer included.
 */
#include "client/display/DisplayFactory.h"

#include "client/display/DisplayVideoDX.h"
#include "client/display/DisplayVideoGDI.h"
#include "client/display/DisplayVideoOVR.h"
#include "client/display/GlChoice.h"
#include "framework/LogWrapper.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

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
    // The off-screen modes are OpenGL renderers; they set up only in a
    // window with an OpenGL form that can render.
    switch (kind) {
    case kYuv12: return new CDisplayVideoYUV12(target, background, logo, fpsFormat);
    case kYuy2: return new CDisplayVideoYUY2(target, background, logo, fpsFormat);
    case kOverlay: return new CDisplayVideoOVR(target, background, logo, fpsFormat);
    // Leaves the switch so that the return below serves GDI as well as a value outside the enum.
    case kGdi: break;
    }
    return new CDisplayVideoGDI(target, background, logo, fpsFormat);
}

void CDisplayFactory::SetMaker(Maker maker)
{
    CAutoLock lock(m_lock);
    // An empty maker brings MakeStandard back, so m_maker can be called without a check.
    m_maker = maker ? std::move(maker) : Maker(&CDisplayFactory::MakeStandard);
}

// Modes 3 and 4 share the YUY2 renderer. Mode 0 would come out as GDI here, so CreateRenderer
// deals with it before asking.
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
                                        const QImage* logo, const char* fpsFormat, std::string& reason)
{
    if (kind != kGdi) {
        // The process's OpenGL decision, once it was made (the window's
        // choice makes it): no context, or a software rasteriser that is not
        // forced, rules every OpenGL renderer out for the same reason. Not
        // probed here: GDI mode must not make a context.
        bool usable = true;
        std::string why;
        // Rules the kind out only when a decision exists and says no; while none has been made,
        // the renderer's own Init has to find out.
        if (glchoice::ProbedDecision(usable, why) && !usable) {
            if (reason.empty())
                reason = why;
            return nullptr;
        }
    }
    IDisplayVideo* renderer = m_maker(kind, target, background, logo, fpsFormat);
    if (!renderer) {
        // Filled only while still empty: when mode 2 falls back, the YUV12 reason outlives those
        // of the later tries.
        if (reason.empty())
            reason = std::string("no ") + KindName(kind) + " renderer on this platform";
        return nullptr;
    }
    if (renderer->Init())
        return renderer;
    // Read before ReleaseRenderer, which deletes the object that holds the error text. A renderer
    // not derived from CDisplayVideo gives no reason.
    if (const auto* base = dynamic_cast<const CDisplayVideo*>(renderer); base && reason.empty())
        reason = base->GetInitError();
    // Takes m_lock a second time, as CreateRenderer already holds it on this path; the lock must
    // let its own thread in again.
    ReleaseRenderer(renderer);
    return nullptr;
}

IDisplayVideo* CDisplayFactory::CreateAutomatic(const CRenderTarget& target, COLORREF background,
                                                const QImage* logo, const char* fpsFormat, std::string& reason)
{
    // The order of preference. After a failed mode 3, YUY2 is tried a second time here, behind
    // YUV12.
    for (Kind kind : {kYuv12, kYuy2, kOverlay})
        if (IDisplayVideo* renderer = TryKind(kind, target, background, logo, fpsFormat, reason))
            return renderer;
    // The last resort is kept even when its set-up fails: it still paints
    // the background, and a later window size may succeed.
    IDisplayVideo* gdi = m_maker(kGdi, target, background, logo, fpsFormat);
    if (gdi && !gdi->Init())
        GetAppLog().LogAlwaysF("Display: the GDI renderer could not be set up.");
    return gdi;
}

// Remembers one line only, so a text is logged again once a different one has come between.
void CDisplayFactory::LogOnce(const std::string& line)
{
    // A window makes a renderer at every resize: the same reason is said once.
    if (line == m_lastLog)
        return;
    m_lastLog = line;
    GetAppLog().LogAlwaysF("%s", line.c_str());
}

IDisplayVideo* CDisplayFactory::CreateRenderer(const CRenderTarget& target, COLORREF background, const QImage* logo,
                                               const char* fpsFormat)
{
    CAutoLock lock(m_lock);
    std::string reason;
    if (m_mode == 0) {
        IDisplayVideo* renderer = CreateAutomatic(target, background, logo, fpsFormat, reason);
        // Mode 0 is logged only when the choice ended at GDI; a failed YUV12 followed by a working
        // YUY2 stays silent.
        if (renderer && KindOf(renderer) == kGdi && !reason.empty())
            LogOnce("Display: no OpenGL renderer is available (" + reason + "); using the GDI renderer.");
        return renderer;
    }
    const Kind kind = KindForMode(m_mode);
    if (IDisplayVideo* renderer = TryKind(kind, target, background, logo, fpsFormat, reason))
        return renderer;
    // Reached by a GDI mode too when its Init fails, so mode 5 can end with an OpenGL renderer.
    IDisplayVideo* renderer = CreateAutomatic(target, background, logo, fpsFormat, reason);
    char line[512];
    const std::string why = reason.empty() ? std::string() : " (" + reason + ")";
    // A long reason is cut to fit the buffer, and LogOnce then compares the cut text.
    std::snprintf(line, sizeof line,
                  "Display: the %s renderer of display mode %d could not be set up%s; using the %s renderer instead.",
                  KindName(kind), m_mode, why.c_str(), renderer ? KindName(KindOf(renderer)) : "no");
    LogOnce(line);
    return renderer;
}

// Tells the kind from the renderer's type text, since a replaced maker may return other classes. A
// text without one of the three words counts as GDI, which also decides whether mode 0 logs its
// fallback.
CDisplayFactory::Kind CDisplayFactory::KindOf(IDisplayVideo* renderer)
{
    const std::wstring type = renderer->GetTypeText();
    if (type.find(L"YUV12") != std::wstring::npos)
        return kYuv12;
    if (type.find(L"YUY2") != std::wstring::npos)
        return kYuy2;
    if (type.find(L"OVERLAY") != std::wstring::npos)
        return kOverlay;
    return kGdi;
}

void CDisplayFactory::ReleaseRenderer(IDisplayVideo* renderer)
{
    if (!renderer)
        return;
    CAutoLock lock(m_lock);
    renderer->Close();
    delete renderer;
}
