// The 777 slot's screen as it is built: the captions of the player's language, the closed automatic-play
// panel, the pay lines blinking once, the win label, the lever in the place the layout marks, and the
// background's shooting stars, whose chain never stops.
#include "LineFixture.h"

#include "SpinStick.h"
#include "io/FileUtils.h"
#include "particles/ParticleSystem.h"
#include "text/Label.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using kt::LineTest;

// The two helpers read the live layer rather than the log. One steps the clock itself, so a test
// that calls it has moved on 1.1 s afterwards; the other only counts.
class LineScreenTest : public LineTest {
protected:
    // Over the next 1.1 s: which pay lines were seen both shown and hidden.
    std::vector<bool> blinkingLines() {
        // One counter per pay line. Visibility is sampled before each step, so the state at the
        // moment of the call counts as the first of the 66 samples.
        std::vector<int> shownFrames(5, 0);
        for (int frame = 0; frame < 66; ++frame) {
            for (std::size_t k = 0; k < 5; ++k) {
                shownFrames[k] += line->lineSprites[k]->isVisible() ? 1 : 0;
            }
            step();
        }
        std::vector<bool> blinked;
        for (int n : shownFrames) {
            // A line that stays shown scores 66 and one that stays hidden scores 0. The margins of
            // ten frames also reject a line that merely flickers at either end of the window,
            // while one lit for 30 frames passes.
            blinked.push_back(n > 10 && n < 56);
        }
        return blinked;
    }
    // Counts only direct children of the background that are particle systems; other nodes there
    // fail the cast and add nothing.
    int particles() const {
        int n = 0;
        for (ke::Node* child : line->spriteBg->getChildren()) {
            n += dynamic_cast<ke::ParticleSystem*>(child) ? 1 : 0;
        }
        return n;
    }
};

TEST_F(LineScreenTest, CaptionsFollowTheLanguage) {
    const char* const captions[] = {"spin", "maxbet", "line", "bet", "auto"};
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        SCOPED_TRACE(language == LOCALIZATION_EN ? "English" : "Chinese");
        openLine(50000, language);
        const bool english = language == LOCALIZATION_EN;
        for (const char* caption : captions) {
            // Both variants are checked for each caption, for example text_spin_en and
            // text_spin_ch, so showing the two languages together fails as surely as showing
            // neither.
            EXPECT_EQ(layoutNode(std::string("text_") + caption + "_en")->isVisible(), english) << caption;
            EXPECT_EQ(layoutNode(std::string("text_") + caption + "_ch")->isVisible(), !english) << caption;
        }
        for (const char* hidden : {"text_free_en", "text_free_ch", "text_cancel_en", "text_cancel_ch",
                                   "sprite_win", "sprite_free_spin", "sprite_show_auto_time"}) {
            EXPECT_FALSE(layoutNode(hidden)->isVisible()) << hidden;
        }
        // The slash reaches a child of sprite_win. That sign was just found hidden, yet its
        // caption is expected to be visible: isVisible() gives the node's own flag, not whether
        // its parents are shown.
        EXPECT_EQ(layoutNode("sprite_win/text_win_en")->isVisible(), english);
        EXPECT_EQ(layoutNode("sprite_welcom/text_welcome_ch")->isVisible(), !english);

        // Automatic play shows the cancel caption of the language.
        line->startAutoPlay(5);
        EXPECT_EQ(layoutNode("text_cancel_en")->isVisible(), english);
        EXPECT_EQ(layoutNode("text_cancel_ch")->isVisible(), !english);
        EXPECT_FALSE(layoutNode("text_auto_en")->isVisible());
        EXPECT_FALSE(layoutNode("text_auto_ch")->isVisible());
        // Automatic play is still running here, so the layer is taken out of the scene before the
        // next language opens a new one.
        scene->removeAllChildren();
        step();
    }
}

