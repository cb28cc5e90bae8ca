// Label wrapping at a width: a line that fits exactly stays whole, one pixel less breaks it, and a word wider
// than the width moves whole to a line of its own before it is cut; for bitmap and system fonts alike.
#include "EngineTest.h"
#include "TextFixtures.h"
#include "text/BMFont.h"
#include "text/Label.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace ke;

// The letters of each line, top line first, read from where the label placed them (blanks draw nothing, so
// they are not in it).
std::vector<std::string> linesOf(const Label* label) {
    const float top = label->getContentSize().height;
    const float lineHeight = label->getLineHeight();
    std::map<int, std::string> byLine;
    for (const Label::LetterBox& box : label->getLetterBoxes()) {
        const int line = static_cast<int>(std::floor((top - box.rect.getMidY()) / lineHeight));
        byLine[line] += static_cast<char>(box.cp); // the texts here are ASCII
    }
    std::vector<std::string> out;
    int expectedLine = 0;
    for (const auto& [line, letters] : byLine) {
        while (expectedLine < line) { // a line without letters
            out.emplace_back();
            ++expectedLine;
        }
        out.push_back(letters);
        ++expectedLine;
    }
    return out;
}

std::vector<std::string> withoutBlanks(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    }
    return lines;
}

class LabelWrapTest : public kt::BMFontTest {};

struct WrapCase {
    std::string text;
    float width;
    std::vector<std::string> lines; // the words of each line
};

TEST_F(LabelWrapTest, BitmapFontLinesBreakOnlyWhenTheNextWordOverflowsAndLongWordsStartALine) {
    // The test font: A advances 10, B 12, a blank 5, and A then B kerns by -2 ("AB" is 20 wide).
    const std::vector<WrapCase> cases = {
        // Exactly as wide as the text: one line; a pixel less: the last word goes down.
        {"AB AB", 45.f, {"AB AB"}},
        {"AB AB", 44.f, {"AB", "AB"}},
        {"AB AB AB", 45.f, {"AB AB", "AB"}},
        {"AB AB AB", 70.f, {"AB AB AB"}},
        {"A\nAB AB", 45.f, {"A", "AB AB"}},
        // The kerning counts in the fit.
        {"AB", 20.f, {"AB"}},
        {"AB", 19.f, {"A", "B"}},
        // A word wider than the width leaves the line it would start on, then is cut where it overflows.
        {"A BBBB", 30.f, {"A", "BB", "BB"}},
        {"A BBBB", 48.f, {"A", "BBBB"}},
        {"A BBBB", 47.f, {"A", "BBB", "B"}},
        {"BBBB A", 30.f, {"BB", "BB", "A"}},
        {"A BBB A", 30.f, {"A", "BB", "B A"}}, // the rest of a cut word is a word like any other
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" in " + std::to_string(static_cast<int>(c.width)));
        Label* label = Label::createWithBMFont(fnt, c.text);
        ASSERT_TRUE(label->hasFont());
        label->setDimensions(c.width, 0.f);
        EXPECT_EQ(label->getStringNumLines(), static_cast<int>(c.lines.size()));
        EXPECT_EQ(label->getContentSize(), Size(c.width, 20.f * static_cast<float>(c.lines.size())));
        EXPECT_EQ(linesOf(label), withoutBlanks(c.lines));
    }
}

TEST_F(LabelWrapTest, SystemFontLinesBreakOnlyWhenTheNextWordOverflowsAndLongWordsStartALine) {
    // Widths measured with unwrapped labels of the same font, so the cases hold for whatever font the
    // fallback finds.
    const auto widthOf = [](const std::string& text) {
        return Label::createWithSystemFont(text, "Arail", 20.f)->getContentSize().width;
    };
    const float spinThe = widthOf("Spin the");
    const float extra = widthOf("Extra");
    ASSERT_GT(spinThe, 20.f);
    ASSERT_LT(widthOf("wheel"), spinThe);
    const std::vector<WrapCase> cases = {
        {"Spin the", spinThe, {"Spin the"}},
        {"Spin the", spinThe - 1.f, {"Spin", "the"}},
        {"Spin the wheel", spinThe, {"Spin the", "wheel"}},
        {"Spin the wheel", widthOf("Spin the wheel"), {"Spin the wheel"}},
        // The long word goes to its own line, whose first piece fits the width exactly.
        {"go Extra", extra, {"go", "Extra"}},
        {"go Extra", extra - 1.f, {"go", "Extr", "a"}},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" in " + std::to_string(c.width));
        Label* label = Label::createWithSystemFont(c.text, "Arail", 20.f);
        ASSERT_TRUE(label->hasFont());
        label->setDimensions(c.width, 0.f);
        EXPECT_EQ(label->getStringNumLines(), static_cast<int>(c.lines.size()));
        EXPECT_EQ(linesOf(label), withoutBlanks(c.lines));
    }

    // A word far wider than the width: it starts a line and is cut into pieces that each fit.
    Label* label = Label::createWithSystemFont("go Extraordinarily", "Arail", 20.f);
    label->setDimensions(extra, 0.f);
    const std::vector<std::string> lines = linesOf(label);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "go");
    EXPECT_EQ(lines[1], "Extra");
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(widthOf(line), extra) << line;
        joined += line;
    }
    EXPECT_EQ(joined, "goExtraordinarily");
}

} // namespace
