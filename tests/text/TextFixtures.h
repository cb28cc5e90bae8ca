// Small fonts written into a test's temp dir, and a renderer that records what is drawn.
#pragma once

#include "EngineTest.h"
#include "TempDir.h"
#include "render/Renderer.h"
#include "text/BMFont.h"

#include <string>
#include <vector>

namespace kt {

// A bitmap font "Test" in `dir`: lineHeight 20, base 16, one 64 x 64 page ("test_0.png", opaque white
// where the letters are). Letters: 'A' 8 x 12 at (0, 0), xoffset 1, yoffset 4, xadvance 10; 'B' 10 x 12 at
// (10, 0), xoffset 0, yoffset 4, xadvance 12; ' ' xadvance 5; kerning A then B: -2. Returns the .fnt path.
std::string writeTestBMFont(const TempDir& dir, bool withPage = true);

// The engine on the virtual clock with the test font written and the font cache empty before and after.
class BMFontTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ke::BMFont::clearCache();
        fnt = writeTestBMFont(*dir);
    }
    void TearDown() override {
        ke::BMFont::clearCache();
        EngineTest::TearDown();
    }
    std::string fnt; // the test font's .fnt path
};

struct DrawCall {
    ke::Texture2D* texture;
    std::vector<ke::Quad> quads;
    ke::BlendMode blend;
};

// Keeps every drawQuads call of the frames it is given.
class RecordingRenderer : public ke::Renderer {
public:
    void beginFrame() override { calls.clear(); }
    void endFrame() override {}
    void drawQuads(ke::Texture2D* texture, const ke::Quad* quads, std::size_t count,
                   ke::BlendMode blend) override {
        calls.push_back({texture, std::vector<ke::Quad>(quads, quads + count), blend});
    }
    void drawTriangles(ke::Texture2D*, const ke::Vertex*, std::size_t, const uint16_t*, std::size_t,
                       ke::BlendMode) override {}
    ke::RenderStats getLastFrameStats() const override { return {}; }

    std::size_t quadCount() const {
        std::size_t n = 0;
        for (const DrawCall& c : calls) {
            n += c.quads.size();
        }
        return n;
    }
    std::vector<DrawCall> calls;
};

} // namespace kt