TEST_F(LineScreenTest, TheScreenOpensIdleWithItsPiecesInPlace) {
    openLine();
    EXPECT_EQ(line->getTag(), 111);
    EXPECT_EQ(line->gameKind, GAME_LINE);
    EXPECT_FLOAT_EQ(line->buttonNode->getScale(), 0.f) << "the automatic-play panel starts closed";
    EXPECT_FALSE(line->spinBar->isVisible());
    EXPECT_EQ(line->spinStick->getParent(), line);
    EXPECT_EQ(line->spinStick->getPosition(), line->spinBar->getPosition());
    EXPECT_EQ(line->labelLine->getString(), "5");
    EXPECT_EQ(line->labelMoney->getString(), "100");
    EXPECT_EQ(line->labelWinMoney->getParent(), line->positionWinMoney);
    EXPECT_FALSE(line->labelWinMoney->isVisible());
    EXPECT_EQ(line->labelWinMoney->getString(), "777");
    EXPECT_EQ(audio->count("playMusic", "sound/music_777.mp3"), 1);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(line->lineSprites[static_cast<std::size_t>(k - 1)]->getTag(), k);
    }
    // This call also uses up the 1.1 s of the opening blink, which the check below needs before it
    // can expect every line to be hidden.
    EXPECT_EQ(blinkingLines(), (std::vector<bool>{true, true, true, true, true})) << "all five blink once";
    for (const auto& sprite : line->lineSprites) {
        EXPECT_FALSE(sprite->isVisible()) << "and hide";
    }
    // The resting cells are the layout's nine, tagged with their symbols.
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            // The layout names a cell by column first, the array by row first: showFruits[0][2] is
            // the node fruit_2_0 under scrollNodes[2].
            const std::string name = "fruit_" + std::to_string(c) + "_" + std::to_string(row);
            EXPECT_EQ(line->showFruits[row][c].get(), line->scrollNodes[c]->getChildByName(name));
        }
    }
    EXPECT_TRUE(log.messages().empty() || !log.contains("no node")) << log.dump();
}

