/*
 * Draws video tiles and their decoration layers with OpenGL, repainting only what changed since
 * the last paint. Initialize checks the current context and builds three shader programs. Paint
 * first uploads changed pictures and layers into textures kept for each tile, gathers the
 * rectangles they touch, and then has DrawTiles repaint those rectangles, or the whole window,
 * through DrawPicture, DrawLayer and DrawQuad. This relies on the framebuffer keeping its contents
 * between paints. The calls that touch textures or programs need the same context current, from
 * Initialize to Release.
 */
#include "client/display/GlCanvas.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>

// Not in OpenGL ES 2.0's headers; used only where the context takes it.
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace {

// Positions in window pixels, y down; texture coordinates as given.
const char* const kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_tex;
uniform vec2 u_window;
varying vec2 v_tex;
void main()
{
    v_tex = a_tex;
    gl_Position = vec4(a_pos.x * 2.0 / u_window.x - 1.0, 1.0 - a_pos.y * 2.0 / u_window.y, 0.0, 1.0);
}
)";

// OpenGL ES has no default float precision in fragment shaders, so this goes in front of each
// fragment source. Desktop GL does not define GL_ES and skips it.
const char* const kPrecision = R"(
#ifdef GL_ES
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif
)";

// BT.601, studio range (Y 16..235, chroma 16..240), the same conversion as
// the GDI path's. Coordinates are clamped to the picture's own texels, so
// linear filtering never reaches into the rest of a texture larger than
// the picture.
const char* const kYuvToRgb = R"(
vec4 YuvToRgb(float y, float cb, float cr)
{
    float l = 1.1643836 * (y - 0.0627451);
    float u = cb - 0.5019608;
    float v = cr - 0.5019608;
    return vec4(l + 1.5960268 * v, l - 0.3917623 * u - 0.8129676 * v, l + 2.0172321 * u, 1.0);
}
)";

// Relies on kPrecision and kYuvToRgb being placed in front. Luma and chroma share one normalized
// coordinate but have their own clamps, as half a texel is twice as wide in a half-size plane.
const char* const kPlanarShader = R"(
uniform sampler2D u_y;
uniform sampler2D u_cb;
uniform sampler2D u_cr;
uniform vec4 u_lumaClamp;
uniform vec4 u_chromaClamp;
varying vec2 v_tex;
void main()
{
    vec2 lt = clamp(v_tex, u_lumaClamp.xy, u_lumaClamp.zw);
    vec2 ct = clamp(v_tex, u_chromaClamp.xy, u_chromaClamp.zw);
    gl_FragColor = YuvToRgb(texture2D(u_y, lt).r, texture2D(u_cb, ct).r, texture2D(u_cr, ct).r);
}
)";

// A large reduction (a screen pixel covering more than two texels of the
// picture one way): four bilinear taps a quarter of the pixel's footprint
// from its middle, so the luma is a small box filter over the pixel's
// texels instead of a blend of the two or four nearest (which would shimmer
// like a nearest-neighbour pick). Chroma has half the texels: one tap.
const char* const kPlanarBoxShader = R"(
uniform sampler2D u_y;
uniform sampler2D u_cb;
uniform sampler2D u_cr;
uniform vec4 u_lumaClamp;
uniform vec4 u_chromaClamp;
uniform vec2 u_tap;
varying vec2 v_tex;
float Luma(vec2 t)
{
    return texture2D(u_y, clamp(t, u_lumaClamp.xy, u_lumaClamp.zw)).r;
}
void main()
{
    float y = 0.25 * (Luma(v_tex - u_tap) + Luma(v_tex + u_tap) + Luma(v_tex + vec2(u_tap.x, -u_tap.y)) +
                      Luma(v_tex + vec2(-u_tap.x, u_tap.y)));
    vec2 ct = clamp(v_tex, u_chromaClamp.xy, u_chromaClamp.zw);
    gl_FragColor = YuvToRgb(y, texture2D(u_cb, ct).r, texture2D(u_cr, ct).r);
}
)";

