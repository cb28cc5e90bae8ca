// Pictures on atlas pages: the texture cache finds a picture's page and rectangle by its path, everything
// that draws a picture draws that rectangle (sprites, frame animations, particles, bitmap fonts), pictures
// of one page batch into one draw call, and a broken atlas costs no picture.
//
// The content folder of these tests holds a 16 x 16 page filled with magenta, so a wrong rectangle or a
// missing border shows as magenta: "a" (4 x 4, left half red, right half yellow) at (2, 2), "b" (6 x 3,
// blue) at (10, 2), and a font page "fonts/f_0.png" (4 x 4 white) at (2, 10), each with a 2-pixel border of
// its own edge pixels. The pictures' own files are there too.
#include "RenderFixture.h"

#include "action/Animate.h"
#include "base/Log.h"
#include "io/FileUtils.h"
#include "particles/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"
#include "text/GlyphAtlas.h"
#include "text/Label.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ke;
using kt::Rgba;

const Rgba kRed{255, 0, 0, 255}, kYellow{255, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kMagenta{255, 0, 255, 255}, kGreen{0, 255, 0, 255};

Rgba pictureA(int x, int /*y*/) {
    return x < 2 ? kRed : kYellow;
}

const char* const kIndex = R"({"format": 1,
 "pages": [{"file": "atlas/atlas_0.png", "width": 16, "height": 16}],
 "images": {"image/a.png": {"page": 0, "x": 2, "y": 2, "width": 4, "height": 4},
            "image/b.png": {"page": 0, "x": 10, "y": 2, "width": 6, "height": 3},
            "fonts/f_0.png": {"page": 0, "x": 2, "y": 10, "width": 4, "height": 4}}}
)";

class TextureAtlasTest : public kt::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        content = dir->file("content/");
        for (const char* folder : {"image", "atlas", "fonts", "override/image"}) {
            std::filesystem::create_directories(content + folder);
        }
        makePNG("content/image/a.png", 4, 4, pictureA);
        solidPNG("content/image/b.png", 6, 3, kBlue);
        solidPNG("content/image/c.png", 4, 4, kGreen);
        solidPNG("content/fonts/f_0.png", 4, 4, kWhite);
        makePNG("content/atlas/atlas_0.png", 16, 16, [](int x, int y) {
            // Each picture with its 2-pixel border of edge pixels.
            if (x < 8 && y < 8) {
                return pictureA(std::clamp(x - 2, 0, 3), 0);
            }
            if (x >= 8 && y < 7) {
                return kBlue;
            }
            if (x < 8 && y >= 8) {
                return kWhite;
            }
            return kMagenta;
        });
        kt::writeFile(content + "atlas/atlas.json", kIndex);
        kt::writeFile(content + "fonts/f.fnt", "info face=\"F\" size=4\n"
                                               "common lineHeight=4 base=4 scaleW=4 scaleH=4 pages=1\n"
                                               "page id=0 file=\"f_0.png\"\n"
                                               "chars count=1\n"
                                               "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 "
                                               "xadvance=4 page=0\n");
        searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({content});
    }
    void TearDown() override {
        RenderTest::TearDown();
        FileUtils::getInstance()->setArriving({});
        FileUtils::getInstance()->setSearchPaths(searchPaths);
    }

    Texture2D* page() const {
        return TextureCache::getInstance()->getTextureForKey(content + "atlas/atlas_0.png");
    }

    // A sprite of a picture, ten times its size, centred at (x, y).
    Sprite* show(const std::string& path, float x, float y) {
        Sprite* sprite = Sprite::create(path);
        sprite->setScale(10.f);
        sprite->setPosition(x, y);
        scene->addChild(sprite);
        return sprite;
    }
    // The bitmap font's "A", ten times its size, at (500, 300).
    Label* showLetter() {
        Label* label = Label::createWithBMFont("fonts/f.fnt", "A");
        if (label) {
            label->setScale(10.f);
            label->setPosition(500, 300);
            scene->addChild(label);
        }
        return label;
    }

    // "a" drawn at (100, 100): red on the left, yellow on the right, to its very edges.
    void expectPictureA() {
        EXPECT_TRUE(near(81, 81, 255, 0, 0));
        EXPECT_TRUE(near(81, 119, 255, 0, 0));
        EXPECT_TRUE(near(90, 100, 255, 0, 0));
        EXPECT_TRUE(near(110, 100, 255, 255, 0));
        EXPECT_TRUE(near(119, 81, 255, 255, 0));
        EXPECT_TRUE(near(119, 119, 255, 255, 0));
        EXPECT_TRUE(near(77, 100, 0, 0, 0)) << "nothing outside the picture";
    }

    std::string content;
    std::vector<std::string> searchPaths;
};

