// Particle systems: reading descriptions, emission on the virtual clock, finishing, position types, drawing.
#include "particles/ParticleSystem.h"
#include "EngineTest.h"
#include "io/FileUtils.h"
#include "particles/PropertyList.h"
#include "render/Image.h"
#include "render/Texture2D.h"
#include "scene/Director.h"

#include <algorithm>
#include <map>

namespace {

using namespace ke;

// A description with the keys the game's files use; `extra` replaces or adds keys.
std::string describe(std::map<std::string, std::string> extra = {}) {
    // The defaults describe a still, endless emitter: speed, gravity and all variances are 0, so
    // particles stay at their birth point and live exactly 1 s. A test changes the few keys it is
    // about and can work out the rest by hand.
    std::map<std::string, std::string> keys = {
        {"emitterType", "<integer>0</integer>"},
        {"maxParticles", "<integer>20</integer>"},
        {"duration", "<real>-1</real>"},
        {"particleLifespan", "<real>1</real>"},
        {"particleLifespanVariance", "<real>0</real>"},
        {"angle", "<real>90</real>"},
        {"angleVariance", "<real>0</real>"},
        {"speed", "<real>0</real>"},
        {"speedVariance", "<real>0</real>"},
        {"gravityx", "<real>0</real>"},
        {"gravityy", "<real>0</real>"},
        {"sourcePositionVariancex", "<real>0</real>"},
        {"sourcePositionVariancey", "<real>0</real>"},
        {"startParticleSize", "<real>16</real>"},
        {"startParticleSizeVariance", "<real>0</real>"},
        {"finishParticleSize", "<real>8</real>"},
        {"finishParticleSizeVariance", "<real>0</real>"},
        {"startColorRed", "<real>1</real>"},
        {"startColorGreen", "<real>0.5</real>"},
        {"startColorBlue", "<real>0</real>"},
        {"startColorAlpha", "<real>1</real>"},
        {"finishColorRed", "<real>1</real>"},
        {"finishColorGreen", "<real>0.5</real>"},
        {"finishColorBlue", "<real>0</real>"},
        {"finishColorAlpha", "<real>0</real>"},
        {"blendFuncSource", "<integer>770</integer>"},
        {"blendFuncDestination", "<integer>1</integer>"},
    };
    for (auto& kv : extra) {
        // The value is a whole XML element with its tag, so a test can also change the type or
        // pass a nested dictionary.
        keys[kv.first] = kv.second;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (auto& kv : keys) {
        // An empty value leaves the key out of the file altogether.
        if (!kv.second.empty()) {
            xml += "    <key>" + kv.first + "</key>\n    " + kv.second + "\n";
        }
    }
    return xml + "</dict>\n</plist>\n";
}

// A renderer that draws nothing and keeps what it was asked to draw. The quads of one frame stay
// readable until the next beginFrame; texture and blend are those of the last drawQuads call.
class Recorder : public Renderer {
public:
    void beginFrame() override { quads.clear(); }
    void endFrame() override {}
    void drawQuads(Texture2D* t, const Quad* q, std::size_t n, BlendMode b) override {
        texture = t;
        blend = b;
        // Appended, not assigned, so several calls within one frame add up. The quads are copied
        // and outlive the caller's array.
        quads.insert(quads.end(), q, q + n);
    }
    void drawTriangles(Texture2D*, const Vertex*, std::size_t, const uint16_t*, std::size_t,
                       BlendMode) override {}
    RenderStats getLastFrameStats() const override { return {}; }
    std::vector<Quad> quads;
    Texture2D* texture = nullptr;
    BlendMode blend = BlendMode::Normal;
};

class ParticleSystemTest : public kt::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Seeds count up from 7 as they are asked for, so systems differ from one another while a
        // test repeats exactly.
        ParticleSystem::setSeedSource([this] { return nextSeed++; });
    }
    void TearDown() override {
        // The source captures this fixture and must be taken out before the fixture is destroyed.
        ParticleSystem::setSeedSource(nullptr);
        EngineTest::TearDown();
    }
    // Writes a description (and a 4 x 4 white texture beside it) into the temp dir.
    std::string write(const std::string& name, std::map<std::string, std::string> extra = {}) {
        // A test that names its own texture keeps it, even one that does not exist; dot.png is
        // written in either case.
        if (!extra.count("textureFileName")) {
            extra["textureFileName"] = "<string>dot.png</string>";
        }
        Image dot;
        dot.width = dot.height = 4;
        // 4 x 4 pixels of 4 bytes, all 255: opaque white, which leaves the particle colour
        // unchanged when tinted.
        dot.rgba.assign(4 * 4 * 4, 255);
        std::string error;
        EXPECT_TRUE(writePNG(dir->file("dot.png"), dot, error)) << error;
        const std::string path = dir->file(name);
        kt::writeFile(path, describe(extra));
        return path;
    }
    uint32_t nextSeed = 7;
};

