/*
 * Gives each render test its own offscreen GL renderer and turns a frame read back into colours at
 * design points. The engine is set up before the renderer is installed on it. The colour checks
 * look at the stored `frame`, so it has to be filled first, through drawFrame() or directly.
 */
#include "RenderFixture.h"

#include "render/TextureCache.h"
#include "render/gl/GLRenderer.h"

#include <cstdlib>

namespace kt {

void RenderTest::SetUp() {
    EngineTest::SetUp();
    ke::TextureCache::getInstance()->removeAllTextures();
    gl = ke::OffscreenGL::create(640, 1136);
    ASSERT_TRUE(gl) << "no offscreen GL: " << log.dump();
    gl->install();
}

void RenderTest::TearDown() {
    EngineTest::TearDown();
    // Textures are dropped while their GL context still exists, so `gl` goes last.
    ke::TextureCache::getInstance()->removeAllTextures();
    gl.reset();
}

void RenderTest::drawFrame() {
    step();
    frame = gl->readPixels();
}

Rgba RenderTest::at(float x, float y) const {
    int px = static_cast<int>(x);
    // Image rows run from the top and design y from the bottom: y = 0 is row 1135 of 1136.
    int py = frame.height - 1 - static_cast<int>(y);
    if (frame.empty() || px < 0 || py < 0 || px >= frame.width || py >= frame.height) {
        return {-1, -1, -1, -1};
    }
    const uint8_t* p = frame.pixel(px, py);
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult RenderTest::near(float x, float y, int r, int g, int b, int tolerance) const {
    Rgba c = at(x, y);
    if (std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "at (" << x << ", " << y << ") got (" << c.r << ", " << c.g << ", " << c.b << ", " << c.a
           << "), want (" << r << ", " << g << ", " << b << ") within " << tolerance;
}

std::string RenderTest::savePNG(const std::string& name, const ke::Image& image) {
    std::string path = dir->file(name);
    std::string error;
    EXPECT_TRUE(ke::writePNG(path, image, error)) << error;
    return path;
}

} // namespace kt
