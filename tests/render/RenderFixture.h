// Shared set-up of the render suite: the headless engine fixture with a real GL renderer drawing offscreen
// (EGL, no display) into a framebuffer the size of the design area, so a design point is a pixel.
#pragma once

#include "EngineTest.h"
#include "platform/OffscreenGL.h"
#include "render/Image.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kt {

struct Rgba {
    int r, g, b, a;
};

class RenderTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Draws one frame and reads it back.
    void drawFrame();
    // The colour at a design point of the last frame read back.
    Rgba at(float x, float y) const;
    // Whether the colour at a point is within `tolerance` of (r, g, b) on every channel.
    ::testing::AssertionResult near(float x, float y, int r, int g, int b, int tolerance = 3) const;

    // Writes a PNG of w x h straight-alpha pixels, each from fill(x, y) (y = 0 is the top row).
    template <class F> std::string makePNG(const std::string& name, int w, int h, F fill) {
        ke::Image image;
        image.width = w;
        image.height = h;
        image.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                Rgba c = fill(x, y);
                uint8_t* p = image.pixel(x, y);
                p[0] = static_cast<uint8_t>(c.r);
                p[1] = static_cast<uint8_t>(c.g);
                p[2] = static_cast<uint8_t>(c.b);
                p[3] = static_cast<uint8_t>(c.a);
            }
        }
        return savePNG(name, image);
    }
    std::string solidPNG(const std::string& name, int w, int h, Rgba c) {
        return makePNG(name, w, h, [c](int, int) { return c; });
    }
    std::string savePNG(const std::string& name, const ke::Image& image);

    std::unique_ptr<ke::OffscreenGL> gl;
    ke::Image frame;
};

} // namespace kt