TEST_F(ParticleSystemTest, ReadsTheDescriptionKeys) {
    // Besides the changed values, the file holds two things that must not disturb the reading:
    // inline image data, which is reported in the log while the named file supplies the texture,
    // and a nested dictionary that repeats a key.
    const std::string path =
        write("p.plist", {{"duration", "<real>2.5</real>"},
                          {"maxParticles", "<integer>30</integer>"},
                          {"particleLifespan", "<real>1.5</real>"},
                          {"gravityx", "<real>3</real>"},
                          {"gravityy", "<real>-9.5</real>"},
                          {"sourcePositionVariancex", "<real>60</real>"},
                          {"textureImageData", "<string>H4sIAAAA</string>"},
                          {"nested", "<dict><key>maxParticles</key><integer>1</integer></dict>"}});
    ParticleSystem* ps = ParticleSystem::create(path);
    ASSERT_NE(ps, nullptr);
    const ParticleConfig& c = ps->getConfig();
    EXPECT_EQ(c.maxParticles, 30); // the nested dictionary's key does not leak out
    EXPECT_FLOAT_EQ(c.duration, 2.5f);
    EXPECT_FLOAT_EQ(c.emissionRate, 20.f); // 30 / 1.5
    EXPECT_EQ(c.gravity, Vec2(3.f, -9.5f));
    // Only x was given; y comes from the default description.
    EXPECT_EQ(c.sourcePositionVariance, Vec2(60.f, 0.f));
    EXPECT_FLOAT_EQ(c.startColor.g, 0.5f);
    EXPECT_FLOAT_EQ(c.endColor.a, 0.f);
    EXPECT_FLOAT_EQ(c.endSize, 8.f);
    EXPECT_EQ(c.blend, BlendMode::Additive);
    // The bare name in the file has become a full path beside the description.
    EXPECT_EQ(c.texturePath, dir->file("dot.png"));
    EXPECT_TRUE(log.contains("inline textureImageData is not decoded")) << log.dump();
    EXPECT_STREQ(ps->getTypeName(), "ParticleSystem");

    // Changing the destination factor alone is enough to turn additive blending into normal. The
    // negative duration must come through as it is, since it means emission without end.
    ParticleSystem* normal =
        ParticleSystem::create(write("n.plist", {{"blendFuncDestination", "<integer>771</integer>"}}));
    EXPECT_EQ(normal->getConfig().blend, BlendMode::Normal);
    EXPECT_FLOAT_EQ(normal->getConfig().duration, -1.f);
}