// The decoration layer: premultiplied ARGB as QImage keeps it (B, G, R, A
// in memory), or opaque with a key colour that lets the picture through.
const char* const kLayerShader = R"(
uniform sampler2D u_layer;
uniform float u_keyed;
uniform vec3 u_key;
varying vec2 v_tex;
void main()
{
    vec4 c = texture2D(u_layer, v_tex).bgra;
    if (u_keyed > 0.5) {
        if (all(lessThan(abs(c.rgb - u_key), vec3(0.002))))
            discard;
        c.a = 1.0;
    }
    gl_FragColor = c;
}
)";

bool Build(std::unique_ptr<QOpenGLShaderProgram>& program, const QByteArray& fragment, std::string& reason)
{
    program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment)) {
        reason = "a shader does not compile: " + program->log().toStdString();
        return false;
    }
    // Locations take effect at linking, so they are bound before it. DrawQuad feeds attributes 0
    // and 1 for whichever program is in use.
    program->bindAttributeLocation("a_pos", 0);
    program->bindAttributeLocation("a_tex", 1);
    if (!program->link()) {
        reason = "a shader program does not link: " + program->log().toStdString();
        return false;
    }
    return true;
}

// Above this many texels per target pixel (either way) the picture is
// reduced through the box filter; up to it the two by two texels of
// linear filtering take in most of a pixel's footprint. The box filter
// samples twice as much, and on a software rasteriser the shading is most
// of a paint's cost.
constexpr float kBoxReduction = 3.0f;

// COLORREF keeps red in the lowest byte: shift 0 is red, 8 green, 16 blue.
float Rgb(COLORREF c, int shift) { return static_cast<float>((c >> shift) & 0xFF) / 255.0f; }

} // namespace

std::atomic<int> CGlCanvas::s_maxTextureSide{0};

CGlCanvas::CGlCanvas() = default;
CGlCanvas::~CGlCanvas() = default;

bool CGlCanvas::Initialize(std::string& reason)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        reason = "no OpenGL context is current";
        return false;
    }
    const QSurfaceFormat format = context->format();
    const bool es = context->isOpenGLES();
    const auto version = std::make_pair(format.majorVersion(), format.minorVersion());
    if (es ? version < std::make_pair(2, 0) : version < std::make_pair(2, 1)) {
        reason = "the OpenGL context is version " + std::to_string(version.first) + "." +
                 std::to_string(version.second) + (es ? " ES" : "") + ", below 2.1 (ES 2.0)";
        return false;
    }
    m_gl.initializeOpenGLFunctions();
    const QByteArray common = QByteArray(kPrecision) + kYuvToRgb;
    if (!Build(m_planar, common + kPlanarShader, reason) || !Build(m_planarBox, common + kPlanarBoxShader, reason) ||
        !Build(m_layer, QByteArray(kPrecision) + kLayerShader, reason)) {
        // Release does nothing while m_initialized is false, so programs already built are dropped
        // here, while the context is still current.
        m_planar.reset();
        m_planarBox.reset();
        m_layer.reset();
        return false;
    }
    // Rows of a decoded picture are usually padded: a context that takes a
    // row length uploads each plane in one call, another row by row.
    m_rowLength = !es || version.first >= 3 || context->hasExtension("GL_EXT_unpack_subimage");
    GLint maxSide = 0;
    m_gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    m_maxTextureSide = maxSide;
    m_initialized = true;
    return true;
}

// Deleting GL objects needs their context current, so this must run before the context goes away.
// Setting m_whole makes a later Initialize start with a full paint.
void CGlCanvas::Release()
{
    if (!m_initialized)
        return;
    DropTextures();
    m_planar.reset();
    m_planarBox.reset();
    m_layer.reset();
    m_initialized = false;
    m_whole = true;
}

