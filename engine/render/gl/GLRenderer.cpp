#include "render/gl/GLRenderer.h"

#include "base/Log.h"
#include "render/Capture.h"
#include "render/Texture2D.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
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
varying lowp vec4 v_color;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position * u_transform.xy + u_transform.zw, 0.0, 1.0);
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texCoord = a_texCoord;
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
// GL_QUADS of desktop GL (the GL ES headers do not name it); used only on desktop GL contexts.
constexpr GLenum kGLQuads = 0x0007;

struct Program {
    GLuint id = 0;
    GLint transform = -1;
    GLint texture = -1;
    GLint alphaThreshold = -1;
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
    program.texture = glGetUniformLocation(id, "u_texture");
    program.alphaThreshold = glGetUniformLocation(id, "u_alphaThreshold");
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
};

struct GLRenderer::Impl {
    Program normal;
    Program alphaTest;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint white = 0;
    std::unordered_set<GLTextureData*> textures;
    std::vector<GLuint> deadTextures, deadFramebuffers, deadRenderbuffers;
    bool packedDepthStencil = false;
    // Desktop GL can draw a batch made only of quads as GL_QUADS: no index upload, and software
    // rasterisers fill such quads as rectangles, far cheaper than two triangles each.
    bool canDrawQuads = false;
    // The texture of the previous submission: runs of sprites sharing one skip the look-up.
    Texture2D* lastTexture = nullptr;
    uint64_t lastVersion = 0;
    bool lastSmooth = false;
    GLuint lastName = 0;
    bool batchQuadsOnly = true;
    int maxTextureSize = 2048;

    // Target and mapping.
    GLuint framebuffer = 0;
    int targetWidth = 1, targetHeight = 1;
    Rect viewport{0.f, 0.f, 1.f, 1.f};
    Size design{640.f, 1136.f};

    // Batch.
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    GLuint batchTexture = 0;
    BlendMode batchBlend = BlendMode::Normal;
    bool batchOpen = false;

    // Clip state of the current target.
    struct Clip {
        float threshold;
        bool inverted;
    };
    std::vector<Clip> clips;
    bool writingStencil = false;

    // Render-target stack: what to go back to.
    struct Saved {
        GLuint framebuffer;
        int width, height;
        Rect viewport;
        Size design;
        std::vector<Clip> clips;
        bool writingStencil;
        float transform[4];
    };
    std::vector<Saved> targets;
    float transform[4] = {1, 1, 0, 0};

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
    }

    void applyViewport() {
        glViewport(static_cast<GLint>(viewport.origin.x), static_cast<GLint>(viewport.origin.y),
                   static_cast<GLsizei>(viewport.size.width), static_cast<GLsizei>(viewport.size.height));
    }

    unsigned clipMask(std::size_t depth) const { return (1u << depth) - 1u; }

    // The stencil test for drawing content inside every clip of the current target.
    void applyClipTest() {
        if (clips.empty()) {
            glDisable(GL_STENCIL_TEST);
            return;
        }
        glEnable(GL_STENCIL_TEST);
        unsigned mask = clipMask(clips.size());
        glStencilMask(0);
        glStencilFunc(GL_EQUAL, static_cast<GLint>(mask), mask);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }

    GLuint textureName(Texture2D* texture);
    bool ensureFramebuffer(Texture2D* texture, GLTextureData*& data);
    void flush();
    void append(GLuint texture, BlendMode blend, std::size_t vertexCount);
    GLuint uploadedName(Texture2D* texture);
};

GLTextureData::~GLTextureData() {
    if (owner) {
        owner->forget(this);
    }
}

