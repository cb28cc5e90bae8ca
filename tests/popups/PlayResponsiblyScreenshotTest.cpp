// The views that help a player keep play in hand, drawn for real (offscreen GL) in both languages: the coin
// store's daily limit with its over-the-limit notice, the options panel's reminder setting, the play-time
// reminder, and the odds under the rules pages (the 777 slot's and the lucky wheel's own page), each with the
// layout check of its words. The pictures are kept in the build's test-artifacts/ folder.
#include "GameScreenTest.h"
#include "HintLayer.h"
#include "IAPLayer.h"
#include "IAPNode.h"
#include "LocalizationReader.h"
#include "OffscreenScreenTest.h"
#include "PictureChecks.h"
#include "PlayReminder.h"
#include "ReminderLayer.h"
#include "SceneQuery.h"
#include "ScreenLayoutCheck.h"
#include "SpendingLimit.h"
#include "TitleLayer.h"
#include "render/Image.h"
#include "render/Sprite.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace ke;

// Each test hands a maker lambda to shootInBothLanguages, which draws its node in English and then
// in Chinese; the test then counts pixels inside boxes read from the English node while it was
// still in the scene.
class PlayResponsiblyScreenshotTest : public kt::OffscreenGameTest {
protected:
    void beforeRecord() override { kt::readTexts(); }
    // The reminder is a singleton, so the interval and totals a test gives it would otherwise
    // outlive that test.
    void TearDown() override {
        PlayReminder::getInstance()->reset();
        kt::OffscreenGameTest::TearDown();
    }
    // `make`'s node over the purple background, in one language, `seconds` after it was added.
    Image shootOver(const std::function<Node*()>& make, LOCALIZATION_KIND language, double seconds,
                    const std::string& name) {
        // The scene is cleared for the language before make() runs, so the node is built after the
        // switch and nothing of the previous picture remains behind it.
        clearScene(language);
        Sprite* bg = Sprite::create("image/common/bg_purple.png");
        bg->setPosition(320.f, 568.f);
        scene->addChild(bg);
        current = make();
        // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function
        // that returns an Image; hence the separate null check below.
        EXPECT_NE(current, nullptr);
        if (current) {
            scene->addChild(current, 5);
        }
        // The wait has to outlast the opening animation: the store's six offers start 0.1 s apart
        // and take 0.36 s, so the last is in place after 5 x 0.1 + 0.36 = 0.86 s, within the 1.0 s
        // its tests pass.
        advance(seconds);
        Image shot = shoot(name);
        // The words fit their art and keep clear of each other.
        const kt::LayoutReport report =
            kt::expectTidyLayout(nlohmann::json::parse(SceneQuery::dumpJson(scene)), name);
        // With no words found, the layout check would have nothing to judge and would pass for an
        // empty picture.
        EXPECT_GT(report.texts, 0) << name;
        return shot;
    }
    struct Shots {
        Image en, zh;
    };
    // The same in English, then Chinese (STEM-en.png, STEM-zh.png), both finished pictures; `afterEnglish`
    // runs between the two, with `current` the English node, to read the boxes to look at.
    Shots shootInBothLanguages(const std::function<Node*()>& make, double seconds, const std::string& stem,
                               const std::function<void()>& afterEnglish) {
        Shots shots;
        shots.en = shootOver(make, LOCALIZATION_EN, seconds, stem + "-en.png");
        // This must run before the Chinese shot, which clears the scene and points `current` at a
        // new node. The boxes it stores are plain rectangles, so they stay usable for both
        // pictures.
        afterEnglish();
        shots.zh = shootOver(make, LOCALIZATION_CH, seconds, stem + "-zh.png");
        kt::expectRichPicture(shots.en, 50);
        kt::expectRichPicture(shots.zh, 50);
        return shots;
    }
    // These colour tests overlap: (230, 160, 40) is both gold and orange. A count therefore means
    // something only inside the box of a known piece of art. White fails gold on its blue value.
    static bool gold(int r, int g, int b) { return r > 200 && g > 150 && b < 110; }
    static bool deepRed(int r, int g, int b) { return r > 110 && g < 60 && b < 80; }
    // Green is relative as well as bright: (90, 131, 90) passes, while (100, 140, 100) fails
    // because 140 is not more than 100 + 40.
    static bool green(int r, int g, int b) { return g > 130 && g > r + 40 && g > b + 40; }
    static bool orange(int r, int g, int b) { return r > 200 && g > 90 && g < 170 && b < 70; }

    // Points at the node of the latest shootOver call, and is replaced by the next one.
    Node* current = nullptr;
};

