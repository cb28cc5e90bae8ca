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

// Fixture for the texture tests. The cache is reached through a singleton, so it outlives a single
// test; emptying it both before and after keeps counts and lookups independent of the order in
// which tests run.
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
    // Writes a w x h PNG into the test's temporary directory and returns its path, which doubles
    // as the cache key in the tests below. Colour channels are all 200, so a premultiplied result
    // is easy to work out by hand.
    std::string png(const std::string& name, int w, int h, uint8_t alpha = 255) {
        Image image;
        image.width = w;
        image.height = h;
        // The cast comes first so that the whole product is computed as size_t rather than int.
        image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 200);
        // Alpha is the fourth byte of each RGBA pixel: indexes 3, 7, 11 and so on.
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
            image.rgba[i] = alpha;
        }
        std::string path = dir->file(name);
        std::string error;
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void. A failed write is therefore reported while the path is still returned.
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
    // A sprite made without an image reports an empty path, not a null one.
    EXPECT_EQ(Sprite::create()->getImagePath(), "");
}

TEST_F(TextureTest, PixelsArePremultipliedOnTheCpuSide) {
    Texture2D* texture = TextureCache::getInstance()->addImage(png("half.png", 4, 4, 128));
    ASSERT_NE(texture, nullptr);
    const uint8_t* p = texture->getPixels()->pixel(1, 1);
    EXPECT_EQ(p[3], 128);
    // The exact quotient is 100.39, so the expected byte is 100. The file itself stores 200, which
    // means the multiplication happens between loading and getPixels().
    EXPECT_EQ(p[0], 100); // 200 * 128 / 255
    EXPECT_EQ(texture->alphaAt(1, 1), 128);
    // Column 9 lies outside the 4-pixel width; such a lookup must answer 0, fully clear, instead
    // of reading past the row.
    EXPECT_EQ(texture->alphaAt(9, 1), 0);
}

TEST_F(TextureTest, MissingAndBrokenImagesAreLoggedWithTheirPathAndLeaveAnEmptySprite) {
    const std::string broken = dir->file("broken.png");
    kt::writeFile(broken, "this is not a picture");
    const std::string truncated = dir->file("truncated.png");
    std::string whole = kt::readFile(png("whole.png", 64, 64));
    // Half of a valid file keeps a correct signature and start, so this case gets further into the
    // decoder than the plain text above does.
    kt::writeFile(truncated, whole.substr(0, whole.size() / 2));
    // The first element is spelled as a std::string because a braced list in a range-for needs
    // elements of one type.
    for (const std::string& path : {std::string("image/none/missing.png"), broken, truncated}) {
        SCOPED_TRACE(path);
        // Cleared on each pass, so the check below can't be satisfied by a message from an earlier
        // path.
        log.clear();
        EXPECT_EQ(TextureCache::getInstance()->addImage(path), nullptr);
        EXPECT_TRUE(log.contains(path)) << log.dump();
        Sprite* sprite = Sprite::create(path);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getContentSize(), Size::ZERO);
        // The path is kept although nothing was loaded, so the sprite still tells which image it
        // was meant to show.
        EXPECT_EQ(sprite->getImagePath(), path);
        scene->addChild(sprite);
    }
    // Runs a step with the three textureless sprites in the scene: having no texture must be
    // harmless there too, not just at creation.
    step();
}

// Follows three textures through repeated clean-ups: one held by a sprite in the scene, one merely
// loaded, and one added from raw pixels under a key that is not a path. A texture goes once the
// cache is its last holder, so the steps between the clean-ups matter.
TEST_F(TextureTest, RemoveUnusedTexturesFreesOnlyWhatNobodyElseHolds) {
    TextureCache* cache = TextureCache::getInstance();
    std::string used = png("used.png", 8, 8);
    std::string unused = png("unused.png", 8, 8);
    Sprite* sprite = Sprite::create(used);
    scene->addChild(sprite);
    ASSERT_NE(cache->addImage(unused), nullptr);
    ASSERT_NE(cache->addRGBA("glyphs", sprite->getTexture()->getPixels()->rgba.data(), 8, 8), nullptr);
    cache->removeUnusedTextures();
    EXPECT_NE(cache->getTextureForKey(unused), nullptr) << "still in this frame's autorelease pool";
    // Ends the frame, which drains the autorelease pool. Without this step the pool's reference
    // would keep the unused textures alive through the next clean-up.
    step();
    cache->removeUnusedTextures();
    EXPECT_NE(cache->getTextureForKey(used), nullptr);
    EXPECT_EQ(cache->getTextureForKey(unused), nullptr);
    EXPECT_EQ(cache->getTextureForKey("glyphs"), nullptr);
    sprite->removeFromParent();
    step();
    cache->removeUnusedTextures();
    // The sprite was the last holder of the remaining texture, so the cache must now be completely
    // empty.
    EXPECT_EQ(cache->getTextureCount(), 0u);
    // Loading again after removal works.
    EXPECT_NE(cache->addImage(used), nullptr);
}