GLuint GLRenderer::Impl::textureName(Texture2D* texture) {
    if (!texture) {
        return white;
    }
    if (texture == lastTexture && texture->getVersion() == lastVersion && texture->isSmooth() == lastSmooth) {
        return lastName;
    }
    lastName = uploadedName(texture);
    lastTexture = texture->isRenderTarget() ? nullptr : texture;
    lastVersion = texture->getVersion();
    lastSmooth = texture->isSmooth();
    return lastName;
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
            glBindTexture(GL_TEXTURE_2D, data->texture);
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
    if (data->version != texture->getVersion() || data->smooth != texture->isSmooth()) {
        const Image& image = texture->getImage();
        if (image.width > maxTextureSize || image.height > maxTextureSize) {
            if (!data->reportedTooBig) {
                KE_LOG_ERROR(
                    "GLRenderer: texture '%s' is %d x %d, more than this GL's %d; drawn as a plain box",
                    texture->getKey().c_str(), image.width, image.height, maxTextureSize);
                data->reportedTooBig = true;
            }
            return white;
        }
        glBindTexture(GL_TEXTURE_2D, data->texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.rgba.data());
        GLint filter = texture->isSmooth() ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        data->version = texture->getVersion();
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

void GLRenderer::Impl::flush() {
    if (indices.empty()) {
        batchOpen = false;
        batchQuadsOnly = true;
        vertices.clear();
        return;
    }
    const Program& program =
        writingStencil && !clips.empty() && clips.back().threshold < 1.f ? alphaTest : normal;
    glUseProgram(program.id);
    glUniform4fv(program.transform, 1, transform);
    glUniform1i(program.texture, 0);
    if (program.alphaThreshold >= 0) {
        glUniform1f(program.alphaThreshold, clips.back().threshold);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batchTexture);
    glEnable(GL_BLEND);
    if (batchBlend == BlendMode::Additive) {
        glBlendFunc(GL_ONE, GL_ONE);
    } else {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    const bool asQuads = canDrawQuads && batchQuadsOnly;
    if (!asQuads) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                     indices.data(), GL_STREAM_DRAW);
    }
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kColor);
    glEnableVertexAttribArray(kTexCoord);
    glVertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    glVertexAttribPointer(kTexCoord, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    if (asQuads) {
        glDrawArrays(kGLQuads, 0, static_cast<GLsizei>(vertices.size()));
    } else {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
    }
    ++current.drawCalls;
    vertices.clear();
    indices.clear();
    batchOpen = false;
    batchQuadsOnly = true;
}

void GLRenderer::Impl::append(GLuint texture, BlendMode blend, std::size_t vertexCount) {
    if (batchOpen &&
        (texture != batchTexture || blend != batchBlend || vertices.size() + vertexCount > kMaxVertices)) {
        flush();
    }
    batchTexture = texture;
    batchBlend = blend;
    batchOpen = true;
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
        !linkProgram(impl.alphaTest, header, fragmentHeader, kAlphaTestFragmentShader)) {
        KE_LOG_ERROR("GLRenderer: cannot build the shaders; nothing will be drawn");
        return nullptr;
    }
    glGenBuffers(1, &impl.vertexBuffer);
    glGenBuffers(1, &impl.indexBuffer);
    glGenTextures(1, &impl.white);
    glBindTexture(GL_TEXTURE_2D, impl.white);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    impl.canDrawQuads = api == Api::DesktopGL21;
    impl.packedDepthStencil =
        api == Api::DesktopGL21 ||
        (extensions && std::strstr(extensions, "GL_OES_packed_depth_stencil") != nullptr);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    impl.maxTextureSize = maxSize > 0 ? maxSize : 2048;
    impl.vertices.reserve(4096);
    impl.indices.reserve(6144);
    KE_LOG_INFO("GLRenderer: %s, %s", glGetString(GL_RENDERER), glGetString(GL_VERSION));
    return renderer;
}