TEST_F(TextureAtlasTest, PicturesOfAPageDrawTheirRectanglesInOneDrawCall) {
    Sprite* a = show("image/a.png", 100, 100);
    Sprite* b = show("image/b.png", 300, 100);
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(a->getTexture(), page());
    EXPECT_EQ(b->getTexture(), page());
    EXPECT_EQ(a->getTextureRect(), Rect(2, 2, 4, 4));
    EXPECT_EQ(b->getTextureRect(), Rect(10, 2, 6, 3));
    EXPECT_EQ(a->getContentSize(), Size(4, 4));
    EXPECT_EQ(b->getContentSize(), Size(6, 3));
    EXPECT_EQ(a->getImagePath(), "image/a.png") << "the game still names it by its path";
    EXPECT_EQ(TextureCache::getInstance()->getTextureForKey("image/a.png"), page());
    EXPECT_EQ(TextureCache::getInstance()->addImage("image/b.png"), page());
    EXPECT_EQ(a->getAlphaAt(Vec2(1, 1)), 255) << "hit tests read the picture on its page";

    drawFrame();
    expectPictureA();
    EXPECT_TRUE(near(272, 86, 0, 0, 255));
    EXPECT_TRUE(near(328, 114, 0, 0, 255));
    EXPECT_TRUE(near(300, 100, 0, 0, 255));
    EXPECT_EQ(gl->getRenderer()->getLastFrameStats().drawCalls, 1u) << "one texture, one draw call";

    show("image/c.png", 500, 100); // not in the index: its own file
    drawFrame();
    EXPECT_TRUE(near(500, 100, 0, 255, 0));
    EXPECT_EQ(gl->getRenderer()->getLastFrameStats().drawCalls, 2u);
}

// Once a page is on the GPU the engine keeps no copy of its pixels; a new GL context (a lost one made
// again) gets them from the page's file once more, and so does a hit test. Glyph pages, made in code, come
// back from the glyph atlas's own picture.
TEST_F(TextureAtlasTest, APageOnTheGpuKeepsNoPixelsAndANewContextDecodesItAgain) {
    Sprite* a = show("image/a.png", 100, 100);
    Label* label = Label::createWithSystemFont("W", "DejaVu Sans", 40);
    ASSERT_NE(label, nullptr);
    label->setPosition(400, 400);
    scene->addChild(label);
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(page()->hasPixels()) << "decoded, not uploaded yet";

    drawFrame();
    expectPictureA();
    const Image firstFrame = frame;
    EXPECT_FALSE(page()->hasPixels()) << "the driver holds the page: no copy of it stays";
    Texture2D* glyphs = GlyphAtlas::getInstance().getPageTexture(0);
    ASSERT_NE(glyphs, nullptr);
    EXPECT_FALSE(glyphs->hasPixels()) << "nor of a glyph page";
    EXPECT_EQ(a->getAlphaAt(Vec2(1, 1)), 255) << "a hit test decodes the page again";

    gl.reset(); // the context is gone with every texture in it
    gl = OffscreenGL::create(640, 1136);
    ASSERT_TRUE(gl);
    gl->install();
    drawFrame();
    expectPictureA();
    EXPECT_EQ(frame.rgba, firstFrame.rgba) << "the same picture from the files decoded again";
    EXPECT_FALSE(page()->hasPixels());
    EXPECT_FALSE(log.contains("no pixels")) << log.dump();

    kt::writeFile(content + "atlas/atlas_0.png", "gone"); // the file can no longer make the page
    gl.reset();
    gl = OffscreenGL::create(640, 1136);
    ASSERT_TRUE(gl);
    gl->install();
    drawFrame();
    EXPECT_TRUE(log.contains("cannot load image")) << log.dump();
    EXPECT_TRUE(log.contains("atlas_0.png")) << log.dump();
}

