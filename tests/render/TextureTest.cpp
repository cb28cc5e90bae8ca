// Textures on the CPU side (headless): PNG loading, the cache and "remove unused", sprite sizes without
// GL, bad files, and frame animation.
#include "EngineTest.h"
#include "action/Actions.h"
#include "action/Animate.h"
#include "render/Image.h"
#include "render/Sprite.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"

namespace {

using namespace ke;

class TextureTest : public kt::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        TextureCache::getInstance()->removeAllTextures();
    }
    void TearDown() override {
        EngineTest::TearDown();
        TextureCache::getInstance()->removeAllTextures();
    }
    std::string png(const std::string& name, int w, int h, uint8_t alpha = 255) {
        Image image;
        image.width = w;
        image.height = h;
        image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 200);
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
            image.rgba[i] = alpha;
        }
        std::string path = dir->file(name);
        std::string error;
        EXPECT_TRUE(writePNG(path, image, error)) << error;
        return path;
    }
};

TEST_F(TextureTest, SpriteSizesComeFromTheImageWithoutAnyRenderer) {
    Sprite* sprite = Sprite::create(png("coin.png", 37, 21));
    EXPECT_EQ(sprite->getContentSize(), Size(37, 21));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_STREQ(sprite->getTypeName(), "Sprite");
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 37);
    EXPECT_EQ(Sprite::create()->getImagePath(), "");
}

TEST_F(TextureTest, PixelsArePremultipliedOnTheCpuSide) {
    Texture2D* texture = TextureCache::getInstance()->addImage(png("half.png", 4, 4, 128));
    ASSERT_NE(texture, nullptr);
    const uint8_t* p = texture->getImage().pixel(1, 1);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(p[0], 100); // 200 * 128 / 255
    EXPECT_EQ(texture->alphaAt(1, 1), 128);
    EXPECT_EQ(texture->alphaAt(9, 1), 0);
}

TEST_F(TextureTest, MissingAndBrokenImagesAreLoggedWithTheirPathAndLeaveAnEmptySprite) {
    const std::string broken = dir->file("broken.png");
    kt::writeFile(broken, "this is not a picture");
    const std::string truncated = dir->file("truncated.png");
    std::string whole = kt::readFile(png("whole.png", 64, 64));
    kt::writeFile(truncated, whole.substr(0, whole.size() / 2));
    for (const std::string& path : {std::string("image/none/missing.png"), broken, truncated}) {
        SCOPED_TRACE(path);
        log.clear();
        EXPECT_EQ(TextureCache::getInstance()->addImage(path), nullptr);
        EXPECT_TRUE(log.contains(path)) << log.dump();
        Sprite* sprite = Sprite::create(path);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getContentSize(), Size::ZERO);
        EXPECT_EQ(sprite->getImagePath(), path);
        scene->addChild(sprite);
    }
    step();
}

TEST_F(TextureTest, RemoveUnusedTexturesFreesOnlyWhatNobodyElseHolds) {
    TextureCache* cache = TextureCache::getInstance();
    std::string used = png("used.png", 8, 8);
    std::string unused = png("unused.png", 8, 8);
    Sprite* sprite = Sprite::create(used);
    scene->addChild(sprite);
    ASSERT_NE(cache->addImage(unused), nullptr);
    ASSERT_NE(cache->addRGBA("glyphs", sprite->getTexture()->getImage().rgba.data(), 8, 8), nullptr);
    cache->removeUnusedTextures();
    EXPECT_NE(cache->getTextureForKey(unused), nullptr) << "still in this frame's autorelease pool";
    step();
    cache->removeUnusedTextures();
    EXPECT_NE(cache->getTextureForKey(used), nullptr);
    EXPECT_EQ(cache->getTextureForKey(unused), nullptr);
    EXPECT_EQ(cache->getTextureForKey("glyphs"), nullptr);
    sprite->removeFromParent();
    step();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
    // Loading again after removal works.
    EXPECT_NE(cache->addImage(used), nullptr);
}

TEST_F(TextureTest, FrameAnimationChangesTheImageEveryDelayAndLoops) {
    std::vector<std::string> frames;
    for (int i = 1; i <= 6; ++i) {
        frames.push_back(png("coins_" + std::to_string(i) + ".png", 10 + i, 10));
    }
    Sprite* coin = Sprite::create(frames[0]);
    scene->addChild(coin);
    coin->runAction(RepeatForever::create(Animate::create(Animation::create(frames, 0.1f))));
    struct Probe {
        double at; // seconds since start
        int frame; // 0-based
    };
    // 6 frames of 0.1 s each; the seventh tenth starts over.
    const Probe probes[] = {{0.05, 0}, {0.15, 1}, {0.35, 3}, {0.55, 5}, {0.65, 0}, {0.75, 1}};
    double now = 0;
    for (const Probe& p : probes) {
        advance(p.at - now);
        now = run.time();
        EXPECT_EQ(coin->getImagePath(), frames[static_cast<std::size_t>(p.frame)]) << "at " << p.at;
        EXPECT_EQ(coin->getContentSize().width, 11.f + static_cast<float>(p.frame)) << "at " << p.at;
    }
    // Frames are held by the animation: the cache keeps them through a clean-up.
    TextureCache::getInstance()->removeUnusedTextures();
    EXPECT_NE(TextureCache::getInstance()->getTextureForKey(frames[4]), nullptr);
    // Stopping freezes the current frame; the game sets its own image afterwards.
    coin->stopAllActions();
    coin->setTexture(frames[0]);
    advance(0.5);
    EXPECT_EQ(coin->getImagePath(), frames[0]);
}

TEST_F(TextureTest, AnimationSkipsFramesThatCannotLoad) {
    std::string good = png("good.png", 5, 5);
    Animation* animation = Animation::create({good, "image/none/gone.png"}, 0.1f);
    EXPECT_EQ(animation->getFrameCount(), 1u);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.1f);
    EXPECT_TRUE(log.contains("image/none/gone.png"));
    Node* notASprite = Node::create();
    scene->addChild(notASprite);
    notASprite->runAction(Animate::create(animation));
    advance(0.2);
    EXPECT_TRUE(log.contains("not a sprite"));
}

} // namespace

namespace {

using namespace ke;

TEST_F(TextureTest, AlphaUnderAPointFollowsTheImageRectAndFlips) {
    // 4 x 2: top row opaque, bottom row clear.
    Image image;
    image.width = 4;
    image.height = 2;
    image.rgba.assign(4 * 2 * 4, 255);
    for (int x = 0; x < 4; ++x) {
        image.pixel(x, 1)[3] = 0;
    }
    image.pixel(0, 0)[3] = 10; // top-left corner nearly clear
    Sprite* sprite = Sprite::createWithTexture(Texture2D::createWithImage(image));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getAlphaAt(Vec2(0.5f, 1.5f)), 10); // node y up: the top row is y 1..2
    EXPECT_EQ(sprite->getAlphaAt(Vec2(3.5f, 1.5f)), 255);
    EXPECT_EQ(sprite->getAlphaAt(Vec2(3.5f, 0.5f)), 0);
    EXPECT_EQ(sprite->getAlphaAt(Vec2(5.f, 1.5f)), 0); // outside
    sprite->setFlippedX(true);
    EXPECT_EQ(sprite->getAlphaAt(Vec2(3.5f, 1.5f)), 10);
    sprite->setFlippedY(true);
    EXPECT_EQ(sprite->getAlphaAt(Vec2(3.5f, 0.5f)), 10);
}

} // namespace