GLRenderer::~GLRenderer() {
    discardPendingCaptures();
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
    glDeleteProgram(impl_->alphaTest.id);
    glDeleteBuffers(1, &impl_->vertexBuffer);
    glDeleteBuffers(1, &impl_->indexBuffer);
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

void GLRenderer::beginFrame() {
    Impl& impl = *impl_;
    impl.freeDead();
    impl.current = RenderStats();
    impl.vertices.clear();
    impl.indices.clear();
    impl.batchOpen = false;
    impl.batchQuadsOnly = true;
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
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    impl.applyViewport();
    impl.setTransformFor(Rect(Vec2::ZERO, impl.design));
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
    impl.last = impl.current;
    impl.inFrame = false;
    completePendingCaptures(*this);
    // Hand the frame's work to the driver. A window's buffer swap does it too, but an offscreen target is
    // never swapped: without this a software driver queues every frame's commands and buffers unrun.
    glFlush();
}

void GLRenderer::drawQuads(Texture2D* texture, const Quad* quads, std::size_t count, BlendMode blend) {
    if (!quads || count == 0) {
        return;
    }
    Impl& impl = *impl_;
    GLuint name = impl.textureName(texture);
    impl.current.quads += static_cast<unsigned>(count);
    impl.current.triangles += static_cast<unsigned>(count * 2);
    std::size_t done = 0;
    while (done < count) {
        std::size_t chunk = std::min(count - done, kMaxVertices / 4);
        impl.append(name, blend, chunk * 4);
        // append may have flushed: there is room for chunk quads now, or the batch is empty.
        std::size_t room = (kMaxVertices - impl.vertices.size()) / 4;
        chunk = std::min(chunk, room);
        auto base = static_cast<uint16_t>(impl.vertices.size());
        for (std::size_t i = 0; i < chunk; ++i) {
            const Quad& q = quads[done + i];
            // Around the edge (what GL_QUADS wants); as triangles: bl br tl and br tr tl.
            impl.vertices.push_back(q.bl);
            impl.vertices.push_back(q.br);
            impl.vertices.push_back(q.tr);
            impl.vertices.push_back(q.tl);
            auto b = static_cast<uint16_t>(base + i * 4);
            const uint16_t idx[6] = {b,
                                     static_cast<uint16_t>(b + 1),
                                     static_cast<uint16_t>(b + 3),
                                     static_cast<uint16_t>(b + 1),
                                     static_cast<uint16_t>(b + 2),
                                     static_cast<uint16_t>(b + 3)};
            impl.indices.insert(impl.indices.end(), idx, idx + 6);
        }
        done += chunk;
    }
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
    impl.append(name, blend, vertexCount);
    impl.batchQuadsOnly = false;
    auto base = static_cast<uint16_t>(impl.vertices.size());
    impl.vertices.insert(impl.vertices.end(), vertices, vertices + vertexCount);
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
    if (static_cast<int>(impl.clips.size()) >= std::min(kMaxClipDepth, stencilBits_)) {
        KE_LOG_WARN("GLRenderer: clips nested deeper than %d levels are drawn unclipped",
                    std::min(kMaxClipDepth, stencilBits_));
        return false;
    }
    impl.flush();
    unsigned bit = 1u << impl.clips.size();
    glEnable(GL_STENCIL_TEST);
    // Reset this level's bit: set everywhere for an inverted clip (the shape clears it), clear otherwise.
    glStencilMask(bit);
    glClearStencil(inverted ? static_cast<GLint>(bit) : 0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_NEVER, inverted ? 0 : static_cast<GLint>(bit), bit);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
    impl.clips.push_back({alphaThreshold, inverted});
    impl.writingStencil = true;
    return true;
}

void GLRenderer::endClipStencil() {
    Impl& impl = *impl_;
    if (!impl.writingStencil) {
        return;
    }
    impl.flush();
    impl.writingStencil = false;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    impl.applyClipTest();
}

void GLRenderer::popClip() {
    Impl& impl = *impl_;
    if (impl.clips.empty()) {
        return;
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
                      impl.design,      impl.clips,       impl.writingStencil, {}};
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
