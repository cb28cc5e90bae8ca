#include "render/gl/GLRenderer.h"

#include "base/Log.h"
#include "render/Capture.h"
#include "render/Texture2D.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace ke {

namespace {

const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform vec4 u_transform;
uniform vec2 u_texScale;
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position * u_transform.xy + u_transform.zw, 0.0, 1.0);
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texCoord = a_texCoord * u_texScale;
}
)";

const char* kFragmentShader = R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

// Batches whose every vertex is opaque white draw the texture as it is: one multiply a pixel fewer, which a
// software GL feels (the picture is the same: the tint multiplies by one).
const char* kPlainFragmentShader = R"(
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// Stencil shapes: pixels at or below the threshold leave the stencil alone.
const char* kAlphaTestFragmentShader = R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform mediump float u_alphaThreshold;
void main() {
    lowp vec4 color = texture2D(u_texture, v_texCoord) * v_color;
    if (color.a <= u_alphaThreshold) {
        discard;
    }
    gl_FragColor = color;
}
)";

constexpr GLuint kPosition = 0;
constexpr GLuint kColor = 1;
constexpr GLuint kTexCoord = 2;
constexpr std::size_t kMaxVertices = 65536;
constexpr std::size_t kMaxQuads = kMaxVertices / 4;
constexpr std::size_t kOutlineCorners = PictureOutline::kCorners;
constexpr std::size_t kOutlineIndices = 3 * (kOutlineCorners - 2);
constexpr std::size_t kMaxOutlines = kMaxVertices / kOutlineCorners;
// GL_QUADS of desktop GL (the GL ES headers do not name it); used only on desktop GL contexts.
constexpr GLenum kGLQuads = 0x0007;
// Streamed vertex buffers used in turn, so a batch never rewrites the buffer the previous one draws from.
constexpr std::size_t kVertexBufferRing = 3;
// Frames without a stencil clip after which frames start on the main target again.
constexpr int kFramesBeforeLeavingCanvas = 30;

// What the GPU reads per vertex. Position and straight colour as given; texture coordinates either as
// floats or, when every coordinate of a batch is a whole texel of a power-of-two texture, as 16-bit texel
// numbers the shader scales by 1/size (exact: a power of two's reciprocal multiplies without rounding).
struct FloatVertex {
    float x, y;
    uint32_t rgba;
    float u, v;
};
struct TexelVertex {
    float x, y;
    uint32_t rgba;
    uint16_t u, v;
};
static_assert(sizeof(FloatVertex) == 20 && sizeof(TexelVertex) == 16, "packed vertex layouts");
enum class Coords : uint8_t { Float, Texels };

// Around each quad's edge (bl br tr tl, what GL_QUADS wants) as triangles bl br tl and br tr tl.
void appendQuadIndices(std::vector<uint16_t>& out, uint16_t b) {
    const uint16_t idx[6] = {b,
                             static_cast<uint16_t>(b + 1),
                             static_cast<uint16_t>(b + 3),
                             static_cast<uint16_t>(b + 1),
                             static_cast<uint16_t>(b + 2),
                             static_cast<uint16_t>(b + 3)};
    out.insert(out.end(), idx, idx + 6);
}

// An outline's corners as a fan from its first corner.
void appendOutlineIndices(std::vector<uint16_t>& out, uint16_t b) {
    for (std::size_t k = 1; k + 1 < kOutlineCorners; ++k) {
        const uint16_t idx[3] = {b, static_cast<uint16_t>(b + k), static_cast<uint16_t>(b + k + 1)};
        out.insert(out.end(), idx, idx + 3);
    }
}

uint32_t packColor(const Vertex& v) {
    uint32_t rgba;
    const uint8_t bytes[4] = {v.r, v.g, v.b, v.a};
    std::memcpy(&rgba, bytes, 4);
    return rgba;
}

struct Program {
    GLuint id = 0;
    GLint transform = -1;
    GLint texScale = -1;
    GLint texture = -1;
    GLint alphaThreshold = -1;
    // Uniform values last set, so an unchanged value is not sent again.
    uint64_t transformVersion = 0;
    float texScale0 = -1.f, texScale1 = -1.f;
    float threshold = -1.f;
};

GLuint compileShader(GLenum type, const std::string& source) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {0};
        glGetShaderInfoLog(shader, sizeof info - 1, nullptr, info);
        KE_LOG_ERROR("GLRenderer: shader does not compile: %s", info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool linkProgram(Program& program, const std::string& header, const std::string& fragmentHeader,
                 const char* fragment) {
    GLuint vs = compileShader(GL_VERTEX_SHADER, header + kVertexShader);
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, header + fragmentHeader + fragment);
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glBindAttribLocation(id, kPosition, "a_position");
    glBindAttribLocation(id, kColor, "a_color");
    glBindAttribLocation(id, kTexCoord, "a_texCoord");
    glLinkProgram(id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {0};
        glGetProgramInfoLog(id, sizeof info - 1, nullptr, info);
        KE_LOG_ERROR("GLRenderer: shader program does not link: %s", info);
        glDeleteProgram(id);
        return false;
    }
    program.id = id;
    program.transform = glGetUniformLocation(id, "u_transform");
    program.texScale = glGetUniformLocation(id, "u_texScale");
    program.texture = glGetUniformLocation(id, "u_texture");
    program.alphaThreshold = glGetUniformLocation(id, "u_alphaThreshold");
    // Every draw samples texture unit 0.
    glUseProgram(id);
    glUniform1i(program.texture, 0);
    glUseProgram(0);
    return true;
}

} // namespace

// GL names of one texture in one renderer.
class GLTextureData : public TextureDeviceData {
public:
    ~GLTextureData() override;
    GLRenderer::Impl* owner = nullptr;
    GLuint texture = 0;
    GLuint framebuffer = 0;
    GLuint depthStencil = 0;
    uint64_t version = 0;
    bool smooth = true;
    bool reportedTooBig = false;
    bool reportedLost = false;
    // Every texel fully opaque.
    bool opaque = false;
};

struct GLRenderer::Impl {
    Program normal;
    Program plain;
    Program alphaTest;
    GLuint vertexBuffers[kVertexBufferRing] = {};
    std::size_t vertexBufferBytes[kVertexBufferRing] = {};
    std::size_t nextVertexBuffer = 0;
    // Two triangles per quad for every quad a batch can hold, uploaded once: a batch of quads draws a
    // range of it and uploads no indices. Batches with meshes stream their own.
    GLuint quadIndexBuffer = 0;
    // The same for outlines: a fan of triangles from each outline's first corner.
    GLuint outlineIndexBuffer = 0;
    GLuint streamIndexBuffer = 0;
    GLuint white = 0;
    std::unordered_set<GLTextureData*> textures;
    std::vector<GLuint> deadTextures, deadFramebuffers, deadRenderbuffers;
    bool packedDepthStencil = false;
    // Desktop GL can draw a batch made only of quads as GL_QUADS: no index upload, and software
    // rasterisers fill such quads as rectangles, far cheaper than two triangles each.
    bool canDrawQuads = false;
    // The most quads one draw call hands the driver. llvmpipe fills two triangles that make a screen-aligned
    // rectangle with its rectangle rasteriser (far cheaper than two triangles) when the target has no depth
    // or stencil buffer and the piece of a draw it works on holds whole pairs; it cuts draws into pieces of
    // about a thousand indices, which leaves pairs split, so there batches go in draws of 170 quads (1020
    // indices), which it takes whole. Other GLs take a batch in one draw.
    std::size_t quadsPerDraw = kMaxQuads;
    // How a frame's pixels come onto the canvas. llvmpipe compiles a blit for the first copy from the window
    // into a texture (about 22 ms at 450 x 800, which its shader cache does not keep: a stall the first time
    // a screen clips); reading them back and uploading them is two memory copies there (about 1.3 ms). A GPU
    // copies on the GPU.
    bool copyByReading = false;
    // The texture of the previous submission: runs of sprites sharing one skip the look-up.
    Texture2D* lastTexture = nullptr;
    uint64_t lastVersion = 0;
    bool lastSmooth = false;
    GLuint lastName = 0;
    // Size of the texture last looked up, in texels, and whether texel coordinates are exact on it.
    float lastWidth = 1.f, lastHeight = 1.f;
    bool lastTexelsExact = true;
    int maxTextureSize = 2048;

