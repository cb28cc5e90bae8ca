// Bitmap-font labels: file reading, metrics, alignment and what they draw.
#include "EngineTest.h"
#include "TextFixtures.h"
#include "render/Texture2D.h"
#include "scene/Director.h"
#include "text/BMFont.h"
#include "text/Label.h"

#include <cmath>
#include <random>

namespace {

using namespace ke;

class BMFontLabelTest : public kt::BMFontTest {};

// One text with the size and line count its layout must give. The width is that of the widest
// line, the height is 20 per line.
struct MetricsCase {
    std::string text;
    float width;
    float height;
    int lines;
};

// The plain sums: "A B" is 10 + 5 + 12 = 27 because the blank advances by 5. An empty text has no
// lines and no height, while the newline at the end of "AB\n" opens a second, empty line, giving 2
// x 20 = 40.
TEST_F(BMFontLabelTest, ContentSizeComesFromAdvancesKerningAndLineHeight) {
    const std::vector<MetricsCase> cases = {
        {"", 0, 0, 0},         {"A", 10, 20, 1},     {"AB", 20, 20, 1}, // 10 + 12 - 2 (kerning A then B)
        {"BA", 22, 20, 1},                                              // no pair B then A
        {"A B", 27, 20, 1},                                             // the blank breaks the pair
        {"AAA", 30, 20, 1},    {"A\nAB", 20, 40, 2},                    // the widest line
        {"B\n\nB", 12, 60, 3}, // an empty line still takes its height
        {"AB\n", 20, 40, 2},
    };
    for (const MetricsCase& c : cases) {
        Label* label = Label::createWithBMFont(fnt, c.text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getContentSize(), Size(c.width, c.height)) << '"' << c.text << '"';
        EXPECT_EQ(label->getStringNumLines(), c.lines) << '"' << c.text << '"';
    }
    Label* label = Label::createWithBMFont(fnt, "AB");
    EXPECT_EQ(label->getLineHeight(), 20.f);
    EXPECT_EQ(label->getBaseline(), 16.f);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_STREQ(label->getTypeName(), "Label");
    // Changing the text lays the label out again. The A-B pair occurs twice, so the width is 2 x
    // (10 + 12 - 2) = 40, and B then A adds no kerning.
    label->setString("ABAB");
    EXPECT_EQ(label->getContentSize().width, 40.f);
    EXPECT_EQ(label->getString(), "ABAB");
}

TEST_F(BMFontLabelTest, LettersSitAtTheirOffsetsAndLinesAlignInTheBox) {
    // "A\nAB": line 1 is 10 wide, line 2 is 20 wide, box 20 x 40. Letter boxes are in the label's space,
    // y up: line 1's top is y = 40, a letter's top is yoffset (4) below it.
    struct AlignCase {
        TextHAlignment alignment;
        float firstLineX; // where line 1 starts
    };
    for (const AlignCase& c : {AlignCase{TextHAlignment::LEFT, 0.f}, AlignCase{TextHAlignment::CENTER, 5.f},
                               AlignCase{TextHAlignment::RIGHT, 10.f}}) {
        Label* label = Label::createWithBMFont(fnt, "A\nAB", c.alignment);
        const auto boxes = label->getLetterBoxes();
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_EQ(boxes[0].cp, U'A');
        EXPECT_EQ(boxes[0].rect, Rect(c.firstLineX + 1.f, 24.f, 8.f, 12.f));
        EXPECT_EQ(boxes[1].rect, Rect(1.f, 4.f, 8.f, 12.f));  // line 2 fills the box whatever the alignment
        EXPECT_EQ(boxes[2].rect, Rect(8.f, 4.f, 10.f, 12.f)); // pen 10, kerning -2, xoffset 0
    }
    Label* label = Label::createWithBMFont(fnt, "A\nAB");
    // Alignment changed after creation must move the letters too: 10 spare plus xoffset 1 gives
    // 11.
    label->setAlignment(TextHAlignment::RIGHT);
    EXPECT_EQ(label->getLetterBoxes()[0].rect.origin.x, 11.f);
}

TEST_F(BMFontLabelTest, WrapsAtBlanksWithinTheDimensions) {
    Label* label = Label::createWithBMFont(fnt, "AB AB AB");
    label->setDimensions(50.f, 0.f);
    // "AB AB" is 45 wide; the third word goes to a second line, the blank at the break is dropped.
    EXPECT_EQ(label->getStringNumLines(), 2);
    // The width is the 50 that was asked for, not the 45 the text uses. The height was given as 0,
    // so it follows the two lines.
    EXPECT_EQ(label->getContentSize(), Size(50.f, 40.f));
    // A width of 0 turns wrapping off: three words of 20 and two blanks of 5 make 70 on one line.
    label->setDimensions(0.f, 0.f);
    EXPECT_EQ(label->getStringNumLines(), 1);
    EXPECT_EQ(label->getContentSize().width, 70.f);
}

TEST_F(BMFontLabelTest, InvalidUtf8AndUnknownCharactersAreLeftOutWithoutHarm) {
    // The literal is split because B is a hex digit and would otherwise be read as part of the
    // \xB8 escape. 0xFF can never occur in UTF-8, and 0xE4 0xB8 is a three-byte sequence cut
    // short.
    Label* label = Label::createWithBMFont(fnt, "A\xFF\xE4\xB8"
                                                "B");
    ASSERT_NE(label, nullptr);
    // The two bad pieces decode to U+FFFD, which the font lacks: only A and B remain (no kerning across).
    EXPECT_EQ(label->getContentSize(), Size(22.f, 20.f));
    EXPECT_EQ(label->getLetterBoxes().size(), 2u);
    EXPECT_TRUE(log.contains("not valid UTF-8")) << log.dump();
    EXPECT_TRUE(log.contains("has no character U+FFFD")) << log.dump();
    // Neither piece gives a drawable letter: the font has no Z, and 0xC0 is not valid UTF-8. The
    // width falls to 0 instead of keeping the old layout.
    label->setString("Z\xC0");
    EXPECT_EQ(label->getContentSize().width, 0.f);
}

// A font file's content and a piece of the message it must log. Where the piece names a line, as
// in "bad.fnt:2", that is the 1-based line of the faulty text.
struct BadFontCase {
    const char* name;
    std::string text; // nullopt-like: "<missing>" writes no file
    const char* expectedLog;
};

TEST_F(BMFontLabelTest, AMissingOrMalformedFileGivesAnEmptyLabelAndSaysWhereItWentWrong) {
    const std::vector<BadFontCase> cases = {
        {"missing", "<missing>", "file not found"},
        {"empty", "", "bad.fnt:1: no common line"},
        {"not a font", "<html>\n<body>hello</body>\n", "no common line"},
        {"bad line height", "info face=x\ncommon lineHeight=abc base=16\n",
         "bad.fnt:2: bad lineHeight \"abc\""},
        {"no page", "common lineHeight=20 base=16\nchar id=65 xadvance=10\n", "no page line"},
        {"no chars", "common lineHeight=20 base=16\npage id=0 file=\"p.png\"\n", "no usable char line"},
        {"unterminated quote",
         "common lineHeight=20 base=16\npage id=0 file=\"p.png\nchar id=65 xadvance=3\n",
         "bad.fnt:2: unterminated quote"},
    };
    for (const BadFontCase& c : cases) {
        // The cases share one path, so a font cached for it must not answer for the next case. The
        // log is emptied for the same reason: an earlier message could satisfy this case's check.
        BMFont::clearCache();
        log.clear();
        const std::string path = dir->file("bad.fnt");
        // The "missing" case needs the previous case's file gone. The result is ignored, since at
        // first there is nothing to remove.
        std::remove(path.c_str());
        if (c.text != "<missing>") {
            kt::writeFile(path, c.text);
        }
        Label* label = Label::createWithBMFont(path, "AB");
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_FALSE(label->hasFont()) << c.name;
        EXPECT_EQ(label->getContentSize(), Size::ZERO) << c.name;
        EXPECT_TRUE(log.contains(c.expectedLog)) << c.name << "\n" << log.dump();
        EXPECT_TRUE(log.contains(path)) << c.name;
        // A label without a font must also accept new text and stay at zero size.
        label->setString("more");
        EXPECT_EQ(label->getContentSize(), Size::ZERO) << c.name;
        // It still sits in a scene and draws nothing.
        kt::RecordingRenderer recorder;
        scene->addChild(label);
        label->visit(&recorder, AffineTransform::IDENTITY);
        EXPECT_EQ(recorder.quadCount(), 0u);
        // The scene is shared by the cases, so each label is taken out before the next one is
        // added.
        label->removeFromParent();
    }
}

TEST_F(BMFontLabelTest, MangledFontFilesAndTextNeverCrash) {
    // Pieces of a real font file cut, repeated and corrupted at random (seeded), parsed and laid out.
    const std::string good = kt::readFile(fnt);
    // With a fixed seed the rounds repeat on every run, so a failing one can be reproduced.
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        // The + 1 lets the cut fall anywhere from an empty text to the whole file.
        std::string text = good.substr(0, rng() % (good.size() + 1));
        // Overwrites up to seven bytes. The empty check also keeps the modulo below from dividing
        // by zero.
        for (int k = static_cast<int>(rng() % 8); k > 0 && !text.empty(); --k) {
            text[rng() % text.size()] = static_cast<char>(rng() % 256);
        }
        // About one round in four also gets a line with an arbitrary id, which may be negative, an
        // advance too large for an int and an undeclared page.
        if (rng() % 4 == 0) {
            text +=
                "char id=" + std::to_string(static_cast<int>(rng())) + " xadvance=-99999999999 page=999\n";
        }
        BMFont font;
        // The result is ignored because a mangled file may parse or fail; it only has to return.
        BMFont::parse(text, "mangled.fnt", fnt, font);
        std::string words;
        for (int k = static_cast<int>(rng() % 12); k > 0; --k) {
            words += static_cast<char>(rng() % 256);
        }
        // The file is rewritten under the same name each round, so the cached font has to go
        // first.
        BMFont::clearCache();
        kt::writeFile(dir->file("m.fnt"), text);
        Label* label = Label::createWithBMFont(dir->file("m.fnt"), words);
        // Widths run from 0 to 39: 0 leaves the text unwrapped, and small ones are narrower than a
        // single letter of the real font.
        label->setDimensions(static_cast<float>(rng() % 40), 0.f);
        EXPECT_GE(label->getContentSize().width, 0.f);
    }
}