TEST_F(ParticleSystemTest, EveryShippedDescriptionLoadsAndEmits) {
    for (const char* name : {"777_bg_particle", "earnmoneyparticle", "effect_drop_coin", "effect_levelup",
                             "gift_sprite_effect"}) {
        PropertyList plist;
        ASSERT_TRUE(plist.load(std::string(KOBAL_SOURCE_DIR) + "/content/particle/" + name + ".plist"))
            << name;
        // The list is read from the source tree, but the configuration gets the short path the
        // game would use. Whether the textures are found is left to the next test.
        const ParticleConfig c =
            ParticleConfig::fromPropertyList(plist, std::string("particle/") + name + ".plist");
        EXPECT_GT(c.maxParticles, 0) << name;
        EXPECT_GT(c.life, 0.f) << name;
        // The rate is the maximum divided by the life, so it depends on both values checked before
        // it.
        EXPECT_GT(c.emissionRate, 0.f) << name;
        ParticleSystem* ps = ParticleSystem::createWithConfig(c);
        scene->addChild(ps);
        // 30 frames are half a second. Earlier systems stay in the scene and run along, but each
        // count is read from its own system.
        step(30);
        EXPECT_GT(ps->getParticleCount(), 0u) << name;
    }
}

TEST_F(ParticleSystemTest, TheBuiltDescriptionsFindTheirTexturesByTheGamesPaths) {
    FileUtils* files = FileUtils::getInstance();
    // FileUtils is shared by all tests, so its search paths are kept here and put back at the end.
    const std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({std::string(KOBAL_RESOURCES_DIR) + "/"});
    if (!files->isFileExist("particle/777_bg_particle.plist")) {
        // FAIL returns from the test at once, so the paths are restored before it.
        files->setSearchPaths(saved);
        FAIL() << "the built Resources have no particle descriptions (" << KOBAL_RESOURCES_DIR << ")";
    }
    for (const char* path : {"particle/777_bg_particle.plist", "particle/earnmoneyparticle.plist",
                             "particle/effect_drop_coin.plist", "particle/effect_levelup.plist",
                             "particle/gift_sprite_effect.plist"}) {
        // Cleared for each file, so that a failure prints the lines of this description alone.
        log.clear();
        ParticleSystem* ps = ParticleSystem::create(path);
        ASSERT_NE(ps, nullptr) << path << "\n" << log.dump();
        // rfind from position 0 finds the prefix only at the very start: the texture path stays
        // relative and is looked up through the search paths, as in the game.
        EXPECT_EQ(ps->getConfig().texturePath.rfind("particle/", 0), 0u) << path;
        scene->addChild(ps);
        step(20);
        Recorder recorder;
        // Visited directly, without a Director frame; the new Recorder starts with an empty list,
        // so beginFrame is not needed.
        ps->visit(&recorder, AffineTransform::IDENTITY);
        EXPECT_NE(recorder.texture, nullptr) << path << "\n" << log.dump();
        EXPECT_FALSE(recorder.quads.empty()) << path;
    }
    files->setSearchPaths(saved);
}