    // GL state as this renderer last set it (0 / -1: not known, set on next use). Forgotten at each
    // frame's start, since other code may touch the context between frames.
    GLuint boundProgram = 0;
    GLuint boundTexture = 0;
    GLuint boundArrayBuffer = 0;
    GLuint boundIndexBuffer = 0;
    int boundBlend = -1;
    int boundBlendEnabled = -1;
    GLuint pointersBuffer = 0;
    int pointersCoords = -1;

    // Target and mapping.
    GLuint framebuffer = 0;
    int targetWidth = 1, targetHeight = 1;
    Rect viewport{0.f, 0.f, 1.f, 1.f};
    Size design{640.f, 1136.f};

    // Batch: vertices in the GPU's layout (batchCoords), indices only once shapes of different kinds mix
    // (quads alone and outlines alone draw ranges of their static index buffers).
    std::vector<unsigned char> vertexBytes;
    std::size_t batchVertices = 0;
    std::vector<uint16_t> indices;
    enum class Shapes : uint8_t { Quads, Outlines, Mixed };
    Shapes batchShapes = Shapes::Quads;
    Coords batchCoords = Coords::Float;
    float batchScale[2] = {1.f, 1.f};
    GLuint batchTexture = 0;
    BlendMode batchBlend = BlendMode::Normal;
    bool batchOpen = false;
    // Every vertex of the batch opaque white (the plain program draws it).
    bool batchWhite = true;
    // Every pixel the batch draws fully opaque over (normal blending of opaque texels by opaque vertices):
    // blending would leave nothing of what lies under it, so it is switched off, and a software GL then
    // writes those pixels without reading the old ones. The result is the same.
    bool batchOpaque = true;
    // Whether the texture last looked up is fully opaque.
    bool lastOpaque = true;

    // Clip state of the current target. A clip's shape is held back until it is known: one solid
    // screen-aligned box clips with the scissor (no stencil work, and the target may have no stencil at
    // all), any other shape goes into the stencil, one bit per stencil clip.
    struct Clip {
        enum class Kind : uint8_t { Pending, Stencil, Scissor };
        float threshold;
        bool inverted;
        Kind kind = Kind::Pending;
        // Scissor clips: the box in target pixels [x0, x1) x [y0, y1), within every enclosing scissor box.
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::vector<Clip> clips;
    bool writingStencil = false;
    // Stencil bits of the main target (the window's may have none).
    int mainStencilBits = 8;

    // The canvas: when a stencil clip is needed on a main target without a stencil, the frame goes on in
    // this render target (colour and stencil) from the clip on, what was drawn before copied in, and the
    // finished frame is copied back to the main target at its end.
    Texture2D* canvas = nullptr;
    GLuint mainFramebuffer = 0;
    bool onCanvas = false;
    bool reportedCanvasFailure = false;
    // A screen that clips with the stencil does so frame after frame: once a frame has, the next ones start
    // on the canvas (copying the frame in costs the driver a wait for all drawn so far), until a run of
    // frames has none.
    bool stencilThisFrame = false;
    bool startOnCanvas = false;
    int framesWithoutStencil = 0;

    // Render-target stack: what to go back to.
    struct Saved {
        GLuint framebuffer;
        int width, height;
        Rect viewport;
        Size design;
        std::vector<Clip> clips;
        bool writingStencil;
        float transform[4];
        Rect view;
    };
    std::vector<Saved> targets;
    float transform[4] = {1, 1, 0, 0};
    uint64_t transformVersion = 1;
    // The world rectangle the current target shows: quads wholly outside it are not drawn.
    float viewLeft = 0.f, viewBottom = 0.f, viewRight = 0.f, viewTop = 0.f;

    RenderStats current, last;
    bool inFrame = false;

    void freeDead() {
        if (!deadTextures.empty()) {
            glDeleteTextures(static_cast<GLsizei>(deadTextures.size()), deadTextures.data());
            deadTextures.clear();
        }
        if (!deadFramebuffers.empty()) {
            glDeleteFramebuffers(static_cast<GLsizei>(deadFramebuffers.size()), deadFramebuffers.data());
            deadFramebuffers.clear();
        }
        if (!deadRenderbuffers.empty()) {
            glDeleteRenderbuffers(static_cast<GLsizei>(deadRenderbuffers.size()), deadRenderbuffers.data());
            deadRenderbuffers.clear();
        }
    }

    void forget(GLTextureData* data) {
        textures.erase(data);
        lastTexture = nullptr;
        if (data->texture) {
            deadTextures.push_back(data->texture);
        }
        if (data->framebuffer) {
            deadFramebuffers.push_back(data->framebuffer);
        }
        if (data->depthStencil) {
            deadRenderbuffers.push_back(data->depthStencil);
        }
    }

    void setTransformFor(const Rect& world) {
        transform[0] = 2.f / world.size.width;
        transform[1] = 2.f / world.size.height;
        transform[2] = -1.f - 2.f * world.origin.x / world.size.width;
        transform[3] = -1.f - 2.f * world.origin.y / world.size.height;
        ++transformVersion;
        setView(world);
    }
    void setView(const Rect& world) {
        viewLeft = world.origin.x;
        viewBottom = world.origin.y;
        viewRight = world.origin.x + world.size.width;
        viewTop = world.origin.y + world.size.height;
    }
    Rect view() const { return Rect(viewLeft, viewBottom, viewRight - viewLeft, viewTop - viewBottom); }

    void forgetState() {
        boundProgram = 0;
        boundTexture = 0;
        boundArrayBuffer = 0;
        boundIndexBuffer = 0;
        boundBlend = -1;
        boundBlendEnabled = -1;
        pointersBuffer = 0;
        pointersCoords = -1;
    }
    void bindTexture(GLuint name) {
        if (boundTexture != name) {
            glBindTexture(GL_TEXTURE_2D, name);
            boundTexture = name;
        }
    }
    void bindArrayBuffer(GLuint name) {
        if (boundArrayBuffer != name) {
            glBindBuffer(GL_ARRAY_BUFFER, name);
            boundArrayBuffer = name;
        }
    }
    void bindIndexBuffer(GLuint name) {
        if (boundIndexBuffer != name) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
            boundIndexBuffer = name;
        }
    }

    void applyViewport() {
        glViewport(static_cast<GLint>(viewport.origin.x), static_cast<GLint>(viewport.origin.y),
                   static_cast<GLsizei>(viewport.size.width), static_cast<GLsizei>(viewport.size.height));
    }

    unsigned clipMask(std::size_t depth) const { return (1u << depth) - 1u; }

    std::size_t stencilLevels() const {
        std::size_t levels = 0;
        for (const Clip& clip : clips) {
            levels += clip.kind == Clip::Kind::Stencil ? 1 : 0;
        }
        return levels;
    }
    const Clip* innermostScissor() const {
        for (auto it = clips.rbegin(); it != clips.rend(); ++it) {
            if (it->kind == Clip::Kind::Scissor) {
                return &*it;
            }
        }
        return nullptr;
    }

