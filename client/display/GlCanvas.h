#pragma once
// The GL side of the OpenGL renderers: the shader programs (BT.601
// studio-range planar 4:2:0 to RGB, plain or through a small box filter for
// large reductions, and the decoration layer),
// the per-tile textures, and the drawing of a frame staged by a renderer
// (GlFrame.h). Belongs to one window and runs on the GUI thread with that
// window's context current. Written for OpenGL 2.1 and OpenGL ES 2.0, so
// software rasterisers and old GPUs run it.

#include "client/display/GlFrame.h"

#include <QOpenGLFunctions>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QOpenGLShaderProgram;

class CGlCanvas {
public:
    CGlCanvas();
    ~CGlCanvas();
    CGlCanvas(const CGlCanvas&) = delete;
    CGlCanvas& operator=(const CGlCanvas&) = delete;

    // With the context current: checks its version and compiles the
    // programs; false with the reason when either fails.
    bool Initialize(std::string& reason);
    bool IsInitialized() const { return m_initialized; }
    // With the context current: uploads the frame's changed tiles (and marks
    // them unchanged) and draws every tile over the background. The frame's
    // size is in window pixels; the framebuffer is devicePixelRatio times it.
    // The framebuffer keeps what was painted (the window preserves it):
    // a paint draws again only the tiles whose picture, decorations or
    // place changed, each clipped to its rectangle, and everything after a
    // new renderer, layout, size or Invalidate.
    void Paint(CGlFrame& frame, qreal devicePixelRatio);
    // The framebuffer's contents are lost (a new one): the next paint draws all.
    void Invalidate();
    // Paints that drew everything, and tiles drawn alone (tests).
    int GetWholePaints() const { return m_wholePaints; }
    int GetTilesDrawn() const { return m_tilesDrawn; }
    // With the context current: frees every GL object.
    void Release();

    // Whether the process can make an OpenGL context of the needed version
    // in which the programs compile. Probed once, on the GUI thread; a call
    // from another thread before that answers false.
    static bool Probe(std::string& reason);
    // The largest texture side of the probed context; 0 before the probe.
    static int ProbedMaxTextureSide() { return s_maxTextureSide.load(); }

private:
    struct CTileTextures {
        CGlPicture::Format format = CGlPicture::kNone;
        SIZE texture{};
        SIZE shown{};
        std::array<GLuint, 3> planes{};
        GLuint layer = 0;
        SIZE layerSize{};
        bool layerKeyed = false;
        bool layerClipped = false;
        std::vector<RECT> layerParts;
        RECT rect{};   // where the tile was last drawn
        RECT target{};
    };
    void DropTextures();
    void Upload(CTileTextures& textures, CGlTile& tile);
    void DrawPicture(const CTileTextures& textures, const RECT& target, const CGlFrame& frame);
    void DrawLayer(const CTileTextures& textures, const RECT& rect, const CGlFrame& frame);
    void DrawQuad(QOpenGLShaderProgram& program, const RECT& r, float u1, float v1, const CGlFrame& frame,
                  float u0 = 0.0f, float v0 = 0.0f);
    // Every tile that meets area, in order (later tiles over earlier ones).
    void DrawTiles(const CGlFrame& frame, const RECT& area);
    // Whether some tile's picture is drawn over all of r.
    bool CoveredByPicture(const CGlFrame& frame, const RECT& r) const;
    GLuint MakeTexture(GLint filter);
    void AllocateTexture(GLuint& name, GLint filter, GLenum format, int width, int height);
    // The top-left width x height of a one-channel texture from rows stride bytes apart.
    void UploadPlane(GLuint name, const BYTE* pixels, int stride, int width, int height);

    QOpenGLFunctions m_gl;
    bool m_initialized = false;
    bool m_rowLength = false; // GL_UNPACK_ROW_LENGTH is there
    int m_maxTextureSide = 0;
    static std::atomic<int> s_maxTextureSide;
    std::unique_ptr<QOpenGLShaderProgram> m_planar;
    std::unique_ptr<QOpenGLShaderProgram> m_planarBox;
    std::unique_ptr<QOpenGLShaderProgram> m_layer;
    std::uint64_t m_source = 0;
    std::uint64_t m_generation = 0;
    std::array<CTileTextures, kMaxCells> m_tiles;
    CTileTextures m_overlay; // the frame's window-sized keyed layer
    bool m_whole = true;
    SIZE m_painted{};
    COLORREF m_background = 0;
    std::vector<RECT> m_dirty; // kept: a paint allocates nothing once grown
    int m_wholePaints = 0;
    int m_tilesDrawn = 0;
};