// Preloading: what the pictures come from (their page, a picture's own file, every page of a folder's
// pictures) decodes on worker threads; the frame loop turns finished decodes into textures and uploads them
// one a frame, so the first draw of a screen built afterwards has nothing to decode or upload.
TEST_F(TextureAtlasTest, PreloadedPicturesAreDecodedOffTheMainThreadAndUploadedAhead) {
    TextureCache* cache = TextureCache::getInstance();
    auto settle = [&](const std::vector<std::string>& paths) {
        // The workers finish on their own; each frame of the loop claims and uploads what they have done.
        for (int i = 0; i < 1000000 && !cache->isLoaded(paths); ++i) {
            cache->update(gl->getRenderer());
        }
        return cache->isLoaded(paths);
    };
    const std::vector<std::string> paths = {"image/a.png", "image/c.png", "image/none.png"};
    cache->preload(paths);
    EXPECT_FALSE(cache->isLoaded(paths)) << "decoding";
    EXPECT_EQ(cache->getTextureForKey(content + "atlas/atlas_0.png"), nullptr);
    ASSERT_TRUE(settle(paths));
    ASSERT_NE(page(), nullptr);
    Texture2D* own = cache->getTextureForKey("image/c.png");
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(page()->hasPixels()) << "uploaded ahead: the driver has it";
    EXPECT_FALSE(own->hasPixels());

    show("image/a.png", 100, 100);
    Sprite* c = show("image/c.png", 500, 100);
    EXPECT_EQ(c->getTexture(), own) << "the preloaded texture, not a second decode";
    drawFrame();
    expectPictureA();
    EXPECT_TRUE(near(500, 100, 0, 255, 0));
    EXPECT_FALSE(log.contains("error")) << log.dump();

    // A folder names the pages of its pictures; a picture asked for while its page still decodes waits for
    // that decode instead of making its own.
    cache->removeAllTextures();
    cache->preload({"image/"});
    EXPECT_FALSE(cache->isLoaded({"image/"}));
    Texture2D* b = cache->addImage("image/b.png");
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(b, page());
    EXPECT_TRUE(settle({"image/"}));

    // A page that cannot be decoded is said in the log when its decode is claimed, and waits for nothing.
    cache->removeAllTextures();
    kt::writeFile(content + "atlas/atlas_0.png", "not a picture");
    log.clear();
    cache->preload({"image/a.png"});
    EXPECT_TRUE(settle({"image/a.png"}));
    EXPECT_TRUE(log.contains("atlas_0.png")) << log.dump();
    Sprite* a = show("image/a.png", 100, 100);
    EXPECT_NE(a->getTexture(), nullptr) << "loads its own file instead";
    drawFrame();
    expectPictureA();
}

// Only the file the search paths find is shown from its page: a picture in another folder earlier in the
// search paths, or given by its absolute path, loads its own file.
TEST_F(TextureAtlasTest, AFileFoundElsewhereFirstIsShownFromItsOwnFile) {
    Sprite* onPage = show("image/a.png", 100, 100);
    EXPECT_EQ(onPage->getTexture(), page());
    solidPNG("content/override/image/a.png", 4, 4, kGreen);
    FileUtils::getInstance()->setSearchPaths({content + "override/", content});
    Sprite* overridden = show("image/a.png", 300, 300);
    EXPECT_NE(overridden->getTexture(), page());
    EXPECT_EQ(overridden->getTextureRect(), Rect(0, 0, 4, 4));
    Sprite* absolute = show(content + "image/b.png", 500, 100);
    EXPECT_NE(absolute->getTexture(), page());
    drawFrame();
    EXPECT_TRUE(near(300, 300, 0, 255, 0));
    EXPECT_TRUE(near(500, 100, 0, 0, 255));
}