    // The stencil test and scissor box for drawing content inside every clip of the current target.
    void applyClipTest() {
        if (const Clip* box = innermostScissor()) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(box->x0, box->y0, box->x1 - box->x0, box->y1 - box->y0);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        std::size_t levels = stencilLevels();
        if (levels == 0) {
            glDisable(GL_STENCIL_TEST);
            return;
        }
        glEnable(GL_STENCIL_TEST);
        unsigned mask = clipMask(levels);
        glStencilMask(0);
        glStencilFunc(GL_EQUAL, static_cast<GLint>(mask), mask);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }

    void dropBatch() {
        batchVertices = 0;
        indices.clear();
        batchOpen = false;
        batchShapes = Shapes::Quads;
    }
    // The pending clip's shape, now in the batch, as a scissor box when it is one solid screen-aligned box
    // whose edges do not run through pixel centres (where the stencil's own rounding would decide).
    bool shapeAsBox(Clip& clip) const;
    // Starts the pending clip as a stencil clip, on the canvas if the target has no stencil.
    bool startStencilClip();
    // Onto the canvas, with what the frame drew so far (bringFrame) or at the frame's start.
    bool moveToCanvas(bool bringFrame);
    void leaveCanvas();

    GLuint textureName(Texture2D* texture);
    void noteSize(float width, float height);
    bool ensureFramebuffer(Texture2D* texture, GLTextureData*& data);
    void flush();
    // Opens or continues the batch for a submission of vertexCount vertices; returns the layout to write
    // them in (texels only when asked for and the whole batch can stay so).
    Coords append(GLuint texture, BlendMode blend, Coords wanted, std::size_t vertexCount);
    void promoteToFloats();
    void useProgram(Program& program);
    void uploadVertices(GLuint buffer, std::size_t slot, std::size_t bytes);
    void setPointers(GLuint buffer, Coords coords);
    // Before a shape of another kind joins a batch of quads or outlines: indices for what it holds, and the
    // batch goes on mixed.
    void mixBatch();
    GLuint uploadedName(Texture2D* texture);
};

GLTextureData::~GLTextureData() {
    if (owner) {
        owner->forget(this);
    }
}

GLuint GLRenderer::Impl::textureName(Texture2D* texture) {
    if (!texture) {
        // What was noted of the last texture no longer holds: the next look-up starts afresh.
        lastTexture = nullptr;
        noteSize(1.f, 1.f);
        lastOpaque = true;
        return white;
    }
    if (texture == lastTexture && texture->getVersion() == lastVersion && texture->isSmooth() == lastSmooth) {
        return lastName;
    }
    lastName = uploadedName(texture);
    auto* data = dynamic_cast<GLTextureData*>(texture->getDeviceData());
    lastOpaque = lastName == white || (data && data->opaque);
    if (lastName == white) {
        noteSize(1.f, 1.f);
    } else {
        noteSize(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    }
    lastTexture = texture->isRenderTarget() ? nullptr : texture;
    lastVersion = texture->getVersion();
    lastSmooth = texture->isSmooth();
    return lastName;
}

void GLRenderer::Impl::noteSize(float width, float height) {
    auto powerOfTwo = [](float size) {
        auto n = static_cast<unsigned>(size);
        return size >= 1.f && size <= 32768.f && static_cast<float>(n) == size && (n & (n - 1)) == 0;
    };
    lastWidth = width;
    lastHeight = height;
    lastTexelsExact = powerOfTwo(width) && powerOfTwo(height);
}

GLuint GLRenderer::Impl::uploadedName(Texture2D* texture) {
    auto* data = dynamic_cast<GLTextureData*>(texture->getDeviceData());
    if (!data || data->owner != this) {
        auto fresh = std::make_unique<GLTextureData>();
        fresh->owner = this;
        data = fresh.get();
        textures.insert(data);
        texture->setDeviceData(std::move(fresh));
    }
    if (!data->texture) {
        glGenTextures(1, &data->texture);
        data->version = 0;
    }
    if (texture->isRenderTarget()) {
        if (data->version == 0) {
            bindTexture(data->texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->getPixelsWide(), texture->getPixelsHigh(), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            data->version = texture->getVersion();
        }
        return data->texture;
    }
    if (data->version != texture->getVersion()) {
        if (texture->getPixelsWide() > maxTextureSize || texture->getPixelsHigh() > maxTextureSize) {
            if (!data->reportedTooBig) {
                KE_LOG_ERROR(
                    "GLRenderer: texture '%s' is %d x %d, more than this GL's %d; drawn as a plain box",
                    texture->getKey().c_str(), texture->getPixelsWide(), texture->getPixelsHigh(),
                    maxTextureSize);
                data->reportedTooBig = true;
            }
            return white;
        }
        const Image* image = texture->getPixels();
        if (!image) {
            if (!data->reportedLost) {
                KE_LOG_ERROR("GLRenderer: texture '%s' has no pixels to upload; drawn as a plain box",
                             texture->getKey().c_str());
                data->reportedLost = true;
            }
            return white;
        }
        bindTexture(data->texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image->rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        data->version = texture->getVersion();
        data->smooth = !texture->isSmooth(); // the filter is set below
        data->opaque = true;
        for (std::size_t i = 3; i < image->rgba.size(); i += 4) {
            if (image->rgba[i] != 255) {
                data->opaque = false;
                break;
            }
        }
        texture->uploaded(); // the driver holds the pixels now
    }
    if (data->smooth != texture->isSmooth()) {
        bindTexture(data->texture);
        GLint filter = texture->isSmooth() ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        data->smooth = texture->isSmooth();
    }
    return data->texture;
}

bool GLRenderer::Impl::ensureFramebuffer(Texture2D* texture, GLTextureData*& data) {
    textureName(texture);
    data = dynamic_cast<GLTextureData*>(texture->getDeviceData());
    if (!data) {
        return false;
    }
    if (data->framebuffer) {
        return true;
    }
    glGenFramebuffers(1, &data->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, data->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, data->texture, 0);
    glGenRenderbuffers(1, &data->depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, data->depthStencil);
    if (packedDepthStencil) {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, texture->getPixelsWide(),
                              texture->getPixelsHigh());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, data->depthStencil);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, texture->getPixelsWide(),
                              texture->getPixelsHigh());
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, data->depthStencil);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        KE_LOG_ERROR("GLRenderer: render target %d x %d is incomplete (0x%x)", texture->getPixelsWide(),
                     texture->getPixelsHigh(), status);
        return false;
    }
    return true;
}

void GLRenderer::Impl::useProgram(Program& program) {
    if (boundProgram != program.id) {
        glUseProgram(program.id);
        boundProgram = program.id;
    }
    if (program.transformVersion != transformVersion) {
        glUniform4fv(program.transform, 1, transform);
        program.transformVersion = transformVersion;
    }
    if (program.texScale0 != batchScale[0] || program.texScale1 != batchScale[1]) {
        glUniform2f(program.texScale, batchScale[0], batchScale[1]);
        program.texScale0 = batchScale[0];
        program.texScale1 = batchScale[1];
    }
    if (program.alphaThreshold >= 0 && program.threshold != clips.back().threshold) {
        glUniform1f(program.alphaThreshold, clips.back().threshold);
        program.threshold = clips.back().threshold;
    }
}

