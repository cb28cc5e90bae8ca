// System-font labels: fontconfig look-up and fallback, FreeType metrics, outline, shadow, wrapping.
#include "EngineTest.h"
#include "TextFixtures.h"
#include "text/FontFace.h"
#include "text/FontLocator.h"
#include "text/GlyphAtlas.h"
#include "text/Label.h"

#include <set>

namespace {

using namespace ke;

using SystemFontLabelTest = kt::EngineTest;

// Checks labels drawn with installed system fonts, from finding a font file to the quads handed to
// a renderer. Most tests read a label's size, line count and letter boxes; the outline and atlas
// tests draw it into a recording renderer and compare the quads. Glyph pixels live in one atlas
// shared by all labels, so the atlas test clears it before counting pages. The log is part of the
// contract too: a missing font file and malformed text must each leave a message while the label
// still gets a font.
TEST_F(SystemFontLabelTest, AnUnknownFamilyFallsBackToAFontWithChineseAndLatinLetters) {
    const FontFile file = FontLocator::find("Arail");
    ASSERT_FALSE(file.path.empty());
    EXPECT_TRUE(file.fallback);
    auto face = FontFace::get("Arail", 30.f);
    ASSERT_NE(face, nullptr);
    for (char32_t c : {U'A', U'z', U'7', U'\u4E2D', U'\u91D1', U'\u5E01'}) { // 中 金 币
        EXPECT_TRUE(face->hasGlyph(c)) << static_cast<unsigned>(c) << " in " << file.path;
    }
    EXPECT_FALSE(FontLocator::find("DejaVu Sans").fallback);
    // A family may name a font file; a missing one falls back too.
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    EXPECT_EQ(FontLocator::find(dejavu).path, dejavu);
    EXPECT_EQ(FontLocator::find("fonts/none.ttf").path, file.path);
    EXPECT_TRUE(log.contains("font file fonts/none.ttf not found")) << log.dump();

    Label* label = Label::createWithSystemFont("\xE9\x87\x91\xE5\xB8\x81 100", "Arail", 30.f); // 金币 100
    ASSERT_TRUE(label->hasFont());
    EXPECT_EQ(label->getFontFilePath(), file.path);
    EXPECT_EQ(label->getLetterBoxes().size(), 5u); // the blank has no pixels
    EXPECT_GT(label->getContentSize().width, 60.f);
    EXPECT_EQ(label->getContentSize().height, label->getLineHeight());
}

// The named family is found, so the second letter has to come from another font: the fallback
// works for a single character as well as for a whole family.
TEST_F(SystemFontLabelTest, AKnownLatinFamilyStillShowsChineseThroughTheFallback) {
    Label* label = Label::createWithSystemFont("A\xE4\xB8\xAD", "DejaVu Sans", 24.f); // A中
    ASSERT_TRUE(label->hasFont());
    const auto boxes = label->getLetterBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_GT(boxes[1].rect.size.width, 10.f); // a real ideograph, not an empty box
}

TEST_F(SystemFontLabelTest, MetricsFollowSizeLinesAndAlignment) {
    Label* one = Label::createWithSystemFont("Coins", "Arail", 20.f);
    Label* big = Label::createWithSystemFont("Coins", "Arail", 40.f);
    EXPECT_GT(one->getLineHeight(), 20.f * 0.9f);
    // Doubling the font size should double the width and line height, but the comparison leaves a
    // few pixels of slack because the results need not scale exactly.
    EXPECT_NEAR(big->getContentSize().width, 2.f * one->getContentSize().width, 3.f);
    EXPECT_NEAR(big->getLineHeight(), 2.f * one->getLineHeight(), 2.f);

    Label* two = Label::createWithSystemFont("Coins\nmore coins", "Arail", 20.f);
    EXPECT_EQ(two->getStringNumLines(), 2);
    // Height is the line count times the line height, with nothing added between the lines, so two
    // lines are exactly twice one.
    EXPECT_EQ(two->getContentSize().height, 2.f * one->getLineHeight());
    EXPECT_GT(two->getContentSize().width, one->getContentSize().width);

    // Right alignment puts the short first line's letters flush with the long line's end.
    two->setAlignment(TextHAlignment::RIGHT);
    const auto boxes = two->getLetterBoxes();
    // Index 4 is the "s" of "Coins", the last letter of the first line; back() is the last letter
    // of the second.
    EXPECT_NEAR(boxes[4].rect.getMaxX(), boxes.back().rect.getMaxX(), 2.f);
    two->setAlignment(TextHAlignment::LEFT);
    EXPECT_LT(two->getLetterBoxes()[0].rect.getMinX(), 4.f);
    // Alignment moves lines inside the box and must leave the anchor at the centre.
    EXPECT_EQ(two->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

// With both dimensions given the label keeps exactly that box, however much text it holds. Width
// drives the wrapping, and the spare height is shared out by the vertical alignment.
TEST_F(SystemFontLabelTest, DimensionsWrapLongTextAndHoldItByVerticalAlignment) {
    const std::string text = "Spin the wheel every day for free coins";
    Label* label = Label::createWithSystemFont(text, "Arail", 20.f, Size(120.f, 200.f),
                                               TextHAlignment::CENTER, TextVAlignment::TOP);
    EXPECT_EQ(label->getContentSize(), Size(120.f, 200.f));
    EXPECT_GE(label->getStringNumLines(), 3);
    for (const auto& box : label->getLetterBoxes()) {
        // One pixel of slack on either side of the 0..120 width, since a glyph's pixels may
        // overhang its advance slightly.
        EXPECT_GE(box.rect.getMinX(), -1.f);
        EXPECT_LE(box.rect.getMaxX(), 121.f);
    }
    const float topAligned = label->getLetterBoxes()[0].rect.getMaxY();
    EXPECT_GT(topAligned, 200.f - label->getLineHeight());
    label->setVerticalAlignment(TextVAlignment::BOTTOM);
    const float bottomAligned = label->getLetterBoxes()[0].rect.getMaxY();
    // Going from top to bottom lowers the whole block by the unused height. With a line height of
    // 25 and 4 lines, for example, the first letter would drop by 200 - 100 = 100.
    EXPECT_NEAR(topAligned - bottomAligned,
                200.f - label->getLineHeight() * static_cast<float>(label->getStringNumLines()), 0.01f);

    // Chinese text has no blanks: it breaks between characters.
    Label* chinese = Label::createWithSystemFont(
        "\xE6\xAF\x8F\xE5\xA4\xA9\xE5\x85\x8D\xE8\xB4\xB9\xE9\xA2\x86\xE5\x8F\x96\xE9\x87\x91\xE5\xB8\x81",
        "Arail", 20.f, Size(70.f, 0.f));
    // A height of 0 leaves the height open, while the width stays fixed at 70 even if the lines
    // are shorter.
    EXPECT_GE(chinese->getStringNumLines(), 2);
    EXPECT_EQ(chinese->getContentSize().width, 70.f);
}

TEST_F(SystemFontLabelTest, OutlineGrowsTheBoxAndDrawsBehindTheLettersAndShadowBehindBoth) {
    Label* label = Label::createWithSystemFont("0", "Arail", 50.f);
    const Size plain = label->getContentSize();
    label->enableOutline(Color4B::BLACK, 2);
    // The width is added on both sides, so 2 makes each dimension 4 larger.
    EXPECT_EQ(label->getContentSize(), Size(plain.width + 4.f, plain.height + 4.f));
    label->enableOutline(Color4B::BLACK);
    EXPECT_EQ(label->getOutlineWidth(), Label::kDefaultOutlineWidth);
    // The second call replaces the first outline instead of adding to it: growth falls from 4 to
    // 2, which is a default width of 1 on each side.
    EXPECT_EQ(label->getContentSize(), Size(plain.width + 2.f, plain.height + 2.f));
    label->enableOutline(Color4B::BLACK, 2);
    label->enableShadow(Color4B(0, 0, 0, 255), Size(2.f, -2.f), 0);
    EXPECT_EQ(label->getContentSize(), Size(plain.width + 4.f, plain.height + 4.f)); // shadow: outside
    label->setTextColor(Color4B(255, 224, 107, 255));

    kt::RecordingRenderer recorder;
    label->setOpacity(255);
    // The checks below compare quads with each other, so where the label stands does not matter.
    label->visit(&recorder, AffineTransform::IDENTITY);
    // Shadow, outline, letter: three quads, darkest first, the letter on top in its colour.
    ASSERT_EQ(recorder.quadCount(), 3u);
    std::vector<Quad> quads;
    // Calls are joined in the order they were made, so the indices below follow drawing order even
    // if the quads came in separate calls.
    for (const auto& call : recorder.calls) {
        quads.insert(quads.end(), call.quads.begin(), call.quads.end());
        EXPECT_NE(call.texture, nullptr);
    }
    ASSERT_EQ(quads.size(), 3u);
    const Quad& shadow = quads[0];
    const Quad& outline = quads[1];
    const Quad& letter = quads[2];
    EXPECT_EQ(letter.bl.r, 255);
    EXPECT_EQ(letter.bl.g, 224);
    EXPECT_EQ(outline.bl.r, 0);
    // The shadow is a copy of the outlined shape moved by the offset (2, -2), hence the exact
    // comparison with the outline and not with the letter.
    EXPECT_FLOAT_EQ(shadow.bl.x, outline.bl.x + 2.f);
    EXPECT_FLOAT_EQ(shadow.bl.y, outline.bl.y - 2.f);
    // The outline glyph is the letter grown by the width on each side (within a pixel of rounding).
    EXPECT_NEAR(outline.tr.x - outline.bl.x, letter.tr.x - letter.bl.x + 4.f, 1.f);
    EXPECT_NEAR(outline.bl.x, letter.bl.x - 2.f, 1.f);

    label->disableEffect();
    EXPECT_EQ(label->getContentSize(), plain);
}

TEST_F(SystemFontLabelTest, GlyphsAreRasterisedOnceIntoTheSharedAtlasWhichAddsPagesWhenFull) {
    GlyphAtlas& atlas = GlyphAtlas::getInstance();
    // Glyphs left by earlier tests would upset the page count and the slots, so start from an
    // empty atlas.
    atlas.clear();
    Label* a = Label::createWithSystemFont("abcabc", "Arail", 30.f);
    Label* b = Label::createWithSystemFont("cab", "Arail", 30.f);
    ASSERT_EQ(atlas.getPageCount(), 1u);
    std::set<std::pair<float, float>> slots;
    kt::RecordingRenderer recorder;
    a->visit(&recorder, AffineTransform::IDENTITY);
    b->visit(&recorder, AffineTransform::IDENTITY);
    for (const auto& call : recorder.calls) {
        for (const Quad& q : call.quads) {
            // The top-left texture coordinate identifies a slot. Nine quads are drawn (six and
            // three), and repeated letters must collapse to the same entry; the page can be left
            // out of the key because there is just one.
            slots.insert({q.tl.u, q.tl.v});
        }
    }
    EXPECT_EQ(slots.size(), 3u); // a, b, c: one slot each
    // Some pixels of the page are set: the letters are really there.
    const Image& page = atlas.getPageImage(0);
    int lit = 0;
    // Starts at 3 and steps by 4 to read the alpha byte of each RGBA pixel.
    for (std::size_t i = 3; i < page.rgba.size(); i += 4) {
        lit += page.rgba[i] > 128 ? 1 : 0;
    }
    EXPECT_GT(lit, 100);

    // Many large ideographs fill a page; the atlas goes on with a second one and labels still draw.
    std::string many;
    // Encodes 400 consecutive code points by hand. All lie between 0x0800 and 0xFFFF and so take
    // three bytes; 0x4E00 becomes E4 B8 80.
    for (char32_t c = 0x4E00; c < 0x4E00 + 400; ++c) {
        many += static_cast<char>(0xE0 | (c >> 12));
        many += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        many += static_cast<char>(0x80 | (c & 0x3F));
    }
    Label* big = Label::createWithSystemFont(many, "Arail", 40.f);
    EXPECT_GE(atlas.getPageCount(), 2u);
    kt::RecordingRenderer second;
    big->visit(&second, AffineTransform::IDENTITY);
    // No glyph may be lost where the atlas moves on to a new page: 400 characters, 400 quads.
    EXPECT_EQ(second.quadCount(), 400u);
    EXPECT_GE(second.calls.size(), 2u); // one run per page

    // Emptying the atlas does not leave labels pointing at stale slots.
    atlas.clear();
    kt::RecordingRenderer third;
    a->visit(&third, AffineTransform::IDENTITY);
    // Label a was laid out before the atlas was emptied, so drawing it has to put its glyphs back:
    // six quads again, on one fresh page.
    EXPECT_EQ(third.quadCount(), 6u);
    EXPECT_EQ(atlas.getPageCount(), 1u);
}

TEST_F(SystemFontLabelTest, InvalidUtf8AndOddSizesNeverBreakALabel) {
    // FF and FE can never start a character, and C3 is a two-byte lead with nothing after it.
    Label* label = Label::createWithSystemFont("ok\xFF\xFE\xC3", "Arail", 20.f);
    EXPECT_TRUE(label->hasFont());
    EXPECT_GT(label->getContentSize().width, 0.f);
    EXPECT_TRUE(log.contains("not valid UTF-8"));
    // Zero, negative and enormous sizes must still end in a usable font.
    for (float size : {0.f, -5.f, 1e9f}) {
        Label* odd = Label::createWithSystemFont("x", "Arail", size);
        EXPECT_TRUE(odd->hasFont()) << size;
    }
    Label* empty = Label::create();
    // A label without text takes no space; setting a string later is enough to give it a size,
    // with no font named.
    EXPECT_EQ(empty->getContentSize(), Size::ZERO);
    empty->setString("now");
    EXPECT_GT(empty->getContentSize().width, 0.f);
}

} // namespace
