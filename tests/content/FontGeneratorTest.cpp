// bmfont-gen on small recipes of its own: a bad recipe is refused with the file and line at fault, a good
// one gives a font whose characters, metrics and page agree.
#include "ContentFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kTool = KOBAL_BMFONT_GEN;
const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class FontGenerator : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kobal-bmfont-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored; // a folder left in /tmp is no failure of the tool
        std::filesystem::remove_all(dir, ignored);
    }

    // Writes the recipe, runs the tool on it; returns the exit status and fills `output` with what it
    // printed.
    int generate(const std::string& recipe, const std::string& fnt, std::string& output) {
        const std::string recipePath = dir + "/test.recipe";
        std::ofstream(recipePath) << recipe;
        const std::string command = "'" + kTool + "' '" + recipePath + "' '" + fnt + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return -1;
        }
        std::array<char, 256> buffer{};
        output.clear();
        while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
            output += buffer.data();
        }
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir;
};

TEST_F(FontGenerator, RefusesBadRecipesNamingTheLineAtFault) {
    struct Case {
        const char* recipe;
        const char* message;
    };
    const Case cases[] = {
        {"font = /no/such/font.ttf\nchars = 48-57\n", "cannot open font"},
        {"font = FONT\nchars = 48-57\nfill = #12345@0\n", "test.recipe:3: bad value for fill"},
        {"font = FONT\nchars = 57-48\n", "test.recipe:2: bad value for chars"},
        {"font = FONT\nchars = 48-57\nglitter = 3\n", "test.recipe:3: unknown key \"glitter\""},
        {"font = FONT\nchars = 48-57\nsize = huge\n", "test.recipe:3: bad value for size"},
        {"font = FONT\nchars 48-57\n", "test.recipe:2: expected key=value"},
        {"font = FONT\n", "no chars given"},
    };
    for (const auto& c : cases) {
        std::string recipe = c.recipe;
        const auto at = recipe.find("FONT");
        if (at != std::string::npos) {
            recipe.replace(at, 4, kFont);
        }
        SCOPED_TRACE(recipe);
        std::string output;
        EXPECT_EQ(generate(recipe, dir + "/bad.fnt", output), 1);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_FALSE(kc::fileExists(dir + "/bad.fnt"));
    }
}

TEST_F(FontGenerator, WritesAFontWhoseMetricsAndPageAgree) {
    std::string output;
    // U+4E2D is not in the font: left out with a warning, the rest is still made.
    ASSERT_EQ(generate("font = " + kFont +
                           "\nsize = 30\nchars = 32,48-57,0x4E2D\noutline = #000000\noutline_width = 2\n"
                           "glow = #ffff0080\nglow_radius = 3\nfill = #ffffff@0, #ff0000@1\n",
                       dir + "/digits.fnt", output),
              0)
        << output;
    EXPECT_NE(output.find("no glyph for U+4e2d"), std::string::npos) << output;

    const kc::Fnt fnt = kc::readFnt(dir + "/digits.fnt");
    ASSERT_TRUE(fnt.ok) << fnt.error;
    EXPECT_EQ(fnt.chars.size(), 11u);
    EXPECT_EQ(fnt.declaredChars, 11);
    EXPECT_EQ(fnt.pages.at(0), "digits_0.png");
    const kc::Png page = kc::readPng(dir + "/digits_0.png");
    ASSERT_TRUE(page.ok) << page.error;
    EXPECT_EQ(page.width, fnt.intOf("common", "scaleW"));
    EXPECT_EQ(page.height, fnt.intOf("common", "scaleH"));

    const int base = fnt.intOf("common", "base");
    const kc::FntChar& one = fnt.chars.at('1');
    const kc::FntChar& zero = fnt.chars.at('0');
    // Digits stand on the baseline: their cells (padded by outline and glow) reach just below it.
    const int pad = 2 + 3 + 1;
    EXPECT_NEAR(zero.yoffset + zero.height - pad, base, 2);
    EXPECT_EQ(one.xadvance, zero.xadvance);
    EXPECT_EQ(fnt.chars.at(' ').width, 0);
    EXPECT_GT(fnt.chars.at(' ').xadvance, 0);

    // The gradient runs from white at the top of a digit to red at its foot; the outline around is black.
    auto pixel = [&](int x, int y) {
        return &page.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(page.width) +
                           static_cast<std::size_t>(x)) *
                          4];
    };
    int topRed = 0, topGreen = 0, footRed = 0, footGreen = 0;
    for (int x = one.x; x < one.x + one.width; ++x) {
        for (int y = one.y; y < one.y + one.height; ++y) {
            const std::uint8_t* p = pixel(x, y);
            if (p[3] == 255 && p[0] > 100) {
                const bool top = y < one.y + one.height / 3;
                const bool foot = y > one.y + one.height * 2 / 3;
                topRed += top ? p[0] : 0;
                topGreen += top ? p[1] : 0;
                footRed += foot ? p[0] : 0;
                footGreen += foot ? p[1] : 0;
            }
        }
    }
    EXPECT_GT(topGreen, footGreen) << "top of the glyph should be whiter than its foot";
    EXPECT_GT(footRed, footGreen);
    EXPECT_GT(topRed, 0);
}

} // namespace