TEST_F(TextureTest, FrameAnimationChangesTheImageEveryDelayAndLoops) {
    std::vector<std::string> frames;
    for (int i = 1; i <= 6; ++i) {
        // Widths run from 11 to 16, one per frame, so the content size alone identifies the frame
        // on show.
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
        // Read back from the run instead of copied from p.at, so that a difference between the
        // time asked for and the time simulated is made up by the next advance and does not add
        // up.
        now = run.time();
        EXPECT_EQ(coin->getImagePath(), frames[static_cast<std::size_t>(p.frame)]) << "at " << p.at;
        EXPECT_EQ(coin->getContentSize().width, 11.f + static_cast<float>(p.frame)) << "at " << p.at;
    }
    // Frames are held by the animation: the cache keeps them through a clean-up.
    TextureCache::getInstance()->removeUnusedTextures();
    // Frame 4 is not the one on show, since the last probe left the sprite at frame 1. Its
    // survival therefore shows that the animation holds its frames, not the sprite.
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
    // The unloadable frame is dropped at creation and takes its time with it: one frame of 0.1 s
    // remains, not two.
    EXPECT_EQ(animation->getFrameCount(), 1u);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.1f);
    EXPECT_TRUE(log.contains("image/none/gone.png"));
    Node* notASprite = Node::create();
    scene->addChild(notASprite);
    // Running the animation on a plain Node must end in a log message, not in a crash or a bad
    // cast.
    notASprite->runAction(Animate::create(animation));
    advance(0.2);
    EXPECT_TRUE(log.contains("not a sprite"));
}

} // namespace