void GLRenderer::Impl::uploadVertices(GLuint buffer, std::size_t slot, std::size_t bytes) {
    bindArrayBuffer(buffer);
    if (vertexBufferBytes[slot] < bytes) {
        // Grown once to what a frame needs, then rewritten in place.
        std::size_t capacity = std::max(bytes, std::min(vertexBufferBytes[slot] * 2, vertexBytes.size()));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        vertexBufferBytes[slot] = capacity;
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertexBytes.data());
}

void GLRenderer::Impl::setPointers(GLuint buffer, Coords coords) {
    if (pointersBuffer == buffer && pointersCoords == static_cast<int>(coords)) {
        return;
    }
    if (coords == Coords::Texels) {
        glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(TexelVertex),
                              reinterpret_cast<const void*>(offsetof(TexelVertex, x)));
        glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TexelVertex),
                              reinterpret_cast<const void*>(offsetof(TexelVertex, rgba)));
        glVertexAttribPointer(kTexCoord, 2, GL_UNSIGNED_SHORT, GL_FALSE, sizeof(TexelVertex),
                              reinterpret_cast<const void*>(offsetof(TexelVertex, u)));
    } else {
        glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(FloatVertex),
                              reinterpret_cast<const void*>(offsetof(FloatVertex, x)));
        glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(FloatVertex),
                              reinterpret_cast<const void*>(offsetof(FloatVertex, rgba)));
        glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(FloatVertex),
                              reinterpret_cast<const void*>(offsetof(FloatVertex, u)));
    }
    pointersBuffer = buffer;
    pointersCoords = static_cast<int>(coords);
}

void GLRenderer::Impl::flush() {
    if (batchVertices == 0) {
        batchOpen = false;
        batchShapes = Shapes::Quads;
        indices.clear();
        return;
    }
    if (writingStencil && !clips.empty()) {
        // A clip's shape reaches the GL only as a stencil shape.
        if (clips.back().kind == Clip::Kind::Pending && !startStencilClip()) {
            dropBatch();
            return;
        }
        if (clips.back().kind != Clip::Kind::Stencil) {
            dropBatch();
            return;
        }
    }
    Program& program = writingStencil && !clips.empty() && clips.back().threshold < 1.f ? alphaTest
                       : batchWhite                                                     ? plain
                                                                                        : normal;
    useProgram(program);
    bindTexture(batchTexture);
    int blendEnabled = batchOpaque && batchBlend == BlendMode::Normal ? 0 : 1;
    if (boundBlendEnabled != blendEnabled) {
        if (blendEnabled) {
            glEnable(GL_BLEND);
        } else {
            glDisable(GL_BLEND);
        }
        boundBlendEnabled = blendEnabled;
    }
    int blend = static_cast<int>(batchBlend);
    if (blendEnabled && boundBlend != blend) {
        if (batchBlend == BlendMode::Additive) {
            glBlendFunc(GL_ONE, GL_ONE);
        } else {
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        boundBlend = blend;
    }
    std::size_t slot = nextVertexBuffer;
    nextVertexBuffer = (nextVertexBuffer + 1) % kVertexBufferRing;
    std::size_t stride = batchCoords == Coords::Texels ? sizeof(TexelVertex) : sizeof(FloatVertex);
    ++current.batches;
    uploadVertices(vertexBuffers[slot], slot, batchVertices * stride);
    setPointers(vertexBuffers[slot], batchCoords);
    if (batchShapes == Shapes::Quads && canDrawQuads) {
        glDrawArrays(kGLQuads, 0, static_cast<GLsizei>(batchVertices));
        ++current.drawCalls;
    } else if (batchShapes == Shapes::Outlines) {
        bindIndexBuffer(outlineIndexBuffer);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batchVertices / kOutlineCorners * kOutlineIndices),
                       GL_UNSIGNED_SHORT, nullptr);
        ++current.drawCalls;
    } else if (batchShapes == Shapes::Quads) {
        bindIndexBuffer(quadIndexBuffer);
        std::size_t quads = batchVertices / 4;
        for (std::size_t first = 0; first < quads; first += quadsPerDraw) {
            std::size_t count = std::min(quadsPerDraw, quads - first);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 6), GL_UNSIGNED_SHORT,
                           reinterpret_cast<const void*>(first * 6 * sizeof(uint16_t)));
            ++current.drawCalls;
        }
    } else {
        bindIndexBuffer(streamIndexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                     indices.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
        ++current.drawCalls;
    }
    batchVertices = 0;
    indices.clear();
    batchOpen = false;
    batchShapes = Shapes::Quads;
}

Coords GLRenderer::Impl::append(GLuint texture, BlendMode blend, Coords wanted, std::size_t vertexCount) {
    if (batchOpen &&
        (texture != batchTexture || blend != batchBlend || batchVertices + vertexCount > kMaxVertices)) {
        flush();
    }
    float scaleX = wanted == Coords::Texels ? 1.f / lastWidth : 1.f;
    float scaleY = wanted == Coords::Texels ? 1.f / lastHeight : 1.f;
    if (!batchOpen) {
        batchTexture = texture;
        batchBlend = blend;
        batchCoords = wanted;
        batchScale[0] = scaleX;
        batchScale[1] = scaleY;
        batchOpen = true;
        batchWhite = true;
        batchOpaque = true;
    } else if (batchCoords == Coords::Texels &&
               (wanted == Coords::Float || scaleX != batchScale[0] || scaleY != batchScale[1])) {
        // Something not in whole texels joins: the batch goes on in floats rather than as a second call.
        promoteToFloats();
    }
    return batchCoords;
}

void GLRenderer::Impl::promoteToFloats() {
    // In place, last vertex first: a float vertex is longer than a texel one.
    const auto* texels = reinterpret_cast<const TexelVertex*>(vertexBytes.data());
    auto* floats = reinterpret_cast<FloatVertex*>(vertexBytes.data());
    for (std::size_t i = batchVertices; i-- > 0;) {
        TexelVertex t = texels[i];
        floats[i] = FloatVertex{t.x, t.y, t.rgba, static_cast<float>(t.u) * batchScale[0],
                                static_cast<float>(t.v) * batchScale[1]};
    }
    batchCoords = Coords::Float;
    batchScale[0] = batchScale[1] = 1.f;
}

void GLRenderer::Impl::mixBatch() {
    if (batchShapes == Shapes::Mixed) {
        return;
    }
    indices.clear();
    if (batchShapes == Shapes::Quads) {
        for (std::size_t q = 0; q < batchVertices / 4; ++q) {
            appendQuadIndices(indices, static_cast<uint16_t>(q * 4));
        }
    } else {
        for (std::size_t o = 0; o < batchVertices / kOutlineCorners; ++o) {
            appendOutlineIndices(indices, static_cast<uint16_t>(o * kOutlineCorners));
        }
    }
    batchShapes = Shapes::Mixed;
}