// Tries once per process whether Initialize succeeds, and answers later calls from the stored
// result. On success reason carries the renderer's name, on failure the cause. The mutex guards
// the static results against calls from several threads.
bool CGlCanvas::Probe(std::string& reason)
{
    static std::mutex lock;
    static bool probed = false;
    static bool ok = false;
    static std::string why;
    std::lock_guard<std::mutex> guard(lock);
    reason.clear();
    if (!probed) {
        QCoreApplication* app = QCoreApplication::instance();
        // A first call from another thread gets false, but nothing is stored, so a later call on
        // the GUI thread still probes.
        if (!app || QThread::currentThread() != app->thread()) {
            reason = "OpenGL has not been probed on the GUI thread";
            return false;
        }
        // Set before the attempt: a failure is remembered too and not tried again.
        probed = true;
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface)) {
            why = "no OpenGL context can be made on this display";
        } else {
            CGlCanvas canvas;
            ok = canvas.Initialize(why);
            s_maxTextureSide.store(canvas.m_maxTextureSide);
            if (ok) {
                QOpenGLFunctions* f = context.functions();
                why = reinterpret_cast<const char*>(f->glGetString(GL_RENDERER));
            }
            // Before doneCurrent, since deleting the programs needs the context.
            canvas.Release();
            context.doneCurrent();
        }
    }
    reason = why;
    return ok;
}

// Deletes the textures and returns their records to the defaults, so that no deleted name can be
// bound or deleted again.
void CGlCanvas::DropTextures()
{
    if (m_overlay.layer)
        m_gl.glDeleteTextures(1, &m_overlay.layer);
    m_overlay = CTileTextures{};
    for (CTileTextures& t : m_tiles) {
        for (GLuint& name : t.planes)
            if (name) {
                m_gl.glDeleteTextures(1, &name);
                name = 0;
            }
        if (t.layer)
            m_gl.glDeleteTextures(1, &t.layer);
        t = CTileTextures{};
    }
}

GLuint CGlCanvas::MakeTexture(GLint filter)
{
    GLuint name = 0;
    m_gl.glGenTextures(1, &name);
    m_gl.glBindTexture(GL_TEXTURE_2D, name);
    // There are no mipmaps, and the default minifying filter would need them: such a texture is
    // incomplete and samples as black. Clamping to the edge is what ES 2.0 demands for sizes that
    // are not powers of two.
    m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

// Gives a texture new storage, creating it first when name is 0. The texels are undefined until
// uploaded, which is one reason why DrawPicture clamps its coordinates to the shown part. Internal
// and pixel format are the same, as ES 2.0 requires.
void CGlCanvas::AllocateTexture(GLuint& name, GLint filter, GLenum format, int width, int height)
{
    if (!name)
        name = MakeTexture(filter);
    m_gl.glBindTexture(GL_TEXTURE_2D, name);
    m_gl.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                      nullptr);
}

// Copies one plane into the texture's top-left corner, in one call where the row layout allows it.
// Expects GL_UNPACK_ALIGNMENT 1, which Upload sets.
void CGlCanvas::UploadPlane(GLuint name, const BYTE* pixels, int stride, int width, int height)
{
    m_gl.glBindTexture(GL_TEXTURE_2D, name);
    if (stride == width) {
        m_gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, pixels);
    } else if (m_rowLength) {
        m_gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
        m_gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, pixels);
        // Row length is context state; left set, it would skew the next tight upload.
        m_gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        for (int y = 0; y < height; ++y)
            m_gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                                 pixels + static_cast<std::ptrdiff_t>(y) * stride);
    }
}

