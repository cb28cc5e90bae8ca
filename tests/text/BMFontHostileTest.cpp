// Bitmap-font files written to hurt: glyph boxes off their page or past the integer range, counts and
// indices that lie, page images that are not there. Each bad piece is logged with the file and line and
// left out; the rest of the font works.
#include "EngineTest.h"
#include "TextFixtures.h"
#include "text/BMFont.h"
#include "text/Label.h"

#include <string>

namespace {

using namespace ke;

struct HostileLine {
    const char* common;   // the common line's page size, e.g. "scaleW=64 scaleH=64"
    const char* line;     // one more line after the good 'B'
    const char* expected; // after "BMFont fonts/hostile.fnt"; nullptr: nothing to say
    bool keepsA;          // whether 'A' (id 65) is still in the font
};

void PrintTo(const HostileLine& c, std::ostream* os) {
    *os << c.line;
}

class BMFontHostileTest : public kt::EngineTest, public ::testing::WithParamInterface<HostileLine> {};

TEST_P(BMFontHostileTest, TheBadLineIsLoggedAndLeftOut) {
    const HostileLine& c = GetParam();
    const std::string text =
        std::string("info face=\"t\" size=10\ncommon lineHeight=20 base=16 ") + c.common +
        " pages=1\npage id=0 file=\"t_0.png\"\n"
        "char id=66 x=10 y=0 width=10 height=12 xoffset=0 yoffset=4 xadvance=12 page=0\n" +
        c.line + "\n";
    BMFont font;
    ASSERT_TRUE(BMFont::parse(text, "fonts/hostile.fnt", "fonts/hostile.fnt", font)) << log.dump();
    EXPECT_NE(font.findChar(66), nullptr) << "the good character stays";
    EXPECT_EQ(font.findChar(65) != nullptr, c.keepsA);
    if (c.expected) {
        EXPECT_TRUE(log.contains(std::string("BMFont fonts/hostile.fnt") + c.expected)) << log.dump();
    } else {
        EXPECT_EQ(log.count("BMFont"), 0) << log.dump();
    }

    // Laid out and drawn through a label, whatever the file said.
    BMFont::clearCache();
    kt::writeFile(dir->file("hostile.fnt"), text);
    Label* label = Label::createWithBMFont(dir->file("hostile.fnt"), "ABAB\nBA");
    ASSERT_NE(label, nullptr);
    kt::RecordingRenderer recorder;
    label->visit(&recorder, AffineTransform::IDENTITY);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BMFontHostileTest,
    ::testing::Values(
        // Glyph boxes off their page; the first two once overflowed x + width and y + height.
        HostileLine{"scaleW=64 scaleH=64", "char id=65 x=2147483647 y=0 width=1 height=1 xadvance=5 page=0",
                    ":5: char 65: glyph box 2147483647,0 1x1 lies outside its page (64x64)", false},
        HostileLine{"scaleW=64 scaleH=64", "char id=65 x=0 y=2147483000 width=8 height=1000 xadvance=5",
                    ":5: char 65: glyph box 0,2147483000 8x1000 lies outside its page", false},
        HostileLine{"scaleW=64 scaleH=64", "char id=65 x=60 y=0 width=8 height=12 xadvance=10",
                    ":5: char 65: glyph box 60,0 8x12 lies outside its page (64x64)", false},
        HostileLine{"scaleW=64 scaleH=64", "char id=65 x=-1 y=0 width=8 height=12 xadvance=10",
                    ":5: char 65: glyph box -1,0 8x12 lies outside", false},
        // Without a page size the largest page there can be is the bound.
        HostileLine{"", "char id=65 x=16380 y=0 width=10 height=12 xadvance=10",
                    ":5: char 65: glyph box 16380,0 10x12 lies outside its page (16384x16384)", false},
        // Out-of-range numbers and indices.
        HostileLine{"scaleW=64 scaleH=64", "char id=65 x=0 y=0 width=8 height=12 xadvance=99999999999",
                    ":5: bad xadvance \"99999999999\" in char line", false},
        HostileLine{"scaleW=64 scaleH=64", "char id=65 x=0 y=0 width=8 height=12 xadvance=10 page=255",
                    ": char 65 is on page 255, which the file does not declare", false},
        HostileLine{"scaleW=64 scaleH=64", "char id=1114112 x=0 y=0 width=8 height=12 xadvance=10",
                    ":5: char 1114112 out of range", false},
        // Counts are not trusted: nothing is sized by them.
        HostileLine{"scaleW=64 scaleH=64",
                    "chars count=2147483647\nkernings count=-5\n"
                    "char id=65 x=0 y=0 width=8 height=12 xoffset=-2147483648 yoffset=2147483647 xadvance=10",
                    nullptr, true}));

class BMFontPagesTest : public kt::EngineTest {};

TEST_F(BMFontPagesTest, AFontWhosePageImageIsMissingSaysSoWhenItLoads) {
    BMFont::clearCache();
    kt::TempDir other;
    const std::string noPage = kt::writeTestBMFont(other, false);
    ASSERT_NE(BMFont::load(noPage), nullptr);
    EXPECT_EQ(log.count("page 0 image " + other.file("test_0.png") + " not found"), 1) << log.dump();
    BMFont::clearCache();
}

} // namespace