TEST_F(PlayResponsiblyScreenshotTest, TheStoresLimitAndItsNoticeAreDrawnInBothLanguages) {
    Rect bar, chosen, other, notice;
    bool refused = false;
    auto make = [&]() -> Node* {
        // Set before the store is created and again for each language, so both pictures start from
        // the same limit.
        SpendingLimit::setLimit(20);
        IAPLayer* store = IAPLayer::create();
        // `refused` is captured by reference: setting it to true later makes this same maker add
        // the notice.
        if (store && refused) {
            store->showLimitNotice(IAP_750K); // $49.99 over the $20 left
        }
        return store;
    };
    const Shots limit = shootInBothLanguages(make, 1.0, "store-limit", [&] {
        Node* limitBar = current->getChildren()[0]->getChildByName("limit_bar");
        bar = kt::worldBox(limitBar->getChildByName("plate"));
        chosen = kt::worldBox(limitBar->getChildByName("button_limit_2"));
        other = kt::worldBox(limitBar->getChildByName("button_limit_3"));
    });
    EXPECT_GT(kt::differingPixels(limit.en, limit.zh, bar), 400)
        << "DAILY LIMIT / 每日限额 and the status line";
    for (const Image* shot : {&limit.en, &limit.zh}) {
        // The two counts belong together: the first alone would also pass if every limit button
        // were drawn gold.
        EXPECT_GT(kt::countPixels(*shot, chosen, gold), 500) << "the $20 that holds is the gold one";
        EXPECT_LT(kt::countPixels(*shot, other, gold), 100) << "the $50 that does not is not";
    }

    refused = true;
    const Shots refusal = shootInBothLanguages(make, 1.0, "store-limit-notice", [&] {
        // The notice is looked up on the store itself, whereas the limit bar sits under the
        // store's first child.
        notice = kt::worldBox(current->getChildByName("limit_notice")->getChildByName("plate"));
    });
    EXPECT_GT(kt::differingPixels(refusal.en, refusal.zh, notice), 1000) << "the notice's words";
    for (const Image* shot : {&refusal.en, &refusal.zh}) {
        EXPECT_GT(kt::countPixels(*shot, notice, deepRed), 20000) << "the notice's red plate over the offers";
        // `chosen` still holds the box from the first pair of pictures. The same button had over
        // 500 gold pixels there; dimmed, its red falls below gold's threshold of 200, as (255,
        // 200, 50) does at half brightness: (127, 100, 25).
        EXPECT_LT(kt::countPixels(*shot, chosen, gold), 100) << "the store dimmed under the notice";
    }
}

TEST_F(PlayResponsiblyScreenshotTest, TheReminderSettingAndThePopUpAreDrawnInBothLanguages) {
    Rect row, icon;
    auto panel = [&]() -> Node* {
        PlayReminder::getInstance()->setIntervalMinutes(60);
        TitleLayer* title = TitleLayer::create();
        if (title) {
            // The panel is opened before the title joins the scene; the 0.5 s that follow are its
            // time to settle.
            title->showPanel();
        }
        return title;
    };
    const Shots options = shootInBothLanguages(panel, 0.5, "options-reminder", [&] {
        Node* rows = current->getChildren()[0]->getChildByName("panel_option");
        row = kt::worldBox(rows->getChildByName("button_reminder"));
        icon = kt::worldBox(rows->getChildByName("icon_reminder"));
    });
    EXPECT_GT(kt::differingPixels(options.en, options.zh, row), 150) << "Reminder: 60 min / 提醒：每60分钟";
    EXPECT_GT(kt::countPixels(options.en, icon, orange), 380) << "the clock's orange face";

    Rect keep, stop, title;
    auto popup = [&]() -> Node* {
        PlayReminder* reminder = PlayReminder::getInstance();
        // The maker runs once per language, so the totals start afresh here; carried over, the
        // Chinese picture would have a stake of 250000 instead of 125000, and the two would differ
        // in more than their words.
        reminder->reset();
        reminder->addStake(125000);
        reminder->addWin(98300);
        reminder->tick(0.25f);
        return ReminderLayer::create();
    };
    const Shots reminder = shootInBothLanguages(popup, 1.0, "reminder", [&] {
        Node* container = current->getChildren()[0]->getChildByName("container");
        keep = kt::worldBox(container->getChildByName("button_keep"));
        stop = kt::worldBox(container->getChildByName("button_stop"));
        title = kt::worldBox(container->getChildByName("ribbon"));
    });
    EXPECT_GT(kt::differingPixels(reminder.en, reminder.zh, title), 800) << "TIME CHECK / 休息一下";
    for (const Image* shot : {&reminder.en, &reminder.zh}) {
        EXPECT_GT(kt::countPixels(*shot, keep, green), 3000) << "keep playing is the green button";
        EXPECT_GT(kt::countPixels(*shot, stop, deepRed), 3000) << "stop is the red one";
    }
}

TEST_F(PlayResponsiblyScreenshotTest, TheOddsUnderTheRulesPagesAreDrawnInBothLanguages) {
    for (KIND_GAME game : {GAME_LINE, GAME_LUCKYSPIN}) {
        const std::string stem = game == GAME_LINE ? "odds-line" : "odds-wheel";
        Rect block;
        auto make = [&]() -> Node* { return HintLayer::create(game); };
        const Shots page = shootInBothLanguages(make, 1.0, stem, [&] {
            // The cast reaches HintLayer's own `container`; it holds because this test's maker
            // returns nothing but a HintLayer.
            Node* odds = static_cast<HintLayer*>(current)->container->getChildByName("odds");
            block = kt::worldBox(odds->getChildren()[0]->getChildByName("plate"));
        });
        // World y grows upwards, so this checks that the block's lower edge has not slid below the
        // bottom of the screen.
        EXPECT_GT(block.getMinY(), 0.f) << stem << ": the block is on the screen";
        EXPECT_GT(kt::differingPixels(page.en, page.zh, block), 2000)
            << stem << ": the odds in each language";
        EXPECT_GT(kt::countPixels(page.en, block, gold), 300)
            << stem << ": the block's gold rim and headline";
    }
}

} // namespace