bool GLRenderer::Impl::shapeAsBox(Clip& clip) const {
    const Clip* enclosing = innermostScissor();
    int limitX0 = enclosing ? enclosing->x0 : 0, limitY0 = enclosing ? enclosing->y0 : 0;
    int limitX1 = enclosing ? enclosing->x1 : targetWidth, limitY1 = enclosing ? enclosing->y1 : targetHeight;
    if (batchVertices == 0) {
        // Nothing of the shape is in view: an ordinary clip shows nothing, an inverted one everything.
        clip.x0 = limitX0;
        clip.y0 = limitY0;
        clip.x1 = clip.inverted ? limitX1 : limitX0;
        clip.y1 = clip.inverted ? limitY1 : limitY0;
        return true;
    }
    // At most two triangles' worth of vertices: a quad, or a mesh of two triangles.
    if (clip.inverted || batchVertices < 4 || batchVertices > 6 || batchShapes == Shapes::Outlines ||
        (batchShapes == Shapes::Quads && batchVertices != 4)) {
        return false;
    }
    std::size_t stride = batchCoords == Coords::Texels ? sizeof(TexelVertex) : sizeof(FloatVertex);
    float x[6], y[6];
    uint32_t rgba[6];
    for (std::size_t k = 0; k < batchVertices; ++k) {
        // Both layouts start with x, y and the colour.
        const unsigned char* vertex = vertexBytes.data() + k * stride;
        std::memcpy(&x[k], vertex, sizeof(float));
        std::memcpy(&y[k], vertex + sizeof(float), sizeof(float));
        std::memcpy(&rgba[k], vertex + 2 * sizeof(float), sizeof(uint32_t));
    }
    float left = x[0], right = x[0], bottom = y[0], top = y[0];
    for (std::size_t k = 1; k < batchVertices; ++k) {
        left = std::min(left, x[k]);
        right = std::max(right, x[k]);
        bottom = std::min(bottom, y[k]);
        top = std::max(top, y[k]);
    }
    if (!(left < right) || !(bottom < top)) {
        return false;
    }
    // Every vertex on a corner of the box (bit 0: right, bit 1: top).
    int corner[6];
    for (std::size_t k = 0; k < batchVertices; ++k) {
        if ((x[k] != left && x[k] != right) || (y[k] != bottom && y[k] != top)) {
            return false;
        }
        corner[k] = (x[k] == right ? 1 : 0) + (y[k] == top ? 2 : 0);
    }
    auto cornerSet = [&](std::size_t a, std::size_t b, std::size_t c) {
        return (1 << corner[a]) | (1 << corner[b]) | (1 << corner[c]);
    };
    auto count = [](int set) { return (set & 1) + ((set >> 1) & 1) + ((set >> 2) & 1) + ((set >> 3) & 1); };
    int first = 0, second = 0;
    if (batchShapes == Shapes::Quads) {
        first = cornerSet(0, 1, 3); // the quad's two triangles
        second = cornerSet(1, 2, 3);
    } else {
        if (indices.size() != 6) {
            return false;
        }
        first = cornerSet(indices[0], indices[1], indices[2]);
        second = cornerSet(indices[3], indices[4], indices[5]);
    }
    // Two triangles of three corners each, together all four, sharing a diagonal.
    int shared = first & second;
    if (count(first) != 3 || count(second) != 3 || (first | second) != 0xf ||
        (shared != 0x9 && shared != 0x6)) {
        return false;
    }
    if (clip.threshold < 1.f) {
        // Under an alpha threshold only a solid colour of one opacity above it marks the whole box.
        if (batchTexture != white) {
            return false;
        }
        for (std::size_t k = 1; k < batchVertices; ++k) {
            if ((rgba[k] >> 24) != (rgba[0] >> 24)) {
                return false;
            }
        }
        if (!(static_cast<float>(rgba[0] >> 24) / 255.f > clip.threshold)) {
            return false;
        }
    }
    // To target pixels, as the GL maps them, snapped to the 1/256 pixel a rasteriser works in; the box takes
    // the pixels whose centres lie inside, a centre on the left or bottom edge in, on the right or top out
    // (GL's fill rule as this driver applies it, so the box is what the stencil would mark).
    auto toPixels = [](float world, float scale, float offset, float origin, float size) {
        return origin + (world * scale + offset + 1.f) * 0.5f * size;
    };
    const float values[4] = {
        toPixels(left, transform[0], transform[2], viewport.origin.x, viewport.size.width),
        toPixels(right, transform[0], transform[2], viewport.origin.x, viewport.size.width),
        toPixels(bottom, transform[1], transform[3], viewport.origin.y, viewport.size.height),
        toPixels(top, transform[1], transform[3], viewport.origin.y, viewport.size.height)};
    int edges[4];
    for (int k = 0; k < 4; ++k) {
        if (!(std::fabs(values[k]) < 1e6f)) {
            return false;
        }
        // The first pixel whose centre (i + 1/2) is at or past the edge.
        long fixed = std::lround(static_cast<double>(values[k]) * 256.0);
        edges[k] = static_cast<int>(std::ceil(static_cast<double>(fixed - 128) / 256.0));
    }
    clip.x0 = std::clamp(edges[0], limitX0, limitX1);
    clip.x1 = std::clamp(edges[1], clip.x0, limitX1);
    clip.y0 = std::clamp(edges[2], limitY0, limitY1);
    clip.y1 = std::clamp(edges[3], clip.y0, limitY1);
    return true;
}

bool GLRenderer::Impl::startStencilClip() {
    Clip& clip = clips.back();
    stencilThisFrame = true;
    bool haveStencil = !targets.empty() || onCanvas || mainStencilBits >= Renderer::kMaxClipDepth;
    if (!haveStencil && !moveToCanvas(true)) {
        if (!reportedCanvasFailure) {
            KE_LOG_ERROR("GLRenderer: no stencil for a clip; clipped content is drawn unclipped");
            reportedCanvasFailure = true;
        }
        const Clip* enclosing = innermostScissor();
        clip.kind = Clip::Kind::Scissor;
        clip.x0 = enclosing ? enclosing->x0 : 0;
        clip.y0 = enclosing ? enclosing->y0 : 0;
        clip.x1 = enclosing ? enclosing->x1 : targetWidth;
        clip.y1 = enclosing ? enclosing->y1 : targetHeight;
        return false;
    }
    unsigned bit = 1u << stencilLevels();
    clip.kind = Clip::Kind::Stencil;
    glEnable(GL_STENCIL_TEST);
    // Reset this level's bit: set everywhere for an inverted clip (the shape clears it), clear otherwise.
    glStencilMask(bit);
    glClearStencil(clip.inverted ? static_cast<GLint>(bit) : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_NEVER, clip.inverted ? 0 : static_cast<GLint>(bit), bit);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
    return true;
}

bool GLRenderer::Impl::moveToCanvas(bool bringFrame) {
    int width = targetWidth, height = targetHeight;
    if (canvas && (canvas->getPixelsWide() != width || canvas->getPixelsHigh() != height)) {
        canvas->release();
        canvas = nullptr;
    }
    if (!canvas) {
        canvas = Texture2D::createRenderTarget(width, height);
        if (!canvas) {
            return false;
        }
        canvas->retain();
    }
    GLTextureData* data = nullptr;
    if (!ensureFramebuffer(canvas, data)) {
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
        // earlier errors are not the copy's
    }
    bindTexture(data->texture);
    // Copied back one texel to one pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (bringFrame) {
        // What the frame drew so far comes along.
        if (copyByReading) {
            std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                        4);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        } else {
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
        }
        if (glGetError() != GL_NO_ERROR) {
            return false;
        }
    }
    mainFramebuffer = framebuffer;
    framebuffer = data->framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glDisable(GL_SCISSOR_TEST);
    glStencilMask(0xff);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    onCanvas = true;
    applyClipTest();
    return true;
}

