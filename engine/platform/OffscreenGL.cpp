/*
 * Builds an EGL context with no window and renders into a framebuffer object whose pixels can be
 * read back. Creation runs in a fixed order: shared display, API binding, context, current
 * context, framebuffer, renderer; each stage needs the ones before it. The display is kept for the
 * whole process, while the context, surface, framebuffer and renderer belong to one OffscreenGL
 * and go with it. Installing lends the renderer to the director, and the destructor takes it back.
 */
#include "platform/OffscreenGL.h"

#include "base/Log.h"
#include "render/gl/GLRenderer.h"
#include "scene/Director.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace ke {

// Defined here so that the header needs no EGL includes. The initial values mean "not made", which
// the destructor relies on when creation stopped halfway.
struct OffscreenGL::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

namespace {

// Matches whole names in a space-separated list, since one extension name can be the start of
// another. Looking for "GL_A" in "GL_AB GL_A", the first hit is followed by B and rejected, and
// the second is accepted. A null list contains nothing.
bool hasExtension(const char* list, const char* name) {
    if (!list) {
        return false;
    }
    std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) {
            return true;
        }
    }
    return false;
}

// One display for the process: initialised once, shared by every offscreen context.
EGLDisplay sharedDisplay(bool& surfaceless) {
    static EGLDisplay display = EGL_NO_DISPLAY;
    // Set on the first call whatever comes of it, so a failed search is not repeated: later calls
    // return EGL_NO_DISPLAY at once.
    static bool tried = false;
    static bool isSurfaceless = false;
    // Filled in before the early return, so that later callers also learn whether contexts need a
    // surface.
    surfaceless = isSurfaceless;
    if (tried) {
        return display;
    }
    tried = true;
    // Client extensions are asked for without a display. An EGL that doesn't support this query
    // answers null, and both platform attempts are then skipped.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLint major = 0, minor = 0;
    if (getPlatformDisplay && hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
            display = d;
            isSurfaceless = true;
        }
    }
    if (display == EGL_NO_DISPLAY && getPlatformDisplay &&
        hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
        auto queryDevices =
            reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (queryDevices && queryDevices(8, devices, &count)) {
            // Takes the first of up to eight devices that initialises; one that fails is passed
            // over.
            for (EGLint i = 0; i < count && display == EGL_NO_DISPLAY; ++i) {
                EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
                    display = d;
                    isSurfaceless = true;
                }
            }
        }
    }
    if (display == EGL_NO_DISPLAY) {
        // Last resort. isSurfaceless stays false on this path, so create gives the context a
        // pbuffer.
        EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (d != EGL_NO_DISPLAY && eglInitialize(d, &major, &minor)) {
            display = d;
        }
    }
    if (display == EGL_NO_DISPLAY) {
        KE_LOG_ERROR("OffscreenGL: no EGL display (EGL error 0x%x); is libegl-mesa0 installed?",
                     eglGetError());
    } else {
        // A platform without surfaces is not enough: the display must also allow a context to be
        // current without one. The combined answer is stored for later calls.
        surfaceless = isSurfaceless &&
                      hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
        isSurfaceless = surfaceless;
        KE_LOG_DEBUG("OffscreenGL: EGL %d.%d (%s)", major, minor, eglQueryString(display, EGL_VENDOR));
    }
    return display;
}

} // namespace

