/*
 * Supplies camera pictures with known pixels and a ready-drawn surface, so that tests can check
 * what is drawn by reading back single pixels. SurfaceFixture hands its pictures and captions to
 * the surface, attaches a window area, draws once and then clears the dirty rectangle and the
 * repaint count, so a test sees only what it causes itself. After changing a picture or a setting,
 * a test reads the result through Pixel or AnyPixelOf, which work on a grabbed copy of the back
 * buffer. TestApp provides the one Qt application object that the drawing relies on.
 */
#pragma once
// Test pictures and the surface fixture shared by the display surface's
// tests: a 640 x 480 surface showing the 2 x 2 pattern (layout 3) with
// cameras 0..3, each with a flat picture of its own brightness and a white
// caption, drawn offscreen into the surface's back buffer.

#include "client/display/DisplayFactory.h"
#include "client/display/DisplaySurface.h"
#include "client/media/CameraBuffer.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

// A camera picture buffer holding one planar 4:2:0 picture whose luma is a
// function of the position; chroma is neutral.
class CTestPicture final : public TComImpl<ICameraBuffer> {
public:
    using Luma = std::function<BYTE(int x, int y)>;

    CTestPicture(int width, int height, BYTE y) : CTestPicture(width, height, [y](int, int) { return y; }) {}
    // Each chroma plane has half the width and half the height, so 64 x 48 gives 3072 luma bytes
    // and twice 768 for chroma. Width and height should be even, or the halved strides no longer
    // fit the planes.
    CTestPicture(int width, int height, const Luma& luma)
        : m_width(width), m_height(height), m_y(static_cast<size_t>(width * height)),
          m_u(static_cast<size_t>(width * height / 4), 128), m_v(static_cast<size_t>(width * height / 4), 128)
    {
        m_layout = BITMAPINFOHEADER{};
        m_layout.biSize = sizeof m_layout;
        m_layout.biWidth = width;
        m_layout.biHeight = height;
        SetLuma(luma);
    }
    void SetLuma(BYTE y) { SetLuma([y](int, int) { return y; }); }
    void SetLuma(const Luma& luma)
    {
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                m_y[static_cast<size_t>(y * m_width + x)] = luma(x, y);
    }
    // Flat chroma: Cb in the second plane, Cr in the third.
    void SetChroma(BYTE cb, BYTE cr)
    {
        std::fill(m_u.begin(), m_u.end(), cb);
        std::fill(m_v.begin(), m_v.end(), cr);
    }
    void SetTime(INT64 time) { m_time = time; }
    void SetExtra(std::vector<BYTE> extra) { m_extra = std::move(extra); }

    // The locks do nothing, as the planes are plain vectors; change a picture only while nothing
    // is drawing it.
    void LockRead() override {}
    void Unlock() override {}
    INT64 GetTime() override { return m_time; }
    // The count stays 1 even after SetLuma or SetChroma, so it does not reveal a changed picture.
    INT64 GetFrameCount() override { return 1; }
    const WCHAR* GetCaption() override { return nullptr; }
    const BITMAPINFOHEADER* GetLayout() override { return &m_layout; }
    BYTE* GetPlaneY() override { return m_y.data(); }
    BYTE* GetPlaneU() override { return m_u.data(); }
    BYTE* GetPlaneV() override { return m_v.data(); }
    // The rows are packed without padding, so the stride equals the plane's width; SetLuma relies
    // on the same layout.
    LONG GetStrideY() override { return m_width; }
    LONG GetStrideU() override { return m_width / 2; }
    LONG GetStrideV() override { return m_width / 2; }
    BOOL GetFrame(IFrame**) override { return FALSE; }
    BOOL CopyExtra(IBuffer*) override { return FALSE; }
    // Without extra data the pointer is null, in step with a size of 0.
    BYTE* GetExtraData() override { return m_extra.empty() ? nullptr : m_extra.data(); }
    LONG GetExtraSize() override { return static_cast<LONG>(m_extra.size()); }
    LONG IsWatermarkVerified() override { return 0; }
    HRESULT NonDelegatingQueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }

    const std::vector<BYTE>& PlaneY() const { return m_y; }

private:
    int m_width;
    int m_height;
    INT64 m_time = 0;
    BITMAPINFOHEADER m_layout;
    std::vector<BYTE> m_y, m_u, m_v;
    std::vector<BYTE> m_extra;
};

// A plain average of the three channels, not a weighted luma: pure green, RGB(0, 255, 0), gives
// 85.
inline int Luma(COLORREF c)
{
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
}

// Qt allows one application object per process and keeps references to argc and argv, so all of
// them are static. The first call creates the object; later calls return the same one.
inline QGuiApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "client_display_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

class SurfaceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_GT(m_surface.GetLayoutCount(), 16);
        m_surface.SetRepaintRequest([this] { ++m_repaints; });
        // Pure green occurs in none of the grey pictures or white captions, so a green pixel can
        // only come from the logo.
        QImage logo(30, 20, QImage::Format_RGB888);
        logo.fill(QColor(0, 255, 0));
        m_surface.SetLogoBitmap(logo);
        m_surface.SetConnectionCameraMask(0, 0xF);
        for (int i = 0; i < 4; ++i) {
            m_surface.SetCameraBuffer(i, &m_pictures[i]);
            m_surface.SetCameraSettings(i, &m_settings[i]);
        }
        m_surface.SetLayout(3, CDisplayLayout(1, 0));
        m_surface.AttachWindow(RECT{0, 0, 640, 480});
        m_surface.SetShown(true);
        m_surface.SetEnabled(true);
        m_surface.Redraw();
        // Taking the dirty rectangle empties it, so what a test finds there later comes from its
        // own changes.
        m_surface.TakeDirtyRect();
        m_repaints = 0;
    }
    COLORREF Pixel(int x, int y) const
    {
        // QRgb and COLORREF store red and blue in opposite order, so the colour is rebuilt channel
        // by channel.
        const QRgb p = m_surface.GrabBackBuffer().pixel(x, y);
        return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
    }
    bool AnyPixelOf(const RECT& r, COLORREF colour) const
    {
        // Grabbed once for the whole search, where a call of Pixel for each point would grab the
        // buffer every time. Right and bottom are exclusive, as usual for a RECT.
        const QImage image = m_surface.GrabBackBuffer();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const QRgb p = image.pixel(x, y);
                if (RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p))) ==
                    colour)
                    return true;
            }
        return false;
    }

    CDisplayFactory m_factory;
    CDisplaySurface m_surface{"display", &m_factory};
    // Four clearly different brightness values, so a pixel's luma tells which camera a cell shows.
    CTestPicture m_pictures[4] = {{64, 48, 200}, {64, 48, 40}, {64, 48, 120}, {64, 48, 90}};
    CCameraCaption m_settings[4] = {CCameraCaption("Gate"), CCameraCaption("Gate"), CCameraCaption("Gate"),
                                    CCameraCaption("Gate")};
    std::atomic<int> m_repaints{0};
};