// Content that ships a picture on its page only (the web page's download leaves the loose copies out):
// sprites and bitmap fonts still draw it, from the page, with nothing logged as missing.
TEST_F(TextureAtlasTest, APictureOnlyOnItsPageIsShownFromThePage) {
    std::filesystem::remove(content + "image/a.png");
    std::filesystem::remove(content + "fonts/f_0.png");
    LogCapture captured;
    Sprite* sprite = show("image/a.png", 100, 100);
    EXPECT_EQ(sprite->getTexture(), page());
    EXPECT_EQ(sprite->getTextureRect(), Rect(2, 2, 4, 4));
    ASSERT_NE(showLetter(), nullptr);
    step(2);
    drawFrame();
    expectPictureA();
    EXPECT_TRUE(near(500, 300, 255, 255, 255));
    EXPECT_FALSE(captured.contains("not found")) << captured.dump();
    EXPECT_EQ(TextureCache::getInstance()->addImage("image/none.png"), nullptr)
        << "one on no page is missing";
}

// A page still on its way (the web page's later download) is neither decoded nor called missing: what
// waits for it waits, and once it has come its pictures show from it.
TEST_F(TextureAtlasTest, APageOnItsWayIsWaitedForWithoutAWordAndShownOnceItHasCome) {
    TextureCache* cache = TextureCache::getInstance();
    std::filesystem::remove(content + "image/a.png");
    const std::string pagePath = content + "atlas/atlas_0.png";
    std::filesystem::rename(pagePath, dir->file("page-on-its-way.png"));
    FileUtils::getInstance()->setArriving({"atlas/atlas_0.png"});
    LogCapture captured;
    for (const std::vector<std::string>& paths :
         {std::vector<std::string>{"image/"}, std::vector<std::string>{"image/a.png"}}) {
        cache->preload(paths);
        EXPECT_FALSE(cache->isLoaded(paths)) << paths[0];
    }
    EXPECT_EQ(cache->addImage("image/a.png"), nullptr);
    EXPECT_TRUE(cache->isLoaded({"image/c.png"})) << "what has come is not held up";
    EXPECT_FALSE(captured.contains("error")) << captured.dump();

    std::filesystem::rename(dir->file("page-on-its-way.png"), pagePath);
    FileUtils::getInstance()->arrived();
    cache->preload({"image/"});
    for (int i = 0; i < 1000000 && !cache->isLoaded({"image/"}); ++i) {
        cache->update(gl->getRenderer());
    }
    EXPECT_TRUE(cache->isLoaded({"image/"}));
    Sprite* sprite = show("image/a.png", 100, 100);
    EXPECT_EQ(sprite->getTexture(), page());
    drawFrame();
    expectPictureA();
    EXPECT_FALSE(captured.contains("error")) << captured.dump();
}

TEST_F(TextureAtlasTest, APageLivesWhileAnyOfItsPicturesIsUsed) {
    TextureCache* cache = TextureCache::getInstance();
    Sprite* a = show("image/a.png", 100, 100);
    Sprite* b = show("image/b.png", 300, 100);
    step();
    a->removeFromParent();
    step();
    cache->removeUnusedTextures();
    EXPECT_NE(cache->getTextureForKey("image/a.png"), nullptr) << "b still shows from the page";
    b->removeFromParent();
    step();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("image/a.png"), nullptr);
    EXPECT_EQ(cache->getTextureCount(), 0u);
    show("image/a.png", 100, 100); // loaded again
    drawFrame();
    expectPictureA();
}