std::unique_ptr<OffscreenGL> OffscreenGL::create(int width, int height, const Size& designSize,
                                                 GLRenderer::Api api, Buffers buffers) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        KE_LOG_ERROR("OffscreenGL: bad size %d x %d", width, height);
        return nullptr;
    }
    bool surfaceless = false;
    EGLDisplay display = sharedDisplay(surfaceless);
    if (display == EGL_NO_DISPLAY) {
        return nullptr;
    }
    const bool gles = api == GLRenderer::Api::GLES2;
    // Must come before eglCreateContext, because the bound API decides whether that makes an ES or
    // a desktop context.
    if (!eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
        KE_LOG_ERROR("OffscreenGL: EGL has no %s", gles ? "OpenGL ES" : "desktop OpenGL");
        return nullptr;
    }
    // clang-format off
    const EGLint configAttrs[] = {EGL_RENDERABLE_TYPE, gles ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_BIT,
                                  EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                  EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                  EGL_NONE};
    // clang-format on
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttrs, &config, 1, &configs) || configs < 1) {
        config = nullptr; // a configless context still works where the display allows it
    }
    const EGLint esContext[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    const EGLint glContext[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    const EGLint* contextAttrs = gles ? esContext : glContext;
    // From here on an early return destroys the half-built object, and the destructor frees just
    // what exists. Without a context it has nothing to release.
    std::unique_ptr<OffscreenGL> gl(new OffscreenGL());
    gl->egl_ = std::make_unique<Egl>();
    gl->egl_->display = display;
    gl->egl_->context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttrs);
    if (gl->egl_->context == EGL_NO_CONTEXT) {
        KE_LOG_ERROR("OffscreenGL: cannot create a %s context (EGL error 0x%x)", gles ? "GL ES 2" : "GL 2.1",
                     eglGetError());
        return nullptr;
    }
    if (!surfaceless && config) {
        // One pixel is enough, as drawing goes to the framebuffer object; the surface is there
        // only so that the context can be made current.
        const EGLint pbufferAttrs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        gl->egl_->surface = eglCreatePbufferSurface(display, config, pbufferAttrs);
    }
    if (!gl->makeCurrent()) {
        KE_LOG_ERROR("OffscreenGL: cannot make the context current (EGL error 0x%x)", eglGetError());
        return nullptr;
    }
    gl->width_ = width;
    gl->height_ = height;
    // GL calls need a current context, so the extensions can't be read any earlier.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    glGenFramebuffers(1, &gl->framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->framebuffer_);
    glGenRenderbuffers(1, &gl->color_);
    glBindRenderbuffer(GL_RENDERBUFFER, gl->color_);
    // Plain ES 2 doesn't promise 8-bit colour renderbuffers, so without the extension the colour
    // buffer drops to 4 bits a channel.
    bool rgba8 = !gles || hasExtension(extensions, "GL_OES_rgb8_rgba8");
    glRenderbufferStorage(GL_RENDERBUFFER, rgba8 ? GL_RGBA8_OES : GL_RGBA4, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl->color_);
    if (buffers == Buffers::ColourDepthStencil) {
        glGenRenderbuffers(1, &gl->depthStencil_);
        glBindRenderbuffer(GL_RENDERBUFFER, gl->depthStencil_);
        // A packed buffer serves as both depth and stencil and is attached twice. Without the
        // extension the buffer holds stencil alone, and the framebuffer has no depth.
        if (!gles || hasExtension(extensions, "GL_OES_packed_depth_stencil")) {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      gl->depthStencil_);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, gl->depthStencil_);
    }
    // Whether the driver accepts this combination of formats and size shows only here, once
    // everything is attached.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        KE_LOG_ERROR("OffscreenGL: framebuffer %d x %d incomplete (0x%x)", width, height, status);
        return nullptr;
    }
    gl->renderer_ = GLRenderer::create(api);
    if (!gl->renderer_) {
        return nullptr;
    }
    gl->renderer_->setTarget(gl->framebuffer_, width, height);
    // The viewport covers the whole framebuffer, so a 320 x 568 target shows a 640 x 1136 design
    // area at half scale.
    gl->renderer_->setViewport(Rect(0.f, 0.f, static_cast<float>(width), static_cast<float>(height)),
                               designSize);
    GLint stencilBits = 0;
    if (buffers == Buffers::ColourDepthStencil) {
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        // A reported zero is replaced by 8, the stencil size of both formats used above.
        // Colour-only targets keep 0.
        stencilBits = stencilBits > 0 ? stencilBits : 8;
    }
    gl->renderer_->setStencilBits(stencilBits);
    return gl;
}

// The order matters. The context is made current so that the deletions reach its own objects, the
// director lets go of the renderer before it is freed, and the renderer goes while GL still works.
// Then the context is released and destroyed. The display is not terminated, because other
// offscreen contexts may share it.
OffscreenGL::~OffscreenGL() {
    if (!egl_ || egl_->context == EGL_NO_CONTEXT) {
        return;
    }
    makeCurrent();
    // Another renderer set in the meantime is left in place.
    if (renderer_ && Director::getInstance()->getRenderer() == renderer_.get()) {
        Director::getInstance()->setRenderer(nullptr);
    }
    renderer_.reset();
    if (framebuffer_) {
        glDeleteFramebuffers(1, &framebuffer_);
    }
    if (color_) {
        glDeleteRenderbuffers(1, &color_);
    }
    if (depthStencil_) {
        glDeleteRenderbuffers(1, &depthStencil_);
    }
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl_->surface != EGL_NO_SURFACE) {
        eglDestroySurface(egl_->display, egl_->surface);
    }
    eglDestroyContext(egl_->display, egl_->context);
}

// The surface may be EGL_NO_SURFACE, which a surfaceless display accepts.
bool OffscreenGL::makeCurrent() {
    return egl_ && eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context) == EGL_TRUE;
}

// The director gets a bare pointer and ownership stays here, so this object has to live as long as
// it is installed.
void OffscreenGL::install() {
    makeCurrent();
    Director::getInstance()->setRenderer(renderer_.get());
}

Image OffscreenGL::readPixels() {
    Image image;
    makeCurrent();
    Director* director = Director::getInstance();
    // Catching up makes sense only while the director draws with this renderer; otherwise the
    // frame would land elsewhere, and the pixels are read as they stand.
    if (renderer_ && director->getRenderer() == renderer_.get() && !director->isDrawnUpToDate()) {
        director->drawFrame(); // frames ran undrawn (drawing only when asked): draw the one being read
    }
    if (renderer_) {
        renderer_->readFramePixels(image);
    }
    return image;
}

} // namespace ke