TEST_F(ParticleSystemTest, AnUnreadableDescriptionGivesNoSystemAndALogLineWithItsPath) {
    // name becomes the file name, text its content, and expected a piece of the log line the
    // failure must leave.
    struct Bad {
        const char* name;
        std::string text;
        const char* expected;
    };
    const std::vector<Bad> cases = {
        {"missing", "<missing>", "file not found"},
        {"broken xml", "<plist><dict><key>maxParticles</key><integer>3</dict>", "XML error in"},
        {"no dict", "<plist><array/></plist>", "no <dict>"},
    };
    for (const Bad& c : cases) {
        log.clear();
        const std::string path = dir->file(std::string(c.name) + ".plist");
        // This text is a marker, not content: no file is written, so create meets a path that does
        // not exist.
        if (c.text != "<missing>") {
            kt::writeFile(path, c.text);
        }
        EXPECT_EQ(ParticleSystem::create(path), nullptr) << c.name;
        EXPECT_TRUE(log.contains(c.expected)) << c.name << "\n" << log.dump();
        EXPECT_TRUE(log.contains(path)) << c.name << "\n" << log.dump();
    }
    // Odd values are logged and replaced; the system still works.
    log.clear();
    // Three faults in one file, each with its own log line; none of them may stop create from
    // returning a system.
    ParticleSystem* odd =
        ParticleSystem::create(write("odd.plist", {{"maxParticles", "<integer>lots</integer>"},
                                                   {"particleLifespan", "<real>0</real>"},
                                                   {"textureFileName", "<string>none.png</string>"}}));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->getConfig().maxParticles, 0);
    EXPECT_TRUE(log.contains("maxParticles is \"lots\", not a number")) << log.dump();
    EXPECT_TRUE(log.contains("particleLifespan 0 is not positive")) << log.dump();
    EXPECT_TRUE(log.contains("texture none.png not found")) << log.dump();
    scene->addChild(odd);
    step(10);
    // With a maximum of 0 nothing can be born, and running must cope with that as well as with the
    // missing texture.
    EXPECT_EQ(odd->getParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, EmitsMaxOverLifeParticlesASecondUpToTheMaximumOnTheVirtualClock) {
    ParticleSystem* ps = ParticleSystem::create(write("p.plist")); // 20 particles, 1 s life: 20 a second
    ps->setPosition(100.f, 100.f);
    // Held by hand while it has no parent, since 30 frames pass before the scene takes it. The
    // release follows addChild, when the scene has its own hold.
    ps->retain();
    step(30); // not in the scene: nothing runs
    EXPECT_EQ(ps->getParticleCount(), 0u);
    scene->addChild(ps);
    ps->release();
    advance(0.5);
    // 20 a second for 0.5 s makes 10; one either way depends on where a birth falls between
    // frames.
    EXPECT_NEAR(static_cast<double>(ps->getParticleCount()), 10.0, 1.0);
    advance(2.0);
    EXPECT_LE(ps->getParticleCount(), 20u);
    // Once the first second has passed, births replace deaths, so the count may be one short of 20
    // at the moment it is read.
    EXPECT_GE(ps->getParticleCount(), 19u);
    EXPECT_TRUE(ps->isActive()); // duration -1: for ever
    // Size and alpha move from start to finish over the life.
    float oldest = 0.f;
    for (const auto& p : ps->getParticles()) {
        oldest = std::max(oldest, 1.f - p.timeToLive);
    }
    for (const auto& p : ps->getParticles()) {
        // The life is exactly 1 s, so 1 minus the time left is both the age in seconds and the
        // fraction lived. At 0.5 the size is 16 - 4 = 12 and the alpha 0.5.
        const float age = 1.f - p.timeToLive;
        EXPECT_NEAR(p.size, 16.f - 8.f * age, 0.05f);
        EXPECT_NEAR(p.color.a, 1.f - age, 0.01f);
    }
    // Shows that the loop above also met particles near their end, not just young ones whose
    // values have hardly changed.
    EXPECT_GT(oldest, 0.9f);
}

TEST_F(ParticleSystemTest, TheSameSeedGivesTheSameParticles) {
    const std::string path = write("p.plist", {{"speed", "<real>50</real>"},
                                               {"speedVariance", "<real>30</real>"},
                                               {"angleVariance", "<real>180</real>"},
                                               {"sourcePositionVariancex", "<real>40</real>"}});
    ParticleSystem* a = ParticleSystem::create(path);
    ParticleSystem* b = ParticleSystem::create(path);
    ParticleSystem* c = ParticleSystem::create(path);
    // The seeds are set before the first frame, so no random number has been used yet; they
    // replace the ones given at creation.
    a->setRandomSeed(42);
    b->setRandomSeed(42);
    c->setRandomSeed(43);
    for (ParticleSystem* ps : {a, b, c}) {
        scene->addChild(ps);
    }
    advance(0.7);
    // Equal counts are needed before both lists are read with one index. c has as many particles
    // too: the seed changes where they go, while rate and life have no variance here.
    ASSERT_EQ(a->getParticleCount(), b->getParticleCount());
    ASSERT_GT(a->getParticleCount(), 5u);
    bool cDiffers = false;
    for (std::size_t i = 0; i < a->getParticleCount(); ++i) {
        EXPECT_EQ(a->getParticles()[i].pos, b->getParticles()[i].pos) << i;
        // Positions of a and b must match exactly, without tolerance. For c a single difference is
        // enough, as some particles might coincide.
        cDiffers = cDiffers || a->getParticles()[i].pos != c->getParticles()[i].pos;
    }
    EXPECT_TRUE(cDiffers);
}