TEST_F(LineScreenTest, FewerLinesShowOnlyTheActiveOnes) {
    openLine();
    advance(1.1);
    tapButton("button_line_minus");
    tapButton("button_line_minus");
    EXPECT_EQ(line->labelLine->getString(), "3");
    EXPECT_EQ(blinkingLines(), (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(LineScreenTest, TheShootingStarsNeverStop) {
    openLine();
    EXPECT_GE(particles(), 1);
    EXPECT_LE(particles(), 3);
    // Starts at the upper bound asserted just above, so it can only fall to the smallest count
    // seen in the 60 samples, taken one second apart.
    int least = 3;
    for (int second = 0; second < 60; ++second) {
        advance(1.0);
        least = std::min(least, particles());
        ASSERT_LE(particles(), 4) << "a batch is gone before the next comes, bar the first star's wait";
    }
    EXPECT_GE(least, 1) << "the first star of a batch starts the next one before it goes";
}

// A layout that has lost nodes still opens: each missing node is logged with its name, a stand-in takes its
// place, and play goes on.
TEST_F(LineScreenTest, MissingLayoutNodesAreLoggedAndPlayGoesOn) {
    using nlohmann::json;
    json doc = json::parse(kt::readFile(std::string(KOBAL_RESOURCES_DIR) + "/" + LineLayer::LAYOUT_FILE));
    auto named = [](const json& node, const std::string& name) {
        return node.contains("name") && node.at("name") == name;
    };
    // Removes the first direct child with the given name and returns at once, so the loop never
    // goes on over shifted indices. False means the name was not there, and the assertions on it
    // keep the test from passing with a layout that lost nothing.
    auto drop = [&named](json& parent, const std::string& name) {
        json& children = parent.at("children");
        for (std::size_t k = 0; k < children.size(); ++k) {
            if (named(children.at(k), name)) {
                children.erase(k);
                return true;
            }
        }
        return false;
    };
    json& root = doc.at("root");
    ASSERT_TRUE(drop(root, "button_max"));
    ASSERT_TRUE(drop(root, "sprite_win"));
    ASSERT_TRUE(drop(root, "label_money"));
    // The cell sits inside its reel's node and drop() looks only one level down, so the reel has
    // to be found first.
    for (json& child : root.at("children")) {
        if (named(child, "scroll_1")) {
            ASSERT_TRUE(drop(child, "fruit_1_1"));
        }
    }
    const std::string folder = dir->path() + "broken/";
    std::filesystem::create_directories(folder + "layer");
    kt::writeFile(folder + LineLayer::LAYOUT_FILE, doc.dump());
    // The folder with the edited layout is listed ahead of the shipped resources, which still
    // supply the images and sounds. This has to be in place before openLine() loads the layout.
    ke::FileUtils::getInstance()->setSearchPaths({folder, KOBAL_RESOURCES_DIR});

    openLine();
    for (const char* name : {"button_max", "sprite_win", "label_money", "fruit_1_1"}) {
        // The name is searched for together with its quotes, so a longer name that merely contains
        // it does not count.
        EXPECT_TRUE(log.contains(std::string("\"") + name + "\"")) << name << "\n" << log.dump();
    }
    EXPECT_EQ(line->showFruits[1][1]->getTag(), 0) << "a plain symbol rests in the lost cell";
    const int result[3][3] = {{0, 1, 2}, {3, 3, 3}, {4, 5, 7}};
    // The symbols must be queued before the tap, because the spin draws its result as it starts.
    force(result);
    tapButton("button_spin");
    ASSERT_TRUE(line->isSpinning);
    runUntilIdle();
    EXPECT_FALSE(line->isSpinning);
    // Five lines at 100 cost 500, and the middle row of threes pays 500 back. The balance ends
    // where it began, so it is the isSpinning assertion above that shows a spin took place.
    EXPECT_EQ(stored().money, 50000 - 500 + 500);
}

} // namespace

namespace {

// Maps a node's own rectangle into world space, so that boxes of nodes with different parents,
// such as the amount and the caption, can be compared directly.
ke::Rect worldBox(const ke::Node* node) {
    const ke::Size& size = node->getContentSize();
    return node->getNodeToWorldTransform().apply(ke::Rect(0.f, 0.f, size.width, size.height));
}

// The win amount stands inside the win sign's plate (its red field, inside the 11 px gold rim), centred
// between the caption and the plate's right end and on the plate's middle, for 1 to 7 digits in both
// languages.
TEST_F(LineScreenTest, TheWinAmountSitsCentredInsideTheWinSignsPlate) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        openLine(50000, language);
        const char* captionName = language == LOCALIZATION_EN ? "text_win_en" : "text_win_ch";
        ke::Node* caption = line->spriteWin->getChildByName(captionName);
        ASSERT_NE(caption, nullptr);
        for (int amount : {7, 77, 777, 7777, 77777, 777777, 7777777}) {
            SCOPED_TRACE(std::to_string(amount) + (language == LOCALIZATION_EN ? " en" : " zh"));
            line->showWinMoneyFromTitle(amount);
            step();
            ASSERT_TRUE(line->labelWinMoney->isVisible());
            ASSERT_TRUE(caption->isVisible());
            const ke::Rect plate = worldBox(line->spriteWin);
            // Taken off edges that are already in world space, so it is a world distance and does
            // not follow the sign's scale.
            const float rim = 11.f;
            const ke::Rect amountBox = worldBox(line->labelWinMoney);
            const ke::Rect captionBox = worldBox(caption);
            EXPECT_GE(amountBox.getMinY(), plate.getMinY() + rim);
            EXPECT_LE(amountBox.getMaxY(), plate.getMaxY() - rim);
            EXPECT_LE(amountBox.getMaxX(), plate.getMaxX() - rim);
            EXPECT_GE(amountBox.getMinX(), captionBox.getMaxX()) << "clear of the caption";
            EXPECT_NEAR(amountBox.getMidY(), plate.getMidY(), 2.f);
            // The free field runs from the caption's right edge to the inner side of the rim. With
            // a caption ending at 100 and a plate ending at 311, the field ends at 300 and the
            // amount's middle must lie within 2 of 200.
            EXPECT_NEAR(amountBox.getMidX(), (captionBox.getMaxX() + plate.getMaxX() - rim) / 2.f, 2.f);
        }
    }
}

} // namespace