// Moves what the tile marks as changed into its textures, then clears the marks. The tile gives up
// its data: the frame is released and the layer image emptied.
void CGlCanvas::Upload(CTileTextures& t, CGlTile& tile)
{
    // With the default alignment of 4, a tight chroma row of 958 bytes would be read as if it were
    // 960 long.
    m_gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (tile.pictureChanged) {
        CGlPicture& p = tile.picture;
        // A picture of another format or without size uploads nothing and the textures keep the
        // earlier one; its frame is still released and its mark cleared.
        if (p.format == CGlPicture::kPlanar && p.shown.cx >= 1 && p.shown.cy >= 1) {
            // The textures are kept per tile and only re-allocated when the
            // picture texture grows; each picture is a sub-image upload.
            const bool resize = p.format != t.format || p.texture.cx != t.texture.cx || p.texture.cy != t.texture.cy;
            if (resize) {
                AllocateTexture(t.planes[0], GL_LINEAR, GL_LUMINANCE, p.texture.cx, p.texture.cy);
                AllocateTexture(t.planes[1], GL_LINEAR, GL_LUMINANCE, p.texture.cx / 2, p.texture.cy / 2);
                AllocateTexture(t.planes[2], GL_LINEAR, GL_LUMINANCE, p.texture.cx / 2, p.texture.cy / 2);
            }
            const BYTE* planes[3];
            int strides[3];
            if (p.frame) {
                std::copy(p.framePlanes, p.framePlanes + 3, planes);
                std::copy(p.frameStrides, p.frameStrides + 3, strides);
            } else {
                BYTE* own[3];
                p.PlanarPlanes(own, strides);
                std::copy(own, own + 3, planes);
            }
            // A sub-image that reaches past the texture is a GL error and uploads nothing, hence
            // the limits.
            const int w = std::min<int>(p.shown.cx, p.texture.cx);
            const int h = std::min<int>(p.shown.cy, p.texture.cy);
            // An odd size rounds up so that the last luma column has its chroma: shown 1919 gives
            // 960, as long as the texture has that many.
            const int cw = std::min<int>((w + 1) / 2, p.texture.cx / 2);
            const int ch = std::min<int>((h + 1) / 2, p.texture.cy / 2);
            UploadPlane(t.planes[0], planes[0], strides[0], w, h);
            UploadPlane(t.planes[1], planes[1], strides[1], cw, ch);
            UploadPlane(t.planes[2], planes[2], strides[2], cw, ch);
            t.format = p.format;
            t.texture = p.texture;
            t.shown = p.shown;
        }
        // Uploaded: the decoded frame goes back to its pool.
        p.ReleaseFrame();
        tile.pictureChanged = false;
    }
    if (tile.layerChanged) {
        if (tile.layer.isNull()) {
            if (t.layer)
                m_gl.glDeleteTextures(1, &t.layer);
            t.layer = 0;
            t.layerSize = SIZE{};
        } else {
            const QImage& image = tile.layer;
            if (!t.layer || image.width() != t.layerSize.cx || image.height() != t.layerSize.cy) {
                if (!t.layer)
                    t.layer = MakeTexture(GL_NEAREST);
                m_gl.glBindTexture(GL_TEXTURE_2D, t.layer);
                // The bytes are B, G, R, A but are sent as GL_RGBA; the layer shader's .bgra puts
                // them in order again.
                m_gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA,
                                  GL_UNSIGNED_BYTE, image.constBits());
            } else {
                // 32-bit rows are 4-byte aligned and tight: width * 4 bytes.
                // Of a layer that says what changed, only that part.
                RECT part{0, 0, image.width(), image.height()};
                // A part narrower than the image can be sent only with row length support;
                // otherwise, or with an empty layerDirty, the whole image goes up.
                const RECT whole = part;
                if (m_rowLength && !IsRectEmpty(&tile.layerDirty))
                    IntersectRect(&part, &tile.layerDirty, &whole);
                m_gl.glBindTexture(GL_TEXTURE_2D, t.layer);
                if (!IsRectEmpty(&part)) {
                    if (!EqualRect(&part, &whole))
                        m_gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, image.width());
                    m_gl.glTexSubImage2D(GL_TEXTURE_2D, 0, part.left, part.top, part.right - part.left,
                                         part.bottom - part.top, GL_RGBA, GL_UNSIGNED_BYTE,
                                         image.constScanLine(part.top) + static_cast<std::ptrdiff_t>(part.left) * 4);
                    m_gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                }
            }
            t.layerSize = SIZE{image.width(), image.height()};
            t.layerKeyed = tile.layerKeyed;
            t.layerClipped = tile.layerClipped;
            t.layerParts.swap(tile.layerParts);
        }
        // The window keeps no copy: the texture is the layer now.
        tile.layer = QImage();
        tile.layerChanged = false;
    }
}