void GLRenderer::Impl::leaveCanvas() {
    auto* data = dynamic_cast<GLTextureData*>(canvas->getDeviceData());
    framebuffer = mainFramebuffer;
    onCanvas = false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (!data) {
        return;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, targetWidth, targetHeight);
    // The whole target, letterbox bars and all, one texel a pixel.
    const auto w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
    setTransformFor(Rect(0.f, 0.f, w, h));
    batchScale[0] = batchScale[1] = 1.f;
    auto* out = reinterpret_cast<FloatVertex*>(vertexBytes.data());
    out[0] = FloatVertex{0.f, 0.f, 0xffffffffu, 0.f, 0.f};
    out[1] = FloatVertex{w, 0.f, 0xffffffffu, 1.f, 0.f};
    out[2] = FloatVertex{w, h, 0xffffffffu, 1.f, 1.f};
    out[3] = FloatVertex{0.f, h, 0xffffffffu, 0.f, 1.f};
    useProgram(normal);
    bindTexture(data->texture);
    std::size_t slot = nextVertexBuffer;
    nextVertexBuffer = (nextVertexBuffer + 1) % kVertexBufferRing;
    uploadVertices(vertexBuffers[slot], slot, 4 * sizeof(FloatVertex));
    setPointers(vertexBuffers[slot], Coords::Float);
    bindIndexBuffer(quadIndexBuffer);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    ++current.batches;
    ++current.drawCalls;
    glEnable(GL_BLEND);
    boundBlendEnabled = 1;
    applyViewport();
    setTransformFor(Rect(Vec2::ZERO, design));
}