namespace {

using namespace ke;

// Checks how a point in node space finds its pixel. Rows are stored from the top while node y
// grows upwards, so (0.5, 1.5) in this 2-high image is column 0, row 0. Each flip mirrors one
// axis: with both on, (3.5, 0.5) leads back to that same corner pixel.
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

// --- PNG files written to hurt ------------------------------------------------------------------------

uint32_t crc32(const std::string& bytes) {
    // Bitwise CRC-32 as PNG uses it: start with all ones, process the low bit first, and invert at
    // the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) {
            // The subtraction from 0u gives an all-ones mask when the low bit is set and zero
            // otherwise, so the polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

std::string be32(uint32_t v) {
    // Most significant byte first, the order PNG uses for its lengths, dimensions and checksums
    // and zlib for its trailer.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string chunk(const std::string& type, const std::string& data) {
    // The length counts the data alone, while the checksum covers type and data. A chunk is thus
    // 12 bytes longer than its data.
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// A PNG made of a header and the given chunks after IHDR (width, height, 8-bit, `colorType`).
std::string pngFile(uint32_t width, uint32_t height, int colorType, const std::string& chunks) {
    std::string ihdr = be32(width) + be32(height) + std::string{8, static_cast<char>(colorType), 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunks + chunk("IEND", "");
}

// A zlib stream holding one stored block of `raw` (no compression needed to make it).
std::string storedZlib(const std::string& raw) {
    // The two running sums of Adler-32. For the bytes 0, 1, 2, 3, 4 they end at a = 11 and b = 25,
    // giving the trailer 0x0019000B.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, so `raw` must not exceed 65535 bytes. The length is
    // written low byte first, followed by its complement.
    const auto n = static_cast<uint16_t>(raw.size());
    return std::string{0x78,
                       0x01,
                       0x01,
                       static_cast<char>(n & 0xFF),
                       static_cast<char>(n >> 8),
                       static_cast<char>(~n & 0xFF),
                       static_cast<char>((~n >> 8) & 0xFF)} +
           raw + be32((b << 16) | a);
}

struct HostilePng {
    const char* label;
    std::string bytes;
    const char* reason; // in the error; nullptr: any reason
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of HostilePng.
// It makes a failing case show its label instead of its raw bytes.
void PrintTo(const HostilePng& c, std::ostream* os) {
    *os << c.label;
}

class HostilePngTest : public ::testing::TestWithParam<HostilePng> {};

TEST_P(HostilePngTest, IsRefusedWithAReasonAndNothingAllocatedOnTheHeadersWord) {
    const HostilePng& c = GetParam();
    Image image;
    image.width = 3; // a failed decode leaves the output as it was
    std::string error;
    EXPECT_FALSE(decodePNG(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), image, error));
    EXPECT_FALSE(error.empty());
    if (c.reason) {
        EXPECT_NE(error.find(c.reason), std::string::npos) << "error: " << error;
    }
    EXPECT_EQ(image.width, 3);
}

// The 69 bytes in the first reason are the whole file: 8 for the signature, 25 for IHDR, 24 for
// IDAT (12 around a 12-byte zlib stream) and 12 for IEND. "Rows cut short" supplies 5 bytes where
// 2 rows of 1 filter byte and 8 sample bytes need 18. Offset 29 in the checksum case is the first
// CRC byte of IHDR, after 8 + 4 + 4 + 13 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, HostilePngTest,
    ::testing::Values(
        // Headers asking for far more pixels than the file could hold: once a gigabyte was taken first.
        HostilePng{"16384 x 16384 from a few bytes",
                   pngFile(16384, 16384, 6, chunk("IDAT", storedZlib(std::string(1, 0)))),
                   "a 16384 x 16384 image cannot come from 69 bytes of data"},
        HostilePng{"4096 x 4096 from one byte of rows",
                   pngFile(4096, 4096, 2, chunk("IDAT", storedZlib(std::string(1, 0)))), "cannot come from"},
        HostilePng{"wider than any texture",
                   pngFile(20000, 1, 6, chunk("IDAT", storedZlib(std::string(1, 0)))), nullptr},
        HostilePng{"no width", pngFile(0, 1, 6, ""), nullptr},
        HostilePng{"a colour type that does not exist",
                   pngFile(1, 1, 7, chunk("IDAT", storedZlib(std::string(5, 0)))), nullptr},
        // Broken data where the header is fine.
        HostilePng{"rows cut short", pngFile(2, 2, 6, chunk("IDAT", storedZlib(std::string(5, 0)))), nullptr},
        HostilePng{"not zlib", pngFile(1, 1, 6, chunk("IDAT", "garbage!")), nullptr},
        HostilePng{"a wrong checksum", pngFile(1, 1, 6, "").replace(29, 1, "\x01"), nullptr},
        HostilePng{"only the signature", std::string("\x89PNG\r\n\x1a\n", 8), nullptr},
        HostilePng{"no PNG at all", "GIF89a......", "not a PNG file"}));

TEST(HostilePng, TheSameFileCutAtEveryLengthIsRefusedAndWholeItDecodes) {
    kt::TempDir dir;
    Image picture;
    picture.width = 9;
    picture.height = 7;
    picture.rgba.assign(9 * 7 * 4, 90);
    std::string error;
    ASSERT_TRUE(writePNG(dir.file("p.png"), picture, error)) << error;
    const std::string whole = kt::readFile(dir.file("p.png"));
    // A single RGBA pixel: filter byte 0, then the samples 1, 2, 3, 4. It covers a stored zlib
    // block made by hand, next to the file from the engine's own writer.
    const std::string good = pngFile(1, 1, 6, chunk("IDAT", storedZlib(std::string{0, 1, 2, 3, 4})));
    for (const std::string& file : {whole, good}) {
        // Every proper prefix must fail, including the empty one and the one lacking just the last
        // byte of IEND. The handmade file has 73 bytes, so its prefixes run from 0 to 72.
        for (std::size_t size = 0; size < file.size(); ++size) {
            Image image;
            EXPECT_FALSE(decodePNG(reinterpret_cast<const uint8_t*>(file.data()), size, image, error))
                << size;
            EXPECT_FALSE(error.empty()) << size;
        }
        Image image;
        EXPECT_TRUE(decodePNG(reinterpret_cast<const uint8_t*>(file.data()), file.size(), image, error))
            << error;
    }
}

} // namespace