// Frame animations, particles and bitmap-font labels draw the rectangle of their picture on the page.
TEST_F(TextureAtlasTest, AnimationsParticlesAndBitmapFontsDrawTheirRectangle) {
    Sprite* sprite = show("image/a.png", 100, 100);
    sprite->runAction(Animate::create(Animation::create({"image/b.png", "image/a.png"}, 0.1f)));
    advance(0.05);
    EXPECT_EQ(sprite->getImagePath(), "image/b.png");
    EXPECT_EQ(sprite->getTextureRect(), Rect(10, 2, 6, 3));
    advance(0.1);
    EXPECT_EQ(sprite->getImagePath(), "image/a.png");
    EXPECT_EQ(sprite->getTextureRect(), Rect(2, 2, 4, 4));
    EXPECT_EQ(sprite->getContentSize(), Size(4, 4));
    sprite->stopAllActions();

    ParticleConfig config;
    config.maxParticles = 1;
    config.emissionRate = 100.f;
    config.life = 100.f;
    config.startSize = 40.f;
    config.startColor = Color4F(1, 1, 1, 1);
    config.endColor = Color4F(1, 1, 1, 1);
    config.texturePath = "image/a.png";
    ParticleSystem* particles = ParticleSystem::createWithConfig(config);
    ASSERT_NE(particles, nullptr);
    particles->setPosition(300, 300);
    scene->addChild(particles);

    ASSERT_NE(showLetter(), nullptr);
    step(2);

    drawFrame();
    expectPictureA();
    // The particle: a 40 x 40 square of "a" around (300, 300).
    EXPECT_TRUE(near(284, 300, 255, 0, 0));
    EXPECT_TRUE(near(316, 300, 255, 255, 0));
    EXPECT_TRUE(near(282, 318, 255, 0, 0));
    // The letter: white, its whole box, no magenta.
    EXPECT_TRUE(near(500, 300, 255, 255, 255));
    EXPECT_TRUE(near(482, 282, 255, 255, 255));
    EXPECT_TRUE(near(518, 318, 255, 255, 255));
    EXPECT_EQ(gl->getRenderer()->getLastFrameStats().drawCalls, 1u) << "sprite, particle and letter";
}