GLRenderer::GLRenderer() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<GLRenderer> GLRenderer::create(Api api) {
    std::unique_ptr<GLRenderer> renderer(new GLRenderer());
    Impl& impl = *renderer->impl_;
    std::string header;
    std::string fragmentHeader;
    if (api == Api::GLES2) {
        header = "#version 100\n";
        fragmentHeader = "precision mediump float;\n";
    } else {
        header = "#version 120\n#define lowp\n#define mediump\n#define highp\n";
    }
    if (!linkProgram(impl.normal, header, fragmentHeader, kFragmentShader) ||
        !linkProgram(impl.plain, header, fragmentHeader, kPlainFragmentShader) ||
        !linkProgram(impl.alphaTest, header, fragmentHeader, kAlphaTestFragmentShader)) {
        KE_LOG_ERROR("GLRenderer: cannot build the shaders; nothing will be drawn");
        return nullptr;
    }
    glGenBuffers(static_cast<GLsizei>(kVertexBufferRing), impl.vertexBuffers);
    glGenBuffers(1, &impl.streamIndexBuffer);
    glGenBuffers(1, &impl.quadIndexBuffer);
    glGenBuffers(1, &impl.outlineIndexBuffer);
    {
        std::vector<uint16_t> quadIndices;
        quadIndices.reserve(kMaxQuads * 6);
        for (std::size_t q = 0; q < kMaxQuads; ++q) {
            appendQuadIndices(quadIndices, static_cast<uint16_t>(q * 4));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl.quadIndexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadIndices.size() * sizeof(uint16_t)),
                     quadIndices.data(), GL_STATIC_DRAW);
        std::vector<uint16_t> outlineIndices;
        outlineIndices.reserve(kMaxOutlines * kOutlineIndices);
        for (std::size_t o = 0; o < kMaxOutlines; ++o) {
            appendOutlineIndices(outlineIndices, static_cast<uint16_t>(o * kOutlineCorners));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, impl.outlineIndexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(outlineIndices.size() * sizeof(uint16_t)), outlineIndices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glGenTextures(1, &impl.white);
    glBindTexture(GL_TEXTURE_2D, impl.white);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    impl.canDrawQuads = api == Api::DesktopGL21;
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (rendererName && std::strstr(rendererName, "llvmpipe")) {
        impl.quadsPerDraw = 170;
        impl.copyByReading = true;
    }
    impl.packedDepthStencil =
        api == Api::DesktopGL21 ||
        (extensions && std::strstr(extensions, "GL_OES_packed_depth_stencil") != nullptr);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    impl.maxTextureSize = maxSize > 0 ? maxSize : 2048;
    impl.vertexBytes.resize(kMaxVertices * sizeof(FloatVertex));
    impl.indices.reserve(6144);
    KE_LOG_INFO("GLRenderer: %s, %s", glGetString(GL_RENDERER), glGetString(GL_VERSION));
    return renderer;
}

void GLRenderer::prepareTexture(Texture2D* texture) {
    if (texture && !texture->isRenderTarget()) {
        impl_->uploadedName(texture);
    }
}

GLRenderer::~GLRenderer() {
    discardPendingCaptures();
    if (impl_->canvas) {
        impl_->canvas->release();
        impl_->canvas = nullptr;
    }
    for (GLTextureData* data : impl_->textures) {
        data->owner = nullptr;
        GLuint names[1] = {data->texture};
        if (names[0]) {
            glDeleteTextures(1, names);
        }
        if (data->framebuffer) {
            glDeleteFramebuffers(1, &data->framebuffer);
        }
        if (data->depthStencil) {
            glDeleteRenderbuffers(1, &data->depthStencil);
        }
        data->texture = data->framebuffer = data->depthStencil = 0;
    }
    impl_->textures.clear();
    impl_->freeDead();
    glDeleteProgram(impl_->normal.id);
    glDeleteProgram(impl_->plain.id);
    glDeleteProgram(impl_->alphaTest.id);
    glDeleteBuffers(static_cast<GLsizei>(kVertexBufferRing), impl_->vertexBuffers);
    glDeleteBuffers(1, &impl_->streamIndexBuffer);
    glDeleteBuffers(1, &impl_->quadIndexBuffer);
    glDeleteBuffers(1, &impl_->outlineIndexBuffer);
    glDeleteTextures(1, &impl_->white);
}

void GLRenderer::setTarget(unsigned framebuffer, int width, int height) {
    impl_->framebuffer = framebuffer;
    impl_->targetWidth = std::max(1, width);
    impl_->targetHeight = std::max(1, height);
    impl_->viewport =
        Rect(0.f, 0.f, static_cast<float>(impl_->targetWidth), static_cast<float>(impl_->targetHeight));
}

void GLRenderer::setViewport(const Rect& pixels, const Size& designSize) {
    impl_->viewport = pixels;
    if (designSize.width > 0.f && designSize.height > 0.f) {
        impl_->design = designSize;
    }
}

void GLRenderer::setCanvasCopyReadsBack(bool readsBack) {
    impl_->copyByReading = readsBack;
}

bool GLRenderer::canvasCopyReadsBack() const {
    return impl_->copyByReading;
}

void GLRenderer::setStencilBits(int bits) {
    impl_->mainStencilBits = bits;
}

void GLRenderer::beginFrame() {
    Impl& impl = *impl_;
    if (impl.onCanvas) {
        impl.framebuffer = impl.mainFramebuffer;
        impl.onCanvas = false;
    }
    impl.freeDead();
    impl.current = RenderStats();
    impl.batchVertices = 0;
    impl.indices.clear();
    impl.batchOpen = false;
    impl.batchShapes = Impl::Shapes::Quads;
    impl.forgetState();
    impl.clips.clear();
    impl.writingStencil = false;
    impl.targets.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, impl.framebuffer);
    glViewport(0, 0, impl.targetWidth, impl.targetHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xff);
    glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
    glClearStencil(0);
    impl.stencilThisFrame = false;
    if (impl.startOnCanvas && impl.mainStencilBits < kMaxClipDepth && impl.moveToCanvas(false)) {
        // The canvas is copied over the whole target at the end: the target itself needs no clearing.
        glDisable(GL_SCISSOR_TEST);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    impl.applyViewport();
    impl.setTransformFor(Rect(Vec2::ZERO, impl.design));
    // Set once a frame: every draw blends from texture unit 0 through the three vertex arrays.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kColor);
    glEnableVertexAttribArray(kTexCoord);
    impl.inFrame = true;
}

void GLRenderer::endFrame() {
    Impl& impl = *impl_;
    impl.flush();
    if (!impl.targets.empty()) {
        KE_LOG_WARN("GLRenderer: %zu render target(s) still pushed at the end of the frame",
                    impl.targets.size());
        while (!impl.targets.empty()) {
            popRenderTarget();
        }
    }
    if (!impl.clips.empty()) {
        KE_LOG_WARN("GLRenderer: %zu clip(s) still open at the end of the frame", impl.clips.size());
        impl.clips.clear();
        impl.writingStencil = false;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        impl.applyClipTest();
    }
    if (impl.onCanvas) {
        impl.leaveCanvas();
    }
    if (impl.stencilThisFrame) {
        impl.startOnCanvas = true;
        impl.framesWithoutStencil = 0;
    } else if (impl.startOnCanvas && ++impl.framesWithoutStencil >= kFramesBeforeLeavingCanvas) {
        impl.startOnCanvas = false;
    }
    impl.last = impl.current;
    impl.inFrame = false;
    completePendingCaptures(*this);
    // Hand the frame's work to the driver. A window's buffer swap does it too, but an offscreen target is
    // never swapped: without this a software driver queues every frame's commands and buffers unrun.
    glFlush();
}

namespace {

// Texel numbers (u, v in turn) of corners when each is a whole texel that fits 16 bits; false otherwise.
bool texelCoords(const Vertex* const* corners, std::size_t count, float width, float height, uint16_t* out) {
    for (std::size_t i = 0; i < 2 * count; ++i) {
        const Vertex& corner = *corners[i / 2];
        float value = i % 2 ? corner.v * height : corner.u * width;
        if (!(value >= 0.f && value <= 65535.f)) {
            return false;
        }
        auto texel = static_cast<uint16_t>(value);
        if (static_cast<float>(texel) != value) {
            return false;
        }
        out[i] = texel;
    }
    return true;
}

} // namespace

void GLRenderer::drawQuads(Texture2D* texture, const Quad* quads, std::size_t count, BlendMode blend) {
    if (!quads || count == 0) {
        return;
    }
    Impl& impl = *impl_;
    GLuint name = impl.textureName(texture);
    impl.current.quads += static_cast<unsigned>(count);
    const float left = impl.viewLeft, right = impl.viewRight, bottom = impl.viewBottom, top = impl.viewTop;
    for (std::size_t i = 0; i < count; ++i) {
        const Quad& q = quads[i];
        // A quad wholly outside the view draws no pixel: leave it out (one touching the edge stays).
        float minX = std::min(std::min(q.bl.x, q.br.x), std::min(q.tl.x, q.tr.x));
        float maxX = std::max(std::max(q.bl.x, q.br.x), std::max(q.tl.x, q.tr.x));
        float minY = std::min(std::min(q.bl.y, q.br.y), std::min(q.tl.y, q.tr.y));
        float maxY = std::max(std::max(q.bl.y, q.br.y), std::max(q.tl.y, q.tr.y));
        if (maxX < left || minX > right || maxY < bottom || minY > top) {
            ++impl.current.culledQuads;
            continue;
        }
        // Around the edge: bl br tr tl.
        const Vertex* corners[4] = {&q.bl, &q.br, &q.tr, &q.tl};
        uint16_t texels[8] = {};
        Coords coords =
            impl.lastTexelsExact && texelCoords(corners, 4, impl.lastWidth, impl.lastHeight, texels)
                ? Coords::Texels
                : Coords::Float;
        coords = impl.append(name, blend, coords, 4);
        if (impl.batchShapes == Impl::Shapes::Outlines) {
            impl.mixBatch();
        }
        const uint32_t colors[4] = {packColor(q.bl), packColor(q.br), packColor(q.tr), packColor(q.tl)};
        const uint32_t all = colors[0] & colors[1] & colors[2] & colors[3];
        impl.batchWhite = impl.batchWhite && all == 0xffffffffu;
        impl.batchOpaque = impl.batchOpaque && impl.lastOpaque && (all >> 24) == 0xffu;
        if (coords == Coords::Texels) {
            auto* out = reinterpret_cast<TexelVertex*>(impl.vertexBytes.data()) + impl.batchVertices;
            for (int k = 0; k < 4; ++k) {
                out[k] =
                    TexelVertex{corners[k]->x, corners[k]->y, colors[k], texels[2 * k], texels[2 * k + 1]};
            }
        } else {
            auto* out = reinterpret_cast<FloatVertex*>(impl.vertexBytes.data()) + impl.batchVertices;
            for (int k = 0; k < 4; ++k) {
                out[k] = FloatVertex{corners[k]->x, corners[k]->y, colors[k], corners[k]->u, corners[k]->v};
            }
        }
        if (impl.batchShapes == Impl::Shapes::Mixed) {
            appendQuadIndices(impl.indices, static_cast<uint16_t>(impl.batchVertices));
        }
        impl.batchVertices += 4;
        impl.current.triangles += 2;
    }
}

void GLRenderer::drawOutlines(Texture2D* texture, const Vertex* vertices, std::size_t count,
                              BlendMode blend) {
    if (!vertices || count == 0) {
        return;
    }
    Impl& impl = *impl_;
    GLuint name = impl.textureName(texture);
    impl.current.outlines += static_cast<unsigned>(count);
    const float left = impl.viewLeft, right = impl.viewRight, bottom = impl.viewBottom, top = impl.viewTop;
    for (std::size_t i = 0; i < count; ++i) {
        const Vertex* outline = vertices + i * kOutlineCorners;
        float minX = outline[0].x, maxX = outline[0].x, minY = outline[0].y, maxY = outline[0].y;
        const Vertex* corners[kOutlineCorners];
        uint32_t colors[kOutlineCorners];
        uint32_t all = 0xffffffffu;
        for (std::size_t k = 0; k < kOutlineCorners; ++k) {
            const Vertex& v = outline[k];
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
            corners[k] = &v;
            colors[k] = packColor(v);
            all &= colors[k];
        }
        if (maxX < left || minX > right || maxY < bottom || minY > top) {
            ++impl.current.culledQuads;
            continue;
        }
        uint16_t texels[2 * kOutlineCorners] = {};
        Coords coords = impl.lastTexelsExact &&
                                texelCoords(corners, kOutlineCorners, impl.lastWidth, impl.lastHeight, texels)
                            ? Coords::Texels
                            : Coords::Float;
        coords = impl.append(name, blend, coords, kOutlineCorners);
        if (impl.batchShapes == Impl::Shapes::Quads) {
            if (impl.batchVertices == 0) {
                impl.batchShapes = Impl::Shapes::Outlines;
            } else {
                impl.mixBatch();
            }
        }
        impl.batchWhite = impl.batchWhite && all == 0xffffffffu;
        impl.batchOpaque = impl.batchOpaque && impl.lastOpaque && (all >> 24) == 0xffu;
        if (coords == Coords::Texels) {
            auto* out = reinterpret_cast<TexelVertex*>(impl.vertexBytes.data()) + impl.batchVertices;
            for (std::size_t k = 0; k < kOutlineCorners; ++k) {
                out[k] = TexelVertex{outline[k].x, outline[k].y, colors[k], texels[2 * k], texels[2 * k + 1]};
            }
        } else {
            auto* out = reinterpret_cast<FloatVertex*>(impl.vertexBytes.data()) + impl.batchVertices;
            for (std::size_t k = 0; k < kOutlineCorners; ++k) {
                out[k] = FloatVertex{outline[k].x, outline[k].y, colors[k], outline[k].u, outline[k].v};
            }
        }
        if (impl.batchShapes == Impl::Shapes::Mixed) {
            appendOutlineIndices(impl.indices, static_cast<uint16_t>(impl.batchVertices));
        }
        impl.batchVertices += kOutlineCorners;
        impl.current.triangles += static_cast<unsigned>(kOutlineCorners - 2);
    }
}

bool GLRenderer::takesOutlines() const {
    const Impl& impl = *impl_;
    // A clip's shape drawn by its geometry (no alpha threshold) marks every pixel of the rectangle.
    return !(impl.writingStencil && !impl.clips.empty() && impl.clips.back().threshold >= 1.f);
}

void GLRenderer::drawTriangles(Texture2D* texture, const Vertex* vertices, std::size_t vertexCount,
                               const uint16_t* indices, std::size_t indexCount, BlendMode blend) {
    if (!vertices || !indices || vertexCount == 0 || indexCount < 3) {
        return;
    }
    if (vertexCount > kMaxVertices) {
        KE_LOG_WARN("GLRenderer: a mesh of %zu vertices is too big to draw", vertexCount);
        return;
    }
    Impl& impl = *impl_;
    GLuint name = impl.textureName(texture);
    impl.append(name, blend, Coords::Float, vertexCount);
    // append left the batch in floats, whatever it held before.
    impl.mixBatch();
    auto base = static_cast<uint16_t>(impl.batchVertices);
    auto* out = reinterpret_cast<FloatVertex*>(impl.vertexBytes.data()) + impl.batchVertices;
    uint32_t all = 0xffffffffu;
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const Vertex& v = vertices[i];
        out[i] = FloatVertex{v.x, v.y, packColor(v), v.u, v.v};
        all &= out[i].rgba;
    }
    impl.batchWhite = impl.batchWhite && all == 0xffffffffu;
    impl.batchOpaque = impl.batchOpaque && impl.lastOpaque && (all >> 24) == 0xffu;
    impl.batchVertices += vertexCount;
    std::size_t whole = indexCount - indexCount % 3;
    for (std::size_t i = 0; i < whole; ++i) {
        uint16_t index = indices[i];
        if (index >= vertexCount) {
            index = 0; // a bad index folds onto the first vertex rather than reading past the mesh
        }
        impl.indices.push_back(static_cast<uint16_t>(base + index));
    }
    impl.current.triangles += static_cast<unsigned>(whole / 3);
}