TEST_F(ParticleSystemTest, AFiniteSystemStopsAfterItsDurationAndRemovesItselfWhenTheLastParticleDies) {
    const std::string path =
        write("p.plist", {{"duration", "<real>0.5</real>"}, {"particleLifespan", "<real>0.5</real>"}});
    // Both systems read the same file and differ only in the auto-remove flag, so what happens to
    // them at the end is due to that flag.
    ParticleSystem* removing = ParticleSystem::create(path);
    removing->setAutoRemoveOnFinish(true);
    ParticleSystem* staying = ParticleSystem::create(path);
    scene->addChild(removing);
    scene->addChild(staying);
    advance(0.45);
    EXPECT_TRUE(removing->isActive());
    advance(0.1); // 0.55 s
    EXPECT_FALSE(removing->isActive());
    // The end of emission and the end of the system are two moments: isActive turns false at 0.5
    // s, while the particles already born live on.
    EXPECT_GT(removing->getParticleCount(), 0u);
    advance(0.4); // 0.95 s: the last particles (born near 0.5 s) still live
    EXPECT_EQ(removing->getParent(), scene);
    EXPECT_GT(removing->getParticleCount(), 0u);
    // The scene is about to drop the system; this hold keeps the pointer valid for the two checks
    // that follow.
    removing->retain();
    advance(0.1); // 1.05 s: duration + life has passed
    EXPECT_EQ(removing->getParent(), nullptr);
    EXPECT_TRUE(removing->isFinished());
    removing->release();
    // Without the flag a finished system stays in the scene until someone removes it.
    EXPECT_EQ(staying->getParent(), scene);
    EXPECT_TRUE(staying->isFinished());
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    step(5); // nothing left to trip over
}

TEST_F(ParticleSystemTest, AFreeEmitterLeavesItsParticlesBehindAGroupedOneTakesThemAlong) {
    // Particles that do not move (speed 0), from an emitter that moves 200 units right in 1 s.
    const std::string path =
        write("p.plist", {{"maxParticles", "<integer>40</integer>"}, {"particleLifespan", "<real>2</real>"}});
    Node* holder = Node::create();
    holder->setPosition(50.f, 0.f); // the world is offset from the emitter's parent
    scene->addChild(holder);
    // This one keeps the position type it was created with, and that default must be the free one
    // for the test to hold.
    ParticleSystem* free = ParticleSystem::create(path);
    ParticleSystem* grouped = ParticleSystem::create(path);
    grouped->setPositionType(ParticleSystem::PositionType::GROUPED);
    for (ParticleSystem* ps : {free, grouped}) {
        ps->setPosition(100.f, 300.f);
        holder->addChild(ps);
    }
    // The emitter moves before each step, so a particle is born at the new place. In world x it
    // goes from 150 to 350, 3.33 units a frame, while its own position goes from 100 to 300.
    for (int frame = 0; frame < 60; ++frame) {
        for (ParticleSystem* ps : {free, grouped}) {
            ps->setPosition(ps->getPosition() + Vec2(200.f / 60.f, 0.f));
        }
        step();
    }
    // 40 / 2 gives 20 births a second, and with a life of 2 s none has died after 1 s: about 20
    // are there.
    ASSERT_GT(free->getParticleCount(), 15u);
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& p : free->getParticles()) {
        const Vec2 w = free->getParticleWorldPosition(p);
        minX = std::min(minX, w.x);
        maxX = std::max(maxX, w.x);
        EXPECT_FLOAT_EQ(w.y, 300.f);
    }
    EXPECT_LT(minX, 165.f); // born early, near the start (world x 150 + one frame)
    EXPECT_GT(maxX, 340.f); // born late, near the end (world x 350)
    // Grouped particles move with the emitter, so the time of birth makes no difference: all are
    // at its last world position, 300 + 50.
    for (const auto& p : grouped->getParticles()) {
        const Vec2 w = grouped->getParticleWorldPosition(p);
        EXPECT_NEAR(w.x, 350.f, 0.01f);
        EXPECT_NEAR(w.y, 300.f, 0.01f);
    }
}

