// Particle systems drawn by the GL renderer offscreen (no display), on the virtual clock.
#include "EngineTest.h"
#include "particles/ParticleSystem.h"
#include "platform/OffscreenGL.h"
#include "render/Image.h"
#include "render/TextureCache.h"

#include <algorithm>
#include <memory>

namespace {

using namespace ke;

// Bounding box and count of the lit pixels in one frame, filled by litPixels and held against
// expected edges by the tests.
struct Lit {
    // The minimums start far above a frame coordinate and the maximums below zero, so the first
    // lit pixel replaces all four. With no lit pixel the box stays inverted and count is 0.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
};

// Pixels brighter than the black background, in design coordinates (y up).
Lit litPixels(const Image& frame) {
    Lit l;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t* p = frame.pixel(x, y);
            // One bright channel is enough, so an orange particle counts although its blue is low.
            if (p[0] > 60 || p[1] > 60 || p[2] > 60) {
                // Image rows run from the top, design y from the bottom: in a frame 1136 high, row
                // 567 becomes y 568.
                const int dy = frame.height - 1 - y;
                l.minX = std::min(l.minX, x);
                l.maxX = std::max(l.maxX, x);
                l.minY = std::min(l.minY, dy);
                l.maxY = std::max(l.maxY, dy);
                ++l.count;
            }
        }
    }
    return l;
}

std::string plist(float duration, float life, int maxParticles, float speed, float variance) {
    auto real = [](const char* key, float v) {
        return std::string("<key>") + key + "</key><real>" + std::to_string(v) + "</real>\n";
    };
    // An angle of 90 with a variance of 180 sends particles in all directions. Start and finish
    // values are equal, so a particle keeps its size and full brightness until it dies, and a lit
    // pixel means a living one.
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>\n" + real("duration", duration) +
           real("particleLifespan", life) + "<key>maxParticles</key><integer>" +
           std::to_string(maxParticles) + "</integer>\n" + real("angle", 90) + real("angleVariance", 180) +
           real("speed", speed) + real("sourcePositionVariancex", variance) +
           real("sourcePositionVariancey", variance) + real("startParticleSize", 10) +
           real("finishParticleSize", 10) + real("startColorRed", 1) + real("startColorGreen", 0.8f) +
           real("startColorBlue", 0.2f) + real("startColorAlpha", 1) + real("finishColorRed", 1) +
           real("finishColorGreen", 0.8f) + real("finishColorBlue", 0.2f) + real("finishColorAlpha", 1) +
           "<key>blendFuncSource</key><integer>770</integer>\n" +
           "<key>blendFuncDestination</key><integer>1</integer>\n" +
           "<key>textureFileName</key><string>spark.png</string>\n</dict></plist>\n";
}

class ParticleRenderTest : public kt::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A fixed seed gives the same random spread, and so the same pixels, on each run.
        ParticleSystem::setSeedSource([] { return 1234u; });
        // The cache is a singleton, so it is emptied before the new context comes in; a texture
        // kept from an earlier test would belong to another context.
        TextureCache::getInstance()->removeAllTextures();
        gl = OffscreenGL::create(640, 1136);
        ASSERT_TRUE(gl) << "no offscreen GL: " << log.dump();
        gl->install();
        Image spark;
        spark.width = spark.height = 8;
        spark.rgba.assign(8 * 8 * 4, 255);
        std::string error;
        // The texture goes into the same directory as the description from write(), which names it
        // without a path.
        ASSERT_TRUE(writePNG(dir->file("spark.png"), spark, error)) << error;
    }
    void TearDown() override {
        ParticleSystem::setSeedSource(nullptr);
        EngineTest::TearDown();
        // Textures have to go while their GL context still exists, so the cache is emptied before
        // gl is reset.
        TextureCache::getInstance()->removeAllTextures();
        gl.reset();
    }
    std::string write(const std::string& text) {
        const std::string path = dir->file("p.plist");
        kt::writeFile(path, text);
        return path;
    }
    Image frame() {
        // Reading a frame also moves the clock on by one step; the times in the tests are
        // therefore slightly longer than the sum of their advances.
        step();
        return gl->readPixels();
    }
    std::unique_ptr<OffscreenGL> gl;
};

TEST_F(ParticleRenderTest, PixelsAppearAroundTheEmitterUntilItRemovesItselfAfterDurationAndLife) {
    ParticleSystem* ps = ParticleSystem::create(write(plist(0.5f, 0.5f, 40, 20.f, 30.f)));
    ASSERT_NE(ps, nullptr);
    ps->setPosition(320.f, 568.f);
    ps->setAutoRemoveOnFinish(true);
    scene->addChild(ps);
    advance(0.3);
    const Lit during = litPixels(frame());
    // One particle of size 10 covers about 100 pixels, so more than one must be showing.
    ASSERT_GT(during.count, 100);
    // Within the source variance (30), a particle's travel (20 a second for 0.3 s) and its half size (5).
    EXPECT_GE(during.minX, 320 - 42);
    EXPECT_LE(during.maxX, 320 + 42);
    EXPECT_GE(during.minY, 568 - 42);
    EXPECT_LE(during.maxY, 568 + 42);
    EXPECT_GT(during.maxX - during.minX, 30); // spread out, not one point

    advance(0.55); // 0.85 s: no longer emitting, the last particles still shine
    EXPECT_FALSE(ps->isActive());
    EXPECT_GT(litPixels(frame()).count, 0);
    advance(0.2); // past duration + life
    // The check goes through the scene, as the test holds no reference to ps after its removal.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(litPixels(frame()).count, 0);
}

TEST_F(ParticleRenderTest, AMovingEmitterLeavesATrailOfParticlesBehind) {
    // No speed and no variance: each particle stays where it was born. A life of 3 s outlasts the
    // one-second run, and 120 / 3 gives 40 births a second.
    ParticleSystem* ps = ParticleSystem::create(write(plist(-1.f, 3.f, 120, 0.f, 0.f)));
    ps->setPosition(100.f, 568.f);
    scene->addChild(ps);
    for (int i = 0; i < 60; ++i) {
        // 60 frames of 400 / 60 units carry the emitter from x 100 to x 500.
        ps->setPosition(ps->getPosition() + Vec2(400.f / 60.f, 0.f));
        step();
    }
    const Lit trail = litPixels(frame());
    EXPECT_LT(trail.minX, 115);
    EXPECT_GT(trail.maxX, 490);
    EXPECT_GE(trail.minY, 568 - 6);
    EXPECT_LE(trail.maxY, 568 + 6);
    // Along the way, not just at the two ends.
    const Image shot = gl->readPixels();
    // This image is read without another step, so it shows the same moment as trail.
    int covered = 0;
    // 18 samples from 120 to 460. Births are about 400 / 40 = 10 units apart and particles are 10
    // wide, so the trail is nearly closed; one sample may fall in a gap.
    for (int x = 120; x < 480; x += 20) {
        // The flip of litPixels in reverse: design y 568 is row 567.
        const uint8_t* p = shot.pixel(x, shot.height - 1 - 568);
        covered += p[0] > 60 ? 1 : 0;
    }
    EXPECT_GE(covered, 17);
}

} // namespace
