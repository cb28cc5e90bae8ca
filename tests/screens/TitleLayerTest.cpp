// The title bar driven as a player does: the wallet and its add-money label, the not-enough-money pulse,
// the options panel and its buttons, the sound switch, the language of its captions, the invented news
// and the free-spin reports.
#include "TitleLayer.h"
#include "FrameFixture.h"
#include "Kobal_Sqlite.h"
#include "RandomCreator.h"
#include "TextBanner.h"
#include "audio/AudioPlayer.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

#include <string>
#include <vector>

namespace {

using namespace ke;

// Each helper asks title() again when it is called, so it needs a screen that openScreen() has
// already put up, and after a second openScreen() it reads the new panel and not the old one.
class TitleLayerTest : public kt::FrameTest {
protected:
    Node* panelNode(const char* name) const { return find(title()->panelOption, name); }
    static Vec2 convertToWorld(Node* node, const Vec2& point) { return node->convertToWorldSpace(point); }
    float panelScale() const { return title()->panelOption->getScale(); }
    // Every queued message of a banner as one line of text.
    static std::vector<std::string> texts(TextBanner* banner) {
        std::vector<std::string> lines;
        for (const auto& event : banner->bannerEvents) {
            std::string line;
            for (Node* piece : event->node->getChildren()) {
                if (auto* label = dynamic_cast<Label*>(piece)) {
                    line += label->getString();
                }
            }
            lines.push_back(line);
        }
        return lines;
    }
    // Opens the panel with the options button and waits until it is at rest.
    void openPanel() {
        // The press flips the panel and also plays the button sound once, so tests that count that
        // sound take their starting number after this call. The wait matters because a panel still
        // moving ignores the next press. A failed assertion leaves only this helper, not the test
        // that called it.
        tapNode(find(titleRoot(), "button_options"));
        advance(0.4);
        ASSERT_EQ(panelScale(), 1.f);
    }
};

TEST_F(TitleLayerTest, AddMoneyTextsShowThousandsAbove9999) {
    // 9999 is the last amount written out in full. From 10000 on the amount is divided by 1000 and
    // the rest is dropped, not rounded: 10999 gives 10, so "+10K". The largest int checks that the
    // text neither wraps nor changes sign.
    struct {
        int amount;
        const char* text;
    } const cases[] = {
        {0, "+0"},       {100, "+100"},   {9999, "+9999"},     {10000, "+10K"},
        {10999, "+10K"}, {12345, "+12K"}, {2000000, "+2000K"}, {2147483647, "+2147483K"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TitleLayer::addMoneyText(c.amount), c.text) << c.amount;
    }
}

TEST_F(TitleLayerTest, TheAddMoneyLabelFadesOutRightOfTheWalletAndASecondCallRestartsIt) {
    Kobal_Sqlite::getInstance()->money = 50000;
    openScreen();
    ui::Text* wallet = title()->labelShowCoins;
    Label* add = title()->labelAddMoney;
    EXPECT_EQ(wallet->getString(), "50000");
    EXPECT_EQ(add->getOpacity(), 0) << "hidden until a credit";
    EXPECT_EQ(add->getLocalZOrder(), 5);

    // The wallet text changes first because the add-money label is placed from the wallet's
    // current width: "1234567" is wider than "50000", so an old width would put the label too far
    // left.
    Kobal_Sqlite::getInstance()->money = 1234567;
    title()->updateLabelMoney();
    title()->showAddMoney(500);
    EXPECT_EQ(wallet->getString(), "1234567");
    EXPECT_EQ(add->getString(), "+500");
    EXPECT_EQ(add->getOpacity(), 255);
    EXPECT_FLOAT_EQ(add->getPositionX(), wallet->getPositionX() + wallet->getContentSize().width + 5.f);
    EXPECT_FLOAT_EQ(add->getPositionY(), wallet->getPositionY() + 2.f);
    // The fade ends between 0.9 and 1.1 s, so at half a second an even fade would be near 127. The
    // wide bounds allow for frame steps while still ruling out a label that stays or vanishes at
    // once.
    advance(0.5);
    EXPECT_GT(add->getOpacity(), 60);
    EXPECT_LT(add->getOpacity(), 200);

    title()->showAddMoney(12345);
    EXPECT_EQ(add->getString(), "+12K");
    EXPECT_EQ(add->getOpacity(), 255) << "the second call starts again from full opacity";
    // This is 1.4 s after the first call. Had the first fade been left running, it would already
    // have brought the label to 0, so an opacity above 0 shows that the second call replaced it.
    advance(0.9);
    EXPECT_GT(add->getOpacity(), 0);
    advance(0.2);
    EXPECT_EQ(add->getOpacity(), 0);
}

TEST_F(TitleLayerTest, NotEnoughMoneyPulsesTheWalletRedTwiceAndASecondCallStartsOver) {
    openScreen();
    ui::Text* wallet = title()->labelShowCoins;
    title()->showNotEnoughMoney();
    EXPECT_EQ(effectCount("sound/money_runout.mp3"), 1);
    EXPECT_EQ(wallet->getColor(), Color3B::RED);
    // One pulse takes about 0.4 s: 0.2 s up to 1.2 and 0.2 s back to 1.0. The tolerance covers
    // frames that don't land exactly on the peak or the end.
    advance(0.2);
    EXPECT_NEAR(wallet->getScale(), 1.2f, 0.03f);
    advance(0.2);
    EXPECT_NEAR(wallet->getScale(), 1.0f, 0.03f);
    advance(0.1);
    EXPECT_GT(wallet->getScale(), 1.05f) << "the second pulse";

    // The call comes 0.5 s in, with the wallet enlarged by the second pulse. Without a reset to
    // 1.0 the new pulses would start from that larger size and the wallet could stay too big.
    title()->showNotEnoughMoney();
    EXPECT_EQ(wallet->getScale(), 1.0f) << "the pulse starts over from 1.0";
    EXPECT_EQ(wallet->getColor(), Color3B::RED);
    // Two pulses last about 0.8 s, so 0.75 s is still red and 0.85 s is white. Counted from the
    // first call this is already 1.25 s, so a leftover first run would have turned the wallet
    // white too early.
    advance(0.75);
    EXPECT_EQ(wallet->getColor(), Color3B::RED) << "still pulsing at 0.75 s";
    advance(0.1);
    EXPECT_EQ(wallet->getColor(), Color3B::WHITE);
    EXPECT_EQ(wallet->getScale(), 1.0f);
    EXPECT_EQ(effectCount("sound/money_runout.mp3"), 2);
}

// The options button answers only a panel at rest: closed opens it, open closes it, moving does nothing.
TEST_F(TitleLayerTest, TheOptionsButtonIgnoresPressesWhileThePanelMoves) {
    openScreen();
    Node* options = find(titleRoot(), "button_options");
    EXPECT_EQ(panelScale(), 0.f);
    tapNode(options);
    // The flag flips at the press, before the panel has grown, so it tells where the panel is
    // heading and not whether it has arrived. A refused press therefore has to leave it as it is.
    EXPECT_TRUE(title()->isPanelShown);
    EXPECT_EQ(effectCount("sound/button.mp3"), 1);
    advance(0.1);
    const float opening = panelScale();
    EXPECT_GT(opening, 0.f);
    tapNode(options); // while opening
    EXPECT_TRUE(title()->isPanelShown);
    // Together with the 0.1 s above this makes 0.4 s, the same wait as in openPanel(). Had the
    // middle press been accepted, the panel would be shrinking by now.
    advance(0.3);
    EXPECT_EQ(panelScale(), 1.f) << "it opened all the way";

    tapNode(options); // at rest: closes
    EXPECT_FALSE(title()->isPanelShown);
    // The wait is short on purpose: the next press must fall while the panel is still closing, and
    // the check on the scale proves that it does.
    advance(0.08);
    EXPECT_GT(panelScale(), 0.f);
    tapNode(options); // while closing
    EXPECT_FALSE(title()->isPanelShown);
    advance(0.2);
    EXPECT_EQ(panelScale(), 0.f) << "it closed all the way";
    EXPECT_EQ(effectCount("sound/button.mp3"), 4) << "every press sounds, accepted or not";
}

TEST_F(TitleLayerTest, ATouchOutsideTheOpenPanelClosesItAndOneInsideKeepsItOpen) {
    openScreen();
    openPanel();
    // The point is given in the panel's own coordinates and converted, because taps are made in
    // world coordinates. The outside tap further down is already a world point.
    run.tap(convertToWorld(title()->panelOption, Vec2(150, 110))); // on the panel, between its rows
    advance(0.3);
    EXPECT_EQ(panelScale(), 1.f);
    run.tap(Vec2(100, 400)); // far below the panel
    EXPECT_FALSE(title()->isPanelShown);
    advance(0.3);
    EXPECT_EQ(panelScale(), 0.f);
}

TEST_F(TitleLayerTest, SoundButtonsAndTheSoundSpriteSwitchTheSoundAndSaveIt) {
    // The setting goes into the record and is saved before the screen opens, so the screen starts
    // with sound on and the stored false expected below can only come from the button.
    Kobal_Sqlite::getInstance()->isSoundOpen = true;
    Kobal_Sqlite::getInstance()->saveUserData();
    openScreen();
    openPanel();
    Node* on = panelNode("sprite_sound_on");
    Node* off = panelNode("sprite_sound_off");
    EXPECT_TRUE(on->isVisible());
    EXPECT_FALSE(off->isVisible());
    // openPanel() has already played this sound, so the checks below count from here and not from
    // zero.
    const int pressesBefore = effectCount("sound/button.mp3");

    tapNode(panelNode("button_sound_en"));
    EXPECT_FALSE(Kobal_Sqlite::getInstance()->isSoundOpen);
    EXPECT_FALSE(stored().isSoundOpen);
    EXPECT_FALSE(on->isVisible());
    EXPECT_TRUE(off->isVisible());
    EXPECT_EQ(AudioPlayer::getInstance()->getEffectsVolume(), 0.f);
    EXPECT_EQ(effectCount("sound/button.mp3"), pressesBefore + 1);

    // The sprite is a switch of its own, without the button sound.
    tapNode(on);
    // The tap was aimed at the middle of the "on" sprite while that sprite was hidden, and the
    // switch still answered, so hiding it does not take away its touch area.
    EXPECT_TRUE(Kobal_Sqlite::getInstance()->isSoundOpen);
    EXPECT_TRUE(stored().isSoundOpen);
    EXPECT_TRUE(on->isVisible());
    EXPECT_GT(AudioPlayer::getInstance()->getEffectsVolume(), 0.f);
    EXPECT_EQ(effectCount("sound/button.mp3"), pressesBefore + 1);
    EXPECT_EQ(panelScale(), 1.f) << "a touch on the panel keeps it open";
}

// A closed panel has no area on the screen: a touch where its sound sprite would lie switches nothing.
TEST_F(TitleLayerTest, TheClosedPanelsSoundSpriteCannotBeTouched) {
    Kobal_Sqlite::getInstance()->isSoundOpen = true;
    openScreen();
    // Two places are tried: the sprite's position inside the panel taken as if it were a world
    // point, and the same position converted through the panel. At scale 0 the conversion draws
    // every point of the panel together into one.
    const Vec2 soundSpriteInPanel = panelNode("sprite_sound_on")->getPosition();
    for (Vec2 where : {soundSpriteInPanel, convertToWorld(title()->panelOption, soundSpriteInPanel)}) {
        run.tap(where);
        EXPECT_TRUE(Kobal_Sqlite::getInstance()->isSoundOpen) << "at " << where.x << ", " << where.y;
    }
}

TEST_F(TitleLayerTest, ShareAndContactCallTheHostAndBuyOpensTheStoreOnTheScreen) {
    openScreen();
    openPanel();
    tapNode(panelNode("button_share_en"));
    ASSERT_EQ(host->count("showShare"), 1);
    EXPECT_EQ(host->callsOf("showShare")[0].args.size(), 1u);

    // In the main menu the contact button takes the place of the main-menu button, and only in the
    // current language, so three of the four buttons are hidden.
    title()->setIsInMainMenu(true);
    EXPECT_FALSE(panelNode("button_mainmenu_en")->isVisible());
    EXPECT_FALSE(panelNode("button_mainmenu_ch")->isVisible());
    EXPECT_TRUE(panelNode("button_contact_en")->isVisible());
    EXPECT_FALSE(panelNode("button_contact_ch")->isVisible());
    tapNode(panelNode("button_contact_en"));
    EXPECT_EQ(host->count("shareByEmail"), 1);

    run.tap(Vec2(100, 400)); // close the panel
    advance(0.3);
    tapNode(find(titleRoot(), "button_buycoins"));
    const std::vector<Node*> stores = popups("IAPLayer");
    ASSERT_EQ(stores.size(), 1u) << "on the screen, over its title bar";
    EXPECT_EQ(stores[0]->getLocalZOrder(), TitleLayer::STORE_Z_ORDER);
    EXPECT_EQ(host->count("showIAp"), 0) << "opening the store buys nothing";
}

// Inside a machine the panel's main-menu button leaves for a new lobby, alone in a new scene.
TEST_F(TitleLayerTest, MainMenuReplacesTheMachineWithANewLobby) {
    openScreen();
    openPanel();
    tapNode(panelNode("button_mainmenu_en"));
    EXPECT_EQ(effectCount("sound/button.mp3"), 2) << "the options button and the main-menu button";
    step();
    Scene* now = Director::getInstance()->getRunningScene();
    ASSERT_NE(now, scene);
    ASSERT_EQ(now->getChildren().size(), 1u);
    EXPECT_STREQ(now->getChildren()[0]->getTypeName(), "StartMenuLayer");
    EXPECT_EQ(now->getChildren()[0]->getTag(), BaseLayer::TAG);
    screen = nullptr; // gone with the old scene
}

// With Chinese the "_ch" captions and buttons show and take touches, their "_en" twins neither.
TEST_F(TitleLayerTest, CaptionsAndButtonsFollowTheLanguage) {
    // Each pass builds its own screen in one language and removes it at the end, so the next pass
    // looks up its nodes in a new screen and not in the old one.
    for (LOCALIZATION_KIND language : {LOCALIZATION_CH, LOCALIZATION_EN}) {
        openScreen(language);
        const bool chinese = language == LOCALIZATION_CH;
        for (const char* name : {"button_sound", "button_share", "button_mainmenu"}) {
            auto* ch = dynamic_cast<ui::Button*>(panelNode((std::string(name) + "_ch").c_str()));
            auto* en = dynamic_cast<ui::Button*>(panelNode((std::string(name) + "_en").c_str()));
            ASSERT_NE(ch, nullptr);
            ASSERT_NE(en, nullptr);
            EXPECT_EQ(ch->isVisible(), chinese) << name;
            EXPECT_EQ(ch->isEnabled(), chinese) << name;
            EXPECT_EQ(en->isVisible(), !chinese) << name;
            EXPECT_EQ(en->isEnabled(), !chinese) << name;
        }
        // Contact stays hidden in both languages because setIsInMainMenu(true) was never called on
        // this screen.
        EXPECT_FALSE(panelNode("button_contact_ch")->isVisible());
        EXPECT_FALSE(panelNode("button_contact_en")->isVisible());
        EXPECT_EQ(find(titleRoot(), "text_buy_ch")->isVisible(), chinese);
        EXPECT_EQ(find(titleRoot(), "text_buy_en")->isVisible(), !chinese);
        screen->removeFromParent();
    }
}

// Every 40 s one chance in three: a typical win of a drawn machine, by an invented player.
TEST_F(TitleLayerTest, TheMessageGeneratorInventsAnAnnouncementEvery40SecondsOneTimeInThree) {
    openScreen();
    TextBanner* banner = title()->messageBanner;
    // Scripted results are handed out in order in place of random draws, so this 1 answers the
    // first question the generator asks: whether to post at all.
    RandomCreator::pushScriptedResults({1});
    // The extra 0.05 s carries the clock safely past the first firing. The next 40 s then end at
    // 80.05 s, just past the second.
    advance(40.05);
    EXPECT_TRUE(banner->bannerEvents.empty()) << "a draw of 1 posts nothing";
    // An empty banner alone could also mean that the timer never fired. The used-up draw shows
    // that it did fire and chose to post nothing.
    EXPECT_EQ(RandomCreator::scriptedResultsLeft(), 0u);

    // 0: post; machine 1 (lucky wheel); name from the list (0) at 2 ("Dick").
    RandomCreator::pushScriptedResults({0, 1, 0, 2});
    advance(40.0);
    ASSERT_EQ(texts(banner).size(), 1u);
    EXPECT_EQ(texts(banner)[0], "Dick win 10000 in LuckySpin, congratulations to Dick !");
}

TEST_F(TitleLayerTest, InventedWinsOfEachMachine) {
    openScreen();
    TextBanner* banner = title()->messageBanner;
    // DailyBonus and 777 draw their amount first, so they need three draws; LuckySpin and 3Cats
    // pay a fixed amount and need two. In DailyBonus a draw of 0 gives 5000 and 9 gives 9999, and
    // in 777 a draw of 0 gives 500000 and 4 gives 100000.
    struct {
        KIND_GAME kind;
        std::vector<int> draws; // amount draw (if any), then the name draws
        const char* text;
    } const cases[] = {
        {GAME_HAPPYSLOT, {0, 0, 0}, "Derrick win 5000 in DailyBonus, congratulations to Derrick !"},
        {GAME_HAPPYSLOT, {9, 0, 0}, "Derrick win 9999 in DailyBonus, congratulations to Derrick !"},
        {GAME_LUCKYSPIN, {0, 0}, "Derrick win 10000 in LuckySpin, congratulations to Derrick !"},
        {GAME_CAT, {0, 0}, "Derrick win 888000 in 3Cats, congratulations to Derrick !"},
        {GAME_LINE, {0, 0, 0}, "Derrick win 500000 in 777, congratulations to Derrick !"},
        {GAME_LINE, {4, 0, 0}, "Derrick win 100000 in 777, congratulations to Derrick !"},
    };
    for (const auto& c : cases) {
        // The previous case's message would otherwise still be queued, and the checks below expect
        // one message at index 0.
        banner->bannerEvents.clear();
        RandomCreator::pushScriptedResults(c.draws);
        title()->insertMessageEventToTextBanner(gift_game_list[c.kind]);
        ASSERT_EQ(texts(banner).size(), 1u);
        EXPECT_EQ(texts(banner)[0], c.text);
        // A draw left over would be taken by the next case as its first one and shift all its
        // results, so each case must use up exactly what it pushed.
        EXPECT_EQ(RandomCreator::scriptedResultsLeft(), 0u);
    }
}

TEST_F(TitleLayerTest, FreeSpinReportsNeedBothNumbers) {
    openScreen();
    TextBanner* banner = title()->spinBanner;
    // The first number is the coins and the second the free spins. Either one being 0 is enough to
    // drop the report.
    title()->insertSpinEventToTextBanner(0, 5);
    title()->insertSpinEventToTextBanner(5000, 0);
    EXPECT_TRUE(banner->bannerEvents.empty());
    title()->insertSpinEventToTextBanner(5000, 5);
    ASSERT_EQ(texts(banner).size(), 1u);
    EXPECT_EQ(texts(banner)[0], "Congratulations!You win 5000 coins in 5 free spins!");
    EXPECT_TRUE(title()->messageBanner->bannerEvents.empty());
}

} // namespace