TEST_F(ParticleSystemTest, RadiusModeCirclesTheEmitter) {
    // Equal maximum and minimum radius keep a particle on one circle for its whole life, and the
    // angle variance spreads the births around it. The distance must be 80 at each age and angle;
    // the angle itself is not checked.
    const std::string path = write("r.plist", {{"emitterType", "<integer>1</integer>"},
                                               {"maxRadius", "<real>80</real>"},
                                               {"minRadius", "<real>80</real>"},
                                               {"rotatePerSecond", "<real>90</real>"},
                                               {"angleVariance", "<real>180</real>"}});
    ParticleSystem* ps = ParticleSystem::create(path);
    ps->setPosition(320.f, 568.f);
    scene->addChild(ps);
    advance(0.6);
    ASSERT_GT(ps->getParticleCount(), 5u);
    for (const auto& p : ps->getParticles()) {
        EXPECT_NEAR(ps->getParticleWorldPosition(p).distance(Vec2(320.f, 568.f)), 80.f, 0.01f);
    }
}

TEST_F(ParticleSystemTest, DrawsOneTintedQuadPerParticleAroundItsPosition) {
    ParticleSystem* ps = ParticleSystem::create(write("p.plist"));
    ps->setPosition(200.f, 400.f);
    // About half of 255, so that the system's opacity can be told apart from the particle's own
    // alpha in the quads.
    ps->setOpacity(128);
    scene->addChild(ps);
    advance(0.3);
    Recorder recorder;
    // The Director now draws into the recorder, a local object, so it is taken out again right
    // after the one frame.
    Director::getInstance()->setRenderer(&recorder);
    step();
    Director::getInstance()->setRenderer(nullptr);
    // The particles have not moved on since that frame, so quads and particles can be compared one
    // to one, in the same order.
    ASSERT_EQ(recorder.quads.size(), ps->getParticleCount());
    ASSERT_NE(recorder.texture, nullptr);
    EXPECT_EQ(recorder.texture->getPixelsWide(), 4);
    EXPECT_EQ(recorder.blend, BlendMode::Additive);
    for (std::size_t i = 0; i < recorder.quads.size(); ++i) {
        const Quad& q = recorder.quads[i];
        const auto& p = ps->getParticles()[i];
        // The middle of two opposite corners is the particle's place, here the emitter's own
        // position because nothing moves.
        EXPECT_NEAR((q.bl.x + q.tr.x) / 2.f, 200.f, 0.01f);
        EXPECT_NEAR((q.bl.y + q.tr.y) / 2.f, 400.f, 0.01f);
        EXPECT_NEAR(q.tr.x - q.bl.x, p.size, 0.01f);
        EXPECT_EQ(q.bl.r, 255);
        // 0.5 x 255 = 127.5, rounded up. Opacity leaves red, green and blue alone and acts on
        // alpha.
        EXPECT_EQ(q.bl.g, 128);
        EXPECT_EQ(q.bl.b, 0);
        // Both factors multiply: a particle of age 0.3 has alpha 0.7, and 0.7 x 128 is about 90.
        EXPECT_NEAR(q.bl.a, p.color.a * 128.f, 1.f);
    }
}

} // namespace
