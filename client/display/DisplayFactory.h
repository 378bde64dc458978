#pragma once
// The renderer factory of one video window: holds the display mode (0 to 6)
// and turns it into a renderer. Mode 0 probes the OpenGL renderers of the
// off-screen modes (YUV12, YUY2, overlay) in turn and ends with the GDI
// renderer. A chosen renderer that fails to initialise (no OpenGL window,
// no context, a shader that does not compile) is replaced by the automatic
// choice instead of leaving a renderer that draws nothing; the log says so
// with the reason, once per reason rather than at every resize. An OpenGL
// that is only a software rasteriser counts as none unless forced
// (GlChoice.h).

#include "client/display/DisplayVideo.h"
#include "platform/sync/CriticalSection.h"

#include <functional>
#include <memory>
#include <string>

struct IDisplayFactory {
    virtual ~IDisplayFactory() = default;
    // Called by the display surface around the rebuild of its renderer.
    virtual void SetActive(BOOL active) = 0;
    // An initialised renderer, never null.
    virtual IDisplayVideo* CreateRenderer(const CRenderTarget& target, COLORREF background, const QImage* logo,
                                          const char* fpsFormat) = 0;
    // Closes and deletes it; null is ignored.
    virtual void ReleaseRenderer(IDisplayVideo* renderer) = 0;
    virtual int GetModeCount() = 0;
    virtual void SetMode(int mode) = 0;
    virtual int GetMode() = 0;
    virtual int GetOptions() = 0;
    virtual const char* GetModeName(int mode) = 0;
};

class CDisplayFactory : public IDisplayFactory {
public:
    enum Kind { kYuv12, kYuy2, kOverlay, kGdi };
    // Makes the (uninitialised) renderer of a kind, or null when the kind is
    // not available on this platform. Tests replace it.
    using Maker = std::function<IDisplayVideo*(Kind, const CRenderTarget&, COLORREF, const QImage*, const char*)>;

    CDisplayFactory();
    ~CDisplayFactory() override = default;

    void SetActive(BOOL) override {}
    IDisplayVideo* CreateRenderer(const CRenderTarget& target, COLORREF background, const QImage* logo,
                                  const char* fpsFormat) override;
    void ReleaseRenderer(IDisplayVideo* renderer) override;
    int GetModeCount() override { return 6; }
    void SetMode(int mode) override;
    int GetMode() override;
    int GetOptions() override { return 0; }
    const char* GetModeName(int mode) override;

    // The renderer kind a mode asks for (mode 0: none, the automatic choice).
    static Kind KindForMode(int mode);
    static IDisplayVideo* MakeStandard(Kind kind, const CRenderTarget& target, COLORREF background,
                                       const QImage* logo, const char* fpsFormat);
    void SetMaker(Maker maker);

private:
    // A set-up renderer of the kind, or null with the first reason of
    // failure kept in reason.
    IDisplayVideo* TryKind(Kind kind, const CRenderTarget& target, COLORREF background, const QImage* logo,
                           const char* fpsFormat, std::string& reason);
    IDisplayVideo* CreateAutomatic(const CRenderTarget& target, COLORREF background, const QImage* logo,
                                   const char* fpsFormat, std::string& reason);
    static Kind KindOf(IDisplayVideo* renderer);
    void LogOnce(const std::string& line);

    CCriticalSection m_lock;
    int m_mode = 0;
    Maker m_maker;
    std::string m_lastLog; // guarded by m_lock
};