TEST_F(BMFontLabelTest, ABadCharOrKerningLineIsSkippedAndTheRestOfTheFontWorks) {
    const std::string path = dir->file("partly.fnt");
    kt::writeFile(path, "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n"
                        "page id=0 file=\"test_0.png\"\n"
                        "char id=65 x=0 y=0 width=8 height=12 xoffset=1 yoffset=4 xadvance=10 page=0\n"
                        "char id=66 x=10 y=0 width=ten height=12 xadvance=12\n"
                        "char id=67 x=0 y=0 width=8 height=12 xadvance=9 page=3\n"
                        "kerning first=65 second=65\n"
                        "kerning first=65 second=65 amount=1\n");
    // The valid kerning line comes after the broken one, so the extra 1 between the two A's shows
    // that reading went on past it.
    Label* label = Label::createWithBMFont(path, "AAB");
    EXPECT_TRUE(label->hasFont());
    EXPECT_EQ(label->getContentSize().width, 21.f); // 10 + 1 + 10; B was skipped
    EXPECT_TRUE(log.contains("partly.fnt:4: bad width \"ten\"")) << log.dump();
    EXPECT_TRUE(log.contains("char 67 is on page 3")) << log.dump();
    EXPECT_TRUE(log.contains("partly.fnt:6: bad kerning line (missing amount)")) << log.dump();
}