// Draws r as a strip of two triangles, with u0, v0 at its top-left and u1, v1 at its bottom-right.
// r is in window pixels, which the vertex shader converts. The program must be bound already, as
// setUniformValue acts on the bound one.
void CGlCanvas::DrawQuad(QOpenGLShaderProgram& program, const RECT& r, float u1, float v1, const CGlFrame& frame,
                         float u0, float v0)
{
    const GLfloat positions[] = {static_cast<GLfloat>(r.left),  static_cast<GLfloat>(r.top),
                                 static_cast<GLfloat>(r.right), static_cast<GLfloat>(r.top),
                                 static_cast<GLfloat>(r.left),  static_cast<GLfloat>(r.bottom),
                                 static_cast<GLfloat>(r.right), static_cast<GLfloat>(r.bottom)};
    const GLfloat coords[] = {u0, v0, u1, v0, u0, v1, u1, v1};
    program.setUniformValue("u_window", static_cast<GLfloat>(frame.width), static_cast<GLfloat>(frame.height));
    // The arrays live on the stack; with a buffer bound, GL would take their addresses for offsets
    // into it.
    m_gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_gl.glEnableVertexAttribArray(0);
    m_gl.glEnableVertexAttribArray(1);
    m_gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    m_gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, coords);
    m_gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_gl.glDisableVertexAttribArray(0);
    m_gl.glDisableVertexAttribArray(1);
}

void CGlCanvas::DrawPicture(const CTileTextures& t, const RECT& target, const CGlFrame& frame)
{
    if (t.format != CGlPicture::kPlanar)
        return;
    const float w = static_cast<float>(t.texture.cx);
    const float h = static_cast<float>(t.texture.cy);
    // The picture may fill only part of its texture: 1080 rows shown of 1088 give v1 = 0.9926.
    const float u1 = static_cast<float>(t.shown.cx) / w;
    const float v1 = static_cast<float>(t.shown.cy) / h;
    // Texels of the picture per pixel of the target, each way.
    const float across = static_cast<float>(t.shown.cx) / static_cast<float>(std::max<LONG>(target.right - target.left, 1));
    const float down = static_cast<float>(t.shown.cy) / static_cast<float>(std::max<LONG>(target.bottom - target.top, 1));
    // 1920 texels on 640 pixels are exactly 3 and stay with plain filtering; on 480 pixels they
    // are 4 and use the box. One direction above the limit is enough.
    const bool box = across > kBoxReduction || down > kBoxReduction;
    QOpenGLShaderProgram& program = box ? *m_planarBox : *m_planar;
    program.bind();
    for (int i = 0; i < 3; ++i) {
        m_gl.glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        m_gl.glBindTexture(GL_TEXTURE_2D, t.planes[static_cast<size_t>(i)]);
    }
    program.setUniformValue("u_y", 0);
    program.setUniformValue("u_cb", 1);
    program.setUniformValue("u_cr", 2);
    const float cw = w / 2.0f;
    const float ch = h / 2.0f;
    // At least 1, so that for a picture one texel wide the clamp's upper bound does not fall below
    // its lower one, which GLSL leaves undefined.
    const float sw = std::max(static_cast<float>(t.shown.cx / 2), 1.0f);
    const float sh = std::max(static_cast<float>(t.shown.cy / 2), 1.0f);
    // The bounds lie half a texel inside the edges, where linear filtering reads the edge texel
    // alone.
    program.setUniformValue("u_lumaClamp", 0.5f / w, 0.5f / h, (static_cast<float>(t.shown.cx) - 0.5f) / w,
                            (static_cast<float>(t.shown.cy) - 0.5f) / h);
    program.setUniformValue("u_chromaClamp", 0.5f / cw, 0.5f / ch, (sw - 0.5f) / cw, (sh - 0.5f) / ch);
    // At 4 texels per pixel the taps lie one texel from the middle each way.
    if (box)
        program.setUniformValue("u_tap", std::max(across, 1.0f) * 0.25f / w, std::max(down, 1.0f) * 0.25f / h);
    DrawQuad(program, target, u1, v1, frame);
    // Upload binds textures without choosing a unit, so unit 0 must be active again.
    m_gl.glActiveTexture(GL_TEXTURE0);
}