// A broken index, entry or page is said in the log with the file and what is wrong, and the pictures it
// concerns load on their own: every picture still shows.
// A picture's outline comes from its index entry; one that is malformed, not convex or outside the picture
// is logged and the picture draws as its rectangle, from its page all the same. An index without outlines
// (as the build wrote them before) draws every picture as its rectangle.
TEST_F(TextureAtlasTest, APictureDrawsTheOutlineItsIndexGivesAndTheRectangleForABadOne) {
    struct Case {
        const char* what;
        const char* outline; // the field's text, nullptr: none
        bool drawn;
    };
    const Case cases[] = {
        {"none", nullptr, false},
        {"a good one", "[1, 0, 3, 0, 4, 1, 4, 3, 3, 4, 1, 4, 0, 3, 0, 1]", true},
        {"too few corners", "[1, 0, 3, 0, 4, 1, 4, 3]", false},
        {"past the picture", "[1, 0, 3, 0, 5, 1, 4, 3, 3, 4, 1, 4, 0, 3, 0, 1]", false},
        {"not convex", "[1, 0, 3, 0, 2, 2, 4, 3, 3, 4, 1, 4, 0, 3, 0, 1]", false},
        {"twice around", "[0, 0, 4, 4, 0, 4, 4, 0, 0, 0, 4, 4, 0, 4, 4, 0]", false},
        {"no numbers", "[\"1\", 0, 3, 0, 4, 1, 4, 3, 3, 4, 1, 4, 0, 3, 0, 1]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureCache::getInstance()->removeAllTextures();
        std::string entry = R"("image/a.png": {"page": 0, "x": 2, "y": 2, "width": 4, "height": 4)";
        if (c.outline) {
            entry += std::string(R"(, "outline": )") + c.outline;
        }
        kt::writeFile(content + "atlas/atlas.json",
                      R"({"format": 1, "pages": [{"file": "atlas/atlas_0.png", "width": 16, "height": 16}],
                          "images": {)" +
                          entry + "}}}");
        log.clear();
        Sprite* a = show("image/a.png", 100, 100);
        EXPECT_EQ(a->getTexture(), page());
        EXPECT_EQ(a->hasOutline(), c.drawn);
        const bool logged = log.dump().find("\"outline\"") != std::string::npos;
        EXPECT_EQ(logged, c.outline && !c.drawn) << log.dump();
        drawFrame();
        EXPECT_EQ(gl->getRenderer()->getLastFrameStats().outlines, c.drawn ? 1u : 0u);
        if (c.drawn) {
            // Scaled ten times about its centre: the corners the outline cuts show nothing.
            EXPECT_TRUE(near(81, 81, 0, 0, 0));
            EXPECT_TRUE(near(118, 118, 0, 0, 0));
            EXPECT_TRUE(near(90, 100, 255, 0, 0));
            EXPECT_TRUE(near(110, 100, 255, 255, 0));
        } else {
            expectPictureA();
        }
        a->removeFromParent();
    }
}

TEST_F(TextureAtlasTest, ABrokenAtlasCostsNoPicture) {
    const std::string goodPage = R"({"file": "atlas/atlas_0.png", "width": 16, "height": 16})";
    const std::string entries = R"("image/b.png": {"page": 0, "x": 10, "y": 2, "width": 6, "height": 3})";
    auto index = [&](const std::string& pages, const std::string& a) {
        return R"({"format": 1, "pages": [)" + pages + R"(], "images": {)" + a + ", " + entries + "}}";
    };
    const std::string goodA = R"("image/a.png": {"page": 0, "x": 2, "y": 2, "width": 4, "height": 4})";
    struct Case {
        const char* what;
        std::string text;
        const char* says;
        bool aOnPage, bOnPage;
    };
    const Case cases[] = {
        {"not JSON", R"({"format": 1, "pages": [)", "is not a JSON object", false, false},
        {"another format", R"({"format": 2, "pages": [], "images": {}})", "field \"format\" is not 1", false,
         false},
        {"no images", R"({"format": 1, "pages": []})", "needs a \"pages\" array and an \"images\" object",
         false, false},
        {"a rectangle past its page",
         index(goodPage, R"("image/a.png": {"page": 0, "x": 14, "y": 2, "width": 4,
         "height": 4})"),
         "image 'image/a.png' needs a \"page\" of the index", false, true},
        {"a page not in the index", index(goodPage, R"("image/a.png": {"page": 1, "x": 2, "y": 2, "width": 4,
         "height": 4})"),
         "image 'image/a.png' needs a \"page\"", false, true},
        {"a size that is no number",
         index(goodPage, R"("image/a.png": {"page": 0, "x": 2, "y": 2, "width": "4",
         "height": 4})"),
         "image 'image/a.png' needs", false, true},
        {"nested too deep", index(goodPage, R"("image/a.png": {"page": {"x": {"y": {"z": 0}}}})"),
         "image 'image/a.png' needs", false, true},
        {"a page outside the folder",
         index(R"({"file": "../atlas_0.png", "width": 16, "height": 16})", goodA),
         "page 0 needs a relative \"file\"", false, false},
        {"an absolute page", index(R"({"file": "/etc/passwd", "width": 16, "height": 16})", goodA),
         "page 0 needs a relative \"file\"", false, false},
        {"a missing page", index(R"({"file": "atlas/none.png", "width": 16, "height": 16})", goodA),
         "atlas/none.png' not found; its pictures load on their own", false, false},
        {"a page of another size",
         index(R"({"file": "atlas/atlas_0.png", "width": 32, "height": 16})", goodA),
         "is 16 x 16, not the 32 x 16 its index says", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureCache::getInstance()->removeAllTextures();
        kt::writeFile(content + "atlas/atlas.json", c.text);
        log.clear();
        Sprite* a = show("image/a.png", 100, 100);
        Sprite* b = show("image/b.png", 300, 100);
        EXPECT_NE(log.dump().find(c.says), std::string::npos) << log.dump();
        EXPECT_NE(log.dump().find("atlas"), std::string::npos) << "the log names the atlas";
        EXPECT_EQ(a->getTexture() != nullptr && a->getTexture() == page(), c.aOnPage);
        EXPECT_EQ(b->getTexture() != nullptr && b->getTexture() == page(), c.bOnPage);
        EXPECT_EQ(a->getContentSize(), Size(4, 4));
        EXPECT_EQ(b->getContentSize(), Size(6, 3));
        drawFrame();
        expectPictureA();
        EXPECT_TRUE(near(300, 100, 0, 0, 255));
        a->removeFromParent();
        b->removeFromParent();
    }
}

} // namespace