RenderStats GLRenderer::getLastFrameStats() const {
    return impl_->last;
}

RenderStats GLRenderer::getCurrentStats() const {
    return impl_->current;
}

bool GLRenderer::beginClipStencil(float alphaThreshold, bool inverted) {
    Impl& impl = *impl_;
    if (impl.writingStencil) {
        KE_LOG_WARN("GLRenderer: a clip began while a stencil was being drawn; ignored");
        return false;
    }
    if (static_cast<int>(impl.clips.size()) >= kMaxClipDepth) {
        KE_LOG_WARN("GLRenderer: clips nested deeper than %d levels are drawn unclipped", kMaxClipDepth);
        return false;
    }
    impl.flush();
    Impl::Clip clip;
    clip.threshold = alphaThreshold;
    clip.inverted = inverted;
    impl.clips.push_back(clip);
    impl.writingStencil = true;
    return true;
}

void GLRenderer::endClipStencil() {
    Impl& impl = *impl_;
    if (!impl.writingStencil) {
        return;
    }
    Impl::Clip& clip = impl.clips.back();
    if (clip.kind == Impl::Clip::Kind::Pending && impl.shapeAsBox(clip)) {
        clip.kind = Impl::Clip::Kind::Scissor;
        impl.dropBatch();
    } else {
        impl.flush();
    }
    impl.writingStencil = false;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    impl.applyClipTest();
}

void GLRenderer::popClip() {
    Impl& impl = *impl_;
    if (impl.clips.empty()) {
        return;
    }
    if (impl.writingStencil && impl.clips.back().kind == Impl::Clip::Kind::Pending) {
        impl.dropBatch(); // a shape never finished clips nothing
    }
    impl.flush();
    if (impl.writingStencil) {
        impl.writingStencil = false;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    impl.clips.pop_back();
    impl.applyClipTest();
}

int GLRenderer::getClipDepth() const {
    return static_cast<int>(impl_->clips.size());
}

bool GLRenderer::pushRenderTarget(Texture2D* target, const Rect& worldRect) {
    Impl& impl = *impl_;
    if (!target || !target->isRenderTarget() || worldRect.size.width <= 0.f || worldRect.size.height <= 0.f) {
        return false;
    }
    if (impl.writingStencil) {
        return false;
    }
    impl.flush();
    GLTextureData* data = nullptr;
    if (!impl.ensureFramebuffer(target, data)) {
        return false;
    }
    Impl::Saved saved{impl.framebuffer, impl.targetWidth, impl.targetHeight,   impl.viewport,
                      impl.design,      impl.clips,       impl.writingStencil, {},
                      impl.view()};
    std::memcpy(saved.transform, impl.transform, sizeof impl.transform);
    impl.targets.push_back(std::move(saved));
    impl.framebuffer = data->framebuffer;
    impl.targetWidth = target->getPixelsWide();
    impl.targetHeight = target->getPixelsHigh();
    impl.viewport =
        Rect(0.f, 0.f, static_cast<float>(impl.targetWidth), static_cast<float>(impl.targetHeight));
    impl.clips.clear();
    glBindFramebuffer(GL_FRAMEBUFFER, impl.framebuffer);
    impl.applyViewport();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xff);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    impl.setTransformFor(worldRect);
    return true;
}

void GLRenderer::popRenderTarget() {
    Impl& impl = *impl_;
    if (impl.targets.empty()) {
        return;
    }
    impl.flush();
    Impl::Saved saved = std::move(impl.targets.back());
    impl.targets.pop_back();
    impl.framebuffer = saved.framebuffer;
    impl.targetWidth = saved.width;
    impl.targetHeight = saved.height;
    impl.viewport = saved.viewport;
    impl.design = saved.design;
    impl.clips = std::move(saved.clips);
    impl.writingStencil = saved.writingStencil;
    std::memcpy(impl.transform, saved.transform, sizeof impl.transform);
    ++impl.transformVersion;
    impl.setView(saved.view);
    glBindFramebuffer(GL_FRAMEBUFFER, impl.framebuffer);
    impl.applyViewport();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    impl.applyClipTest();
}

Vec2 GLRenderer::getPixelsPerUnit() const {
    const Impl& impl = *impl_;
    const Rect& viewport = impl.targets.empty() ? impl.viewport : impl.targets.front().viewport;
    const Size& design = impl.targets.empty() ? impl.design : impl.targets.front().design;
    return {viewport.size.width / design.width, viewport.size.height / design.height};
}

bool GLRenderer::readFramePixels(Image& out) {
    Impl& impl = *impl_;
    impl.flush();
    while (glGetError() != GL_NO_ERROR) {
        // earlier errors are not ours to report here
    }
    GLuint framebuffer = impl.targets.empty() ? impl.framebuffer : impl.targets.front().framebuffer;
    int width = impl.targets.empty() ? impl.targetWidth : impl.targets.front().width;
    int height = impl.targets.empty() ? impl.targetHeight : impl.targets.front().height;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    std::vector<uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, impl.framebuffer);
    if (glGetError() != GL_NO_ERROR) {
        KE_LOG_ERROR("GLRenderer: reading the frame's pixels failed");
        return false;
    }
    out.width = width;
    out.height = height;
    out.rgba.resize(rows.size());
    std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(&out.rgba[static_cast<std::size_t>(y) * stride],
                    &rows[static_cast<std::size_t>(height - 1 - y) * stride], stride);
    }
    return true;
}

} // namespace ke