void CGlCanvas::DrawLayer(const CTileTextures& t, const RECT& rect, const CGlFrame& frame)
{
    if (t.layerClipped && t.layerParts.empty())
        return;
    QOpenGLShaderProgram& program = *m_layer;
    program.bind();
    m_gl.glActiveTexture(GL_TEXTURE0);
    m_gl.glBindTexture(GL_TEXTURE_2D, t.layer);
    program.setUniformValue("u_layer", 0);
    program.setUniformValue("u_keyed", t.layerKeyed ? 1.0f : 0.0f);
    program.setUniformValue("u_key", Rgb(CGlFrame::kKeyColour, 0), Rgb(CGlFrame::kKeyColour, 8),
                            Rgb(CGlFrame::kKeyColour, 16));
    m_gl.glEnable(GL_BLEND);
    // Premultiplied colour is added as it is, over what alpha leaves of the picture:
    // half-transparent white is 0.5 in all four channels. A keyed layer gets alpha 1 in the shader
    // and so replaces the picture except where the key is discarded.
    m_gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The layer is drawn one texel per pixel from the tile's top-left; of a
    // clipped one only the parts that hold something.
    const float w = static_cast<float>(std::max<LONG>(t.layerSize.cx, 1));
    const float h = static_cast<float>(std::max<LONG>(t.layerSize.cy, 1));
    const auto part = [&](const RECT& p) {
        const RECT r{rect.left + p.left, rect.top + p.top, rect.left + p.right, rect.top + p.bottom};
        DrawQuad(program, r, static_cast<float>(p.right) / w, static_cast<float>(p.bottom) / h, frame,
                 static_cast<float>(p.left) / w, static_cast<float>(p.top) / h);
    };
    if (t.layerClipped)
        for (const RECT& p : t.layerParts)
            part(p);
    else
        part(RECT{0, 0, t.layerSize.cx, t.layerSize.cy});
    m_gl.glDisable(GL_BLEND);
}

void CGlCanvas::Invalidate() { m_whole = true; }

// Paints whatever overlaps area: in each tile the picture, then the layer above it, and the
// overlay last, over the tiles. area only selects tiles; quads are drawn in full and the scissor
// box set by Paint does the cutting.
void CGlCanvas::DrawTiles(const CGlFrame& frame, const RECT& area)
{
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const CGlTile& tile = frame.tiles[i];
        const CTileTextures& t = m_tiles[i];
        RECT common{};
        if (IsRectEmpty(&tile.rect) || !IntersectRect(&common, &tile.rect, &area))
            continue;
        if (!IsRectEmpty(&tile.target) && t.format != CGlPicture::kNone)
            DrawPicture(t, tile.target, frame);
        if (t.layer)
            DrawLayer(t, tile.rect, frame);
    }
    if (m_overlay.layer)
        DrawLayer(m_overlay, RECT{0, 0, frame.width, frame.height}, frame);
}

// True when one tile's picture alone contains r. Pictures are opaque, so the clear can be spared;
// an r covered by two pictures together gives false and costs just a needless clear.
bool CGlCanvas::CoveredByPicture(const CGlFrame& frame, const RECT& r) const
{
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const RECT& target = frame.tiles[i].target;
        if (m_tiles[i].format != CGlPicture::kNone && !IsRectEmpty(&target) && target.left <= r.left &&
            target.top <= r.top && target.right >= r.right && target.bottom >= r.bottom)
            return true;
    }
    return false;
}