TEST_F(BMFontLabelTest, DrawsOneQuadPerLetterFromItsPageTintedAndPlacedInTheWorld) {
    Label* label = Label::createWithBMFont(fnt, "AB");
    label->setPosition(100.f, 200.f); // anchor middle: the 20 x 20 box spans (90, 190) to (110, 210)
    label->setColor(Color3B(255, 0, 0));
    label->setOpacity(128);
    scene->addChild(label);
    kt::RecordingRenderer recorder;
    // The recorder lives on the stack, so the director must let go of it before the test returns.
    // That is done before the ASSERT lines, which leave the function early on failure.
    Director::getInstance()->setRenderer(&recorder);
    step();
    Director::getInstance()->setRenderer(nullptr);
    // Both letters come from the same page, so they share one draw call.
    ASSERT_EQ(recorder.calls.size(), 1u);
    const kt::DrawCall& call = recorder.calls[0];
    ASSERT_NE(call.texture, nullptr);
    EXPECT_EQ(call.texture->getPixelsWide(), 64);
    ASSERT_EQ(call.quads.size(), 2u);
    const Quad& a = call.quads[0];
    // The box's corner (90, 190) plus A's place in the label, (1, 4), gives (91, 194). Its 8 x 12
    // size puts the opposite corner at (99, 206).
    EXPECT_FLOAT_EQ(a.bl.x, 91.f);
    EXPECT_FLOAT_EQ(a.bl.y, 194.f);
    EXPECT_FLOAT_EQ(a.tr.x, 99.f);
    EXPECT_FLOAT_EQ(a.tr.y, 206.f);
    // Texture coordinates run down from the page's top: A occupies the first 8 x 12 pixels of the
    // 64 x 64 page.
    EXPECT_FLOAT_EQ(a.tl.u, 0.f);
    EXPECT_FLOAT_EQ(a.tl.v, 0.f);
    EXPECT_FLOAT_EQ(a.br.u, 8.f / 64.f);
    EXPECT_FLOAT_EQ(a.br.v, 12.f / 64.f);
    // Opacity goes into alpha alone; red stays 255 and is not scaled by it.
    EXPECT_EQ(a.bl.r, 255);
    EXPECT_EQ(a.bl.g, 0);
    EXPECT_EQ(a.bl.a, 128);
    // B starts at 90 + 8: pen 10, kerning -2, xoffset 0.
    EXPECT_FLOAT_EQ(call.quads[1].bl.x, 98.f);
}

TEST_F(BMFontLabelTest, AMissingPageImageKeepsTheMetricsAndDrawsNothing) {
    kt::TempDir other;
    // A directory of its own, into which the font is written without its page image.
    const std::string noPage = kt::writeTestBMFont(other, false);
    Label* label = Label::createWithBMFont(noPage, "AB");
    // The size needs only the font file, so it is the same 20 x 20 as with the image.
    EXPECT_EQ(label->getContentSize(), Size(20.f, 20.f));
    kt::RecordingRenderer recorder;
    label->visit(&recorder, AffineTransform::IDENTITY);
    EXPECT_EQ(recorder.quadCount(), 0u);
    EXPECT_TRUE(log.contains("test_0.png")) << log.dump();
}

} // namespace
