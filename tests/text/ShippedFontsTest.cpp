// The game's own bitmap fonts and font requests, from the built Resources.
#include "EngineTest.h"
#include "io/FileUtils.h"
#include "text/BMFont.h"
#include "text/Label.h"

namespace {

using namespace ke;

// Loads two bitmap fonts from the real resource folder, expects the read to log nothing under
// "BMFont", and lays out a label to show that the characters needed are present. The fixture
// replaces the global search paths with the resource folder and puts the saved ones back
// afterwards, so other tests still find their own files.
class ShippedFontsTest : public kt::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({std::string(KOBAL_RESOURCES_DIR) + "/"});
        ASSERT_TRUE(FileUtils::getInstance()->isFileExist("fonts/bmfont_3.fnt"))
            << "the built Resources have no bitmap fonts (" << KOBAL_RESOURCES_DIR << ")";
    }
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(searchPaths);
        EngineTest::TearDown();
    }
    std::vector<std::string> searchPaths;
};

TEST_F(ShippedFontsTest, TheBitmapFontsReadCleanlyAndCoverTheGamesFigures) {
    for (const char* path : {"fonts/bmfont_3.fnt", "fonts/bmfont_4.fnt"}) {
        log.clear();
        // Without this a font cached earlier could be returned unread, and the empty log would
        // prove nothing.
        BMFont::clearCache();
        auto font = BMFont::load(path);
        ASSERT_NE(font, nullptr) << path << "\n" << log.dump();
        EXPECT_EQ(log.count("BMFont"), 0) << log.dump();
        Label* label = Label::createWithBMFont(path, "+1234567890 k");
        EXPECT_EQ(log.count("has no character"), 0) << path << "\n" << log.dump();
        EXPECT_GT(label->getContentSize().width, 100.f) << path;
        EXPECT_EQ(label->getContentSize().height, static_cast<float>(font->getLineHeight())) << path;
        // Plus sign, ten digits and k make 12.
        EXPECT_EQ(label->getLetterBoxes().size(), 12u) << path; // every letter but the blank
    }
}

} // namespace