void CGlCanvas::Paint(CGlFrame& frame, qreal devicePixelRatio)
{
    if (!m_initialized || frame.width < 1 || frame.height < 1)
        return;
    if (frame.source != m_source || frame.generation != m_generation) {
        DropTextures();
        m_source = frame.source;
        m_generation = frame.generation;
        m_whole = true;
    }
    if (frame.width != m_painted.cx || frame.height != m_painted.cy || frame.background != m_background) {
        m_painted = SIZE{frame.width, frame.height};
        m_background = frame.background;
        m_whole = true;
    }
    // The tiles whose picture, layer or place changed since the last paint
    // are drawn again; the framebuffer keeps the rest.
    m_dirty.clear();
    if (frame.overlay.layerChanged) {
        const RECT changed = frame.overlay.layerDirty;
        // An overlay that appears or goes away, or does not say what changed, affects the whole
        // window.
        const bool had = m_overlay.layer != 0;
        Upload(m_overlay, frame.overlay);
        if (IsRectEmpty(&changed) || !had || !m_overlay.layer)
            m_whole = true;
        else
            m_dirty.push_back(changed);
    }
    // Runs for a whole paint too, since the textures and remembered places must be current before
    // drawing.
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        CGlTile& tile = frame.tiles[i];
        CTileTextures& t = m_tiles[i];
        const bool moved = !EqualRect(&tile.rect, &t.rect) || !EqualRect(&tile.target, &t.target);
        if (tile.pictureChanged || tile.layerChanged)
            Upload(t, tile);
        else if (!moved)
            continue;
        if (!IsRectEmpty(&t.rect) && !EqualRect(&t.rect, &tile.rect))
            m_dirty.push_back(t.rect); // where it was: background again
        t.rect = tile.rect;
        t.target = tile.target;
        if (!IsRectEmpty(&tile.rect))
            m_dirty.push_back(tile.rect);
    }
    const qreal ratio = devicePixelRatio;
    // The viewport is in device pixels, while the shader's u_window stays in window pixels, so
    // quads scale with the ratio by themselves.
    m_gl.glViewport(0, 0, static_cast<GLsizei>(frame.width * ratio), static_cast<GLsizei>(frame.height * ratio));
    m_gl.glDisable(GL_DEPTH_TEST);
    m_gl.glClearColor(Rgb(frame.background, 0), Rgb(frame.background, 8), Rgb(frame.background, 16), 1.0f);
    if (m_whole) {
        // glClear obeys the scissor box, which must be off to reach the whole window.
        m_gl.glDisable(GL_SCISSOR_TEST);
        m_gl.glClear(GL_COLOR_BUFFER_BIT);
        DrawTiles(frame, RECT{0, 0, frame.width, frame.height});
        m_whole = false;
        ++m_wholePaints;
    } else if (!m_dirty.empty()) {
        m_gl.glEnable(GL_SCISSOR_TEST);
        // Each rectangle is built up again from the background or from a covering picture, so
        // overlapping rectangles do not blend a translucent layer over its own earlier drawing.
        for (const RECT& r : m_dirty) {
            // Scissor boxes count from the bottom-left, in device pixels.
            const auto x = static_cast<GLint>(std::floor(r.left * ratio));
            const auto y = static_cast<GLint>(std::floor((frame.height - r.bottom) * ratio));
            // Rounding goes outwards so that no edge pixel is missed: at ratio 1.5, left 101 and
            // right 201 become 151 and 302, 151 wide.
            const auto w = static_cast<GLsizei>(std::ceil(r.right * ratio)) - x;
            const auto h = static_cast<GLsizei>(std::ceil((frame.height - r.top) * ratio)) - y;
            m_gl.glScissor(x, y, w, h);
            // A picture that covers the whole rectangle leaves nothing of
            // the background to show: no clear.
            if (!CoveredByPicture(frame, r))
                m_gl.glClear(GL_COLOR_BUFFER_BIT);
            DrawTiles(frame, r);
        }
        m_gl.glDisable(GL_SCISSOR_TEST);
        m_tilesDrawn += static_cast<int>(m_dirty.size());
    }
    m_gl.glBindTexture(GL_TEXTURE_2D, 0);
    m_gl.glUseProgram(0);
}
