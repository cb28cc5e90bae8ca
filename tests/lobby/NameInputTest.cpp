// The first-run guide and name input as a new player meets it: three guide texts moved on by the arrow,
// the name field typed into from the keyboard, the letters-only rule with its pulsing warning, the last
// guide text, and the lobby going on with the name in the saved record.
#include "Kobal_Sqlite.h"
#include "LobbyFixture.h"
#include "NameInputLayer.h"
#include "StartMenuLayer.h"
#include "TempDir.h"
#include "input/TextInput.h"
#include "io/FileUtils.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/TextField.h"

#include <filesystem>
#include <string>

namespace {

using namespace ke;

class NameInputTest : public kt::LobbyTest {
protected:
    void SetUp() override {
        kt::LobbyTest::SetUp();
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->setName(StartMenuLayer::DEFAULT_NAME);
        record->saveUserData();
    }
    NameInputLayer* open(LOCALIZATION_KIND language = LOCALIZATION_EN) {
        openLobby(language);
        return nameInput();
    }
    std::string guide() const { return nameInput()->labelGuide->getString(); }
    const char* text(const char* key) const {
        return LocalizationReader::getInstance()->readerFromLocalizationXML(key, LOCALIZATION_EN);
    }
    void tapArrow() { run.tap(centreOf(nameInput()->spriteNext)); }
    void tapOk() { run.tap(centreOf(nameInput()->nodeInput->getChildByName("button_ok"))); }
    // Types into the field as the keyboard does, after clearing it with backspaces.
    void typeName(const std::string& name) {
        TextInput& keys = TextInput::getInstance();
        while (!nameInput()->inputName->getString().empty()) {
            ASSERT_TRUE(keys.deleteBackward());
        }
        if (!name.empty()) {
            ASSERT_TRUE(keys.insertText(name));
        }
        step();
    }
    // From the first guide text to the name field.
    void toTheField() {
        for (int i = 0; i < 3; ++i) {
            tapArrow();
        }
        ASSERT_EQ(nameInput()->guideStep, NameInputLayer::STEP_INPUT);
    }
};

TEST_F(NameInputTest, TheArrowLeadsThroughThreeGuideTextsToTheNameField) {
    NameInputLayer* input = open();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(guide(), text("guide_0"));
    EXPECT_FALSE(input->nodeInput->isVisible());
    EXPECT_EQ(input->labelGuide->getAnchorPoint(), Vec2(0.f, 1.f));
    EXPECT_TRUE(input->labelGuide->isOutlineEnabled());
    EXPECT_TRUE(input->labelGuide->isShadowEnabled());

    run.tap(Vec2(320, 100)); // anywhere else: nothing moves on
    EXPECT_EQ(input->guideStep, 0);
    EXPECT_TRUE(log.contains("onTouchEnded"));

    tapArrow();
    EXPECT_EQ(guide(), text("guide_1"));
    tapArrow();
    EXPECT_EQ(guide(), text("guide_2"));
    EXPECT_EQ(effectCount("sound/button.mp3"), 2);
    tapArrow();
    EXPECT_FALSE(input->textBg->isVisible());
    EXPECT_TRUE(input->nodeInput->isVisible());
    EXPECT_TRUE(input->inputName->getAttachWithIME()) << "the keyboard is ready for the name";

    // The arrow is hidden with its bubble: taps where it was do nothing until a name is accepted.
    const Vec2 where = centreOf(input->spriteNext);
    run.tap(where);
    run.tap(where);
    EXPECT_EQ(input->guideStep, NameInputLayer::STEP_INPUT);
}

TEST_F(NameInputTest, NamesOfLettersOnlyAreAcceptedAndEverythingElseRefused) {
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {
        {"", false},
        {" ", false},
        {"Ann Lee", false},
        {" Ann", false},
        {"Ann_Lee", false},
        {"Ann2", false},
        {"007", false},
        {"Ann!", false},
        {"张三", false},
        {"Zoë", false},
        {"Ann\n", false},
        {"A", true},
        {"z", true},
        {"Alice", true},
        {"McKAY", true},
        {std::string(16, 'q'), true},
        {std::string(17, 'q'), false},
        {std::string(300, 'q'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameInputLayer::isNameAccepted(c.name), c.accepted) << "'" << c.name << "'";
    }
}

// Through the field and the OK button, as typed: refused names change nothing, accepted ones are stored
// exactly and move the guide on. The field takes no letter past the 16th.
TEST_F(NameInputTest, RefusedNamesLeaveTheRecordAndAcceptedOnesAreStoredExactly) {
    const struct {
        std::string typed;
        std::string held; // what the field holds
        bool accepted;
    } cases[] = {{"", "", false},
                 {"Ann Lee", "Ann Lee", false},
                 {"Ann_Lee", "Ann_Lee", false},
                 {"R2D2", "R2D2", false},
                 {"张伟", "张伟", false},
                 {"A", "A", true},
                 {"Bob", "Bob", true},
                 {std::string(16, 'x'), std::string(16, 'x'), true},
                 {std::string(300, 'x'), std::string(16, 'x'), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.typed + "'");
        Kobal_Sqlite::getInstance()->setName(StartMenuLayer::DEFAULT_NAME);
        Kobal_Sqlite::getInstance()->saveUserData();
        NameInputLayer* input = open();
        toTheField();
        const int fails = effectCount("sound/tap_fail.mp3");
        typeName(c.typed);
        EXPECT_EQ(input->inputName->getString(), c.held);
        tapOk();
        if (c.accepted) {
            EXPECT_EQ(stored().name, c.held);
            EXPECT_STREQ(Kobal_Sqlite::getInstance()->name, c.held.c_str());
            EXPECT_EQ(input->guideStep, NameInputLayer::STEP_LAST);
            EXPECT_EQ(guide(), text("guide_3"));
            EXPECT_TRUE(input->textBg->isVisible());
            EXPECT_FALSE(input->nodeInput->isVisible());
            EXPECT_EQ(effectCount("sound/tap_fail.mp3"), fails);
        } else {
            EXPECT_EQ(stored().name, StartMenuLayer::DEFAULT_NAME);
            EXPECT_EQ(input->guideStep, NameInputLayer::STEP_INPUT);
            EXPECT_TRUE(input->nodeInput->isVisible());
            EXPECT_EQ(effectCount("sound/tap_fail.mp3"), fails + 1);
            EXPECT_TRUE(input->isShowingWrong);
        }
        lobby->removeFromParent();
        advance(1.0);
    }
}

// The field has the keyboard from the moment it shows, with its caret blinking, and keeps it after a
// refused name: the player mends the name and presses OK again without touching the field.
TEST_F(NameInputTest, TheFieldTakesTypingAsSoonAsItShowsAndKeepsTheKeyboardAfterARefusedName) {
    NameInputLayer* input = open();
    toTheField();
    TextInput& keys = TextInput::getInstance();
    EXPECT_EQ(keys.getFocused(), input->inputName);
    EXPECT_TRUE(input->inputName->getCaret()->isVisible());
    ASSERT_TRUE(keys.insertText("Ann2"));
    tapOk();
    EXPECT_EQ(input->guideStep, NameInputLayer::STEP_INPUT) << "refused";
    EXPECT_EQ(keys.getFocused(), input->inputName) << "the keyboard stays with the field";
    EXPECT_TRUE(input->inputName->getCaret()->isVisible());
    ASSERT_TRUE(keys.deleteBackward());
    ASSERT_TRUE(keys.insertText("a"));
    tapOk();
    EXPECT_EQ(stored().name, "Anna");
    EXPECT_FALSE(keys.hasFocus());
    EXPECT_FALSE(input->inputName->getCaret()->isVisible());
}

// The keyboard edits the field by whole characters: typing, backspace, UTF-8 text kept whole.
TEST_F(NameInputTest, TheKeyboardTypesAndDeletesWholeCharacters) {
    NameInputLayer* input = open();
    toTheField();
    TextInput& keys = TextInput::getInstance();
    ASSERT_TRUE(keys.insertText("Jo"));
    ASSERT_TRUE(keys.insertText("é"));
    EXPECT_EQ(input->inputName->getString(), "Joé");
    ASSERT_TRUE(keys.deleteBackward());
    EXPECT_EQ(input->inputName->getString(), "Jo");
    ASSERT_TRUE(keys.insertText("y"));
    EXPECT_TRUE(log.contains("INSERT_TEXT"));
    EXPECT_TRUE(log.contains("DELETE_BACKWARD"));
    tapOk();
    EXPECT_EQ(stored().name, "Joy");
    EXPECT_FALSE(keys.hasFocus()) << "the field gives the keyboard back";
}

// Pressing OK again while the warning pulses sounds each time but does not restart the pulse.
TEST_F(NameInputTest, TheWarningPulsesRedTwiceAndIsNotRestartedWhilePulsing) {
    for (LOCALIZATION_KIND language : {LOCALIZATION_EN, LOCALIZATION_CH}) {
        SCOPED_TRACE(language);
        Kobal_Sqlite::getInstance()->setName(StartMenuLayer::DEFAULT_NAME);
        NameInputLayer* input = open(language);
        toTheField();
        Node* warning = language == LOCALIZATION_CH ? input->textWarningCh : input->textWarningEn;
        Node* other = language == LOCALIZATION_CH ? input->textWarningEn : input->textWarningCh;
        EXPECT_TRUE(warning->isVisible());
        EXPECT_FALSE(other->isVisible());
        const int fails = effectCount("sound/tap_fail.mp3");
        typeName("no way");
        tapOk();
        EXPECT_EQ(warning->getColor(), Color3B::RED);
        advance(0.5); // into the second pulse
        tapOk();
        tapOk();
        EXPECT_EQ(effectCount("sound/tap_fail.mp3"), fails + 3);
        advance(0.3); // 0.8 s after the first press: a pulse restarted at 0.5 s would still run
        EXPECT_FALSE(input->isShowingWrong);
        EXPECT_EQ(warning->getColor(), Color3B::WHITE);
        EXPECT_FLOAT_EQ(warning->getScale(), 1.f);
        EXPECT_EQ(other->getColor(), Color3B::WHITE);
        lobby->removeFromParent();
    }
}

TEST_F(NameInputTest, AfterTheLastGuideTextTheLayerHandsTheLobbyBackAndIsNotShownAgain) {
    NameInputLayer* input = open();
    toTheField();
    typeName("Lena");
    tapOk();
    ASSERT_EQ(input->guideStep, NameInputLayer::STEP_LAST);
    EXPECT_FALSE(lobby->isLobbyStarted());
    tapArrow();
    EXPECT_EQ(nameInput(), nullptr);
    EXPECT_TRUE(lobby->isLobbyStarted());

    // The next start reads the saved name: straight to the lobby.
    lobby->removeFromParent();
    Kobal_Sqlite::resetForTests();
    ASSERT_TRUE(Kobal_Sqlite::getInstance()->init());
    openLobby();
    EXPECT_EQ(nameInput(), nullptr);
    EXPECT_TRUE(lobby->isLobbyStarted());
    EXPECT_STREQ(Kobal_Sqlite::getInstance()->name, "Lena");
}

// A guide whose layout has no arrow could never be finished: it is not shown (logged), and the lobby starts
// at once with the default name, its daily check done; the next start offers the guide again.
TEST_F(NameInputTest, WithoutItsArrowTheGuideIsLeftOutAndTheLobbyStarts) {
    kt::TempDir content;
    std::string layout = kt::readFile(std::string(KOBAL_RESOURCES_DIR) + "/layer/NameInputLayer.csb");
    const size_t arrow = layout.find("\"sprite_next\"");
    ASSERT_NE(arrow, std::string::npos);
    layout.replace(arrow, 13, "\"sprite_gone\"");
    std::filesystem::create_directories(content.file("layer"));
    kt::writeFile(content.file("layer/NameInputLayer.csb"), layout);
    FileUtils::getInstance()->setSearchPaths({content.path(), KOBAL_RESOURCES_DIR});
    Kobal_Sqlite::getInstance()->day = -1;

    EXPECT_EQ(open(), nullptr);
    EXPECT_TRUE(log.contains("StartMenuLayer: no name input; the lobby starts with the name")) << log.dump();
    EXPECT_TRUE(lobby->isLobbyStarted());
    EXPECT_GT(audio->count("playMusic", "sound/music_mainmenu.mp3"), 0);
    EXPECT_EQ(stored().day, today) << "the daily check ran";
    EXPECT_EQ(stored().name, StartMenuLayer::DEFAULT_NAME);
    FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
}

// Texts of the layer by language.
TEST_F(NameInputTest, TheGuideAndTheTitleFollowTheLanguage) {
    NameInputLayer* input = open(LOCALIZATION_CH);
    EXPECT_EQ(guide(),
              LocalizationReader::getInstance()->readerFromLocalizationXML("guide_0", LOCALIZATION_CH));
    EXPECT_TRUE(input->nodeInput->getChildByName("title_ch")->isVisible());
    EXPECT_FALSE(input->nodeInput->getChildByName("title_en")->isVisible());
}

} // namespace
