#pragma once
// The GL side of the OpenGL renderers: the shader programs (BT.601
// studio-range planar and packed YUY2 to RGB, and the decoration layer),
// the per-tile textures, and the drawing of a frame staged by a renderer
// (GlFrame.h). Belongs to one window and runs on the GUI thread with that
// window's context current. Written for OpenGL 2.1 and OpenGL ES 2.0, so
// software rasterisers and old GPUs run it.

#include "client/display/GlFrame.h"

#include <QOpenGLFunctions>

#include <array>
#include <memory>
#include <string>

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
    void Paint(CGlFrame& frame, qreal devicePixelRatio);
    // With the context current: frees every GL object.
    void Release();

    // Whether the process can make an OpenGL context of the needed version
    // in which the programs compile. Probed once, on the GUI thread; a call
    // from another thread before that answers false.
    static bool Probe(std::string& reason);

private:
    struct CTileTextures {
        CGlPicture::Format format = CGlPicture::kNone;
        SIZE texture{};
        SIZE shown{};
        std::array<GLuint, 3> planes{};
        GLuint layer = 0;
        SIZE layerSize{};
        bool layerKeyed = false;
    };
    void DropTextures();
    void Upload(CTileTextures& textures, CGlTile& tile);
    void DrawPicture(const CTileTextures& textures, const RECT& target, const CGlFrame& frame);
    void DrawLayer(const CTileTextures& textures, const RECT& rect, const CGlFrame& frame);
    void DrawQuad(QOpenGLShaderProgram& program, const RECT& r, float u1, float v1, const CGlFrame& frame);
    GLuint MakeTexture(GLint filter);
    void SetTexture(GLuint& name, GLint filter, GLenum format, int width, int height, const void* pixels,
                    bool resize);

    QOpenGLFunctions m_gl;
    bool m_initialized = false;
    std::unique_ptr<QOpenGLShaderProgram> m_planar;
    std::unique_ptr<QOpenGLShaderProgram> m_packed;
    std::unique_ptr<QOpenGLShaderProgram> m_layer;
    std::uint64_t m_source = 0;
    std::uint64_t m_generation = 0;
    std::array<CTileTextures, kMaxCells> m_tiles;
};
