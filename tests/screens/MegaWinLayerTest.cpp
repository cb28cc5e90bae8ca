// The big-win pop-up on the virtual clock: its headline and sound by form, the count-up that ends exactly
// on the amount, the share caption by language, and the share through a screen capture, including one
// that finishes after the pop-up has gone.
#include "MegaWinLayer.h"
#include "EngineTest.h"
#include "LocalizationReader.h"
#include "RecordingHost.h"
#include "audio/AudioPlayer.h"
#include "audio/RecordingAudioBackend.h"
#include "io/FileUtils.h"
#include "layout/CSBLoader.h"
#include "platform/Host.h"
#include "render/Sprite.h"
#include "text/Label.h"
#include "ui/Button.h"

#include <string>
#include <vector>

namespace {

using namespace ke;

class MegaWinLayerTest : public kt::EngineTest {
protected:
    void SetUp() override {
        kt::EngineTest::SetUp();
        FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
        auto backend = std::make_unique<RecordingAudioBackend>();
        audio = backend.get();
        AudioPlayer::setBackend(std::move(backend));
        host = RecordingHost::install();
        LocalizationReader::getInstance()->language = LOCALIZATION_EN;
    }
    void TearDown() override {
        LocalizationReader::getInstance()->language = LOCALIZATION_EN;
        kt::EngineTest::TearDown();
        Host::setEnvironment(nullptr);
        AudioPlayer::setBackend(nullptr);
    }

    MegaWinLayer* open(int amount, bool mega) {
        MegaWinLayer* layer = MegaWinLayer::create(amount, mega);
        if (layer) {
            scene->addChild(layer, 3);
        }
        return layer;
    }
    static Node* layoutNode(MegaWinLayer* layer, const char* name) {
        for (Node* child : layer->getChildren()) {
            if (Node* found = child->getChildByName(name)) {
                return found;
            }
        }
        return nullptr;
    }
    // Presses the share button and lets go: the release is handled at once, no frame runs after it.
    void pressShare(MegaWinLayer* layer) {
        ui::Button* button = layer->shareButton;
        Vec2 centre = button->convertToWorldSpace(
            Vec2(button->getContentSize().width / 2.f, button->getContentSize().height / 2.f));
        run.touchDown(centre);
        step();
        run.touchUp(centre);
    }
    // Host share calls, each as its image path ("<none>" for no image).
    std::vector<std::string> shares() const {
        std::vector<std::string> out;
        for (const RecordingHost::Call& call : host->callsOf("showShare")) {
            const HostArg& arg = call.args.at(0);
            out.push_back(arg.isNull() ? "<none>" : arg.stringValue());
        }
        return out;
    }

    RecordingAudioBackend* audio = nullptr;
    RecordingHost* host = nullptr;
};

TEST_F(MegaWinLayerTest, TheLayoutHasEveryNodeThePopUpLooksUp) {
    Node* root = CSBLoader::createNodeFromFile(MegaWinLayer::LAYOUT_FILE);
    ASSERT_NE(root, nullptr) << log.dump();
    struct Want {
        const char* name;
        const char* type;
    };
    const Want wants[] = {{"title", "Sprite"},         {"bg_light", "Sprite"},
                          {"label_position", "Node"},  {"button_share", "Button"},
                          {"text_share_ch", "Sprite"}, {"text_share_en", "Sprite"}};
    for (const Want& want : wants) {
        Node* node = root->getChildByName(want.name);
        ASSERT_NE(node, nullptr) << want.name;
        EXPECT_STREQ(node->getTypeName(), want.type) << want.name;
    }
    // The pictures the code swaps in are there too.
    for (const char* stem : {MegaWinLayer::BIG_WIN_TITLE_STEM, MegaWinLayer::MEGA_WIN_TITLE_STEM}) {
        for (const char* ending : {"_chi.png", "_eng.png"}) {
            Sprite* word = Sprite::create(std::string(stem) + ending);
            EXPECT_NE(word->getTexture(), nullptr) << stem << ending;
        }
    }
    EXPECT_EQ(log.count("CSBLoader:"), 0) << log.dump();
    EXPECT_EQ(log.count("image"), 0) << log.dump();
}

TEST_F(MegaWinLayerTest, ABigWinShowsItsWordPlaysItsSoundAndCountsExactlyToTheAmount) {
    MegaWinLayer* layer = open(700, false);
    ASSERT_NE(layer, nullptr);
    auto* title = dynamic_cast<Sprite*>(layoutNode(layer, "title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getImagePath(), "image/pop/bigwin_word_eng.png");
    EXPECT_EQ(title->getScale(), 0.f) << "the headline pops in";
    EXPECT_EQ(audio->count("playEffect", "sound/sfx_bigwin.mp3"), 1);
    EXPECT_EQ(audio->count("playEffect", "sound/sfx_megawin.mp3"), 0);
    EXPECT_EQ(layer->step, 233);
    ASSERT_NE(layer->countLabel, nullptr);
    EXPECT_EQ(layer->countLabel->getString(), "0");
    EXPECT_EQ(layer->countLabel->getBMFontFilePath(), "fonts/bmfont_3.fnt");
    EXPECT_EQ(layer->countLabel->getParent(), layoutNode(layer, "label_position"));
    EXPECT_EQ(layer->countLabel->getParent()->getScale(), 2.0f);

    int previous = 0;
    int doneFrame = -1;
    for (int frame = 1; frame <= 270 && doneFrame < 0; ++frame) {
        step();
        ASSERT_GE(layer->shownAmount, previous);
        ASSERT_LE(layer->shownAmount, 700) << "frame " << frame;
        ASSERT_EQ(layer->countLabel->getString(), std::to_string(layer->shownAmount));
        if (layer->shownAmount == 700) {
            doneFrame = frame;
            // One frame's 233 / 60 coins would have passed 700: the last frame lands on it instead.
            EXPECT_LT(previous, 700);
            EXPECT_GT(previous + 233.f / 60.f, 700.f);
        }
        previous = layer->shownAmount;
    }
    // 233 coins a second, each frame dropping its fraction: a little over 3 s.
    EXPECT_GT(doneFrame, 180);
    EXPECT_LE(doneFrame, 240);
    EXPECT_EQ(title->getScale(), 1.f);
    EXPECT_EQ(layer->countLabel->getNumberOfRunningActions(), 1u) << "only the slow pulse is left";
    step(60);
    EXPECT_EQ(layer->countLabel->getString(), "700");
}

TEST_F(MegaWinLayerTest, AMegaWinKeepsTheLayoutsHeadlineAndPlaysTheMegaSound) {
    MegaWinLayer* layer = open(100000, true);
    ASSERT_NE(layer, nullptr);
    auto* title = dynamic_cast<Sprite*>(layoutNode(layer, "title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getImagePath(), "image/pop/megawin_word_eng.png");
    EXPECT_EQ(audio->count("playEffect", "sound/sfx_megawin.mp3"), 1);
    EXPECT_EQ(audio->count("playEffect", "sound/sfx_bigwin.mp3"), 0);
    advance(4.0);
    EXPECT_EQ(layer->countLabel->getString(), "100000");
}

TEST_F(MegaWinLayerTest, EveryAmountEndsExactlyOnItselfWithinThePopUpsLife) {
    // Below 180 coins a third of the amount is under one coin a frame: the count still moves.
    for (int amount : {101, 150, 179, 180, 239, 5000, 888000, 2000000, 2147483647}) {
        SCOPED_TRACE(amount);
        MegaWinLayer* layer = open(amount, amount >= 5000);
        ASSERT_NE(layer, nullptr);
        int frames = 0;
        while (layer->shownAmount < amount && frames < 270) {
            step();
            ++frames;
            ASSERT_LE(layer->shownAmount, amount);
        }
        EXPECT_LE(frames, 270) << "reached within 4.5 s";
        EXPECT_EQ(layer->countLabel->getString(), std::to_string(amount));
        layer->removeFromParent();
        step();
    }
}

// The headline's ribbon and the share caption are written in the player's language, in both forms.
TEST_F(MegaWinLayerTest, TheHeadlineAndTheShareCaptionFollowTheLanguage) {
    struct Case {
        LOCALIZATION_KIND language;
        bool mega;
        const char* headline;
    };
    const Case cases[] = {
        {LOCALIZATION_EN, false, "image/pop/bigwin_word_eng.png"},
        {LOCALIZATION_CH, false, "image/pop/bigwin_word_chi.png"},
        {LOCALIZATION_EN, true, "image/pop/megawin_word_eng.png"},
        {LOCALIZATION_CH, true, "image/pop/megawin_word_chi.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        const LOCALIZATION_KIND language = c.language;
        LocalizationReader::getInstance()->language = language;
        MegaWinLayer* layer = open(c.mega ? 100000 : 700, c.mega);
        ASSERT_NE(layer, nullptr);
        auto* title = dynamic_cast<Sprite*>(layoutNode(layer, "title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getImagePath(), c.headline);
        EXPECT_EQ(layer->shareCaptionEn->isVisible(), language == LOCALIZATION_EN);
        EXPECT_EQ(layer->shareCaptionCh->isVisible(), language == LOCALIZATION_CH);
        EXPECT_TRUE(layer->shareButton->isVisible());
        layer->removeFromParent();
    }
}

TEST_F(MegaWinLayerTest, ShareWorksOnceAndOnlyOnARelease) {
    MegaWinLayer* layer = open(700, false);
    ASSERT_NE(layer, nullptr);
    step();
    // Presses that are not a release inside the button do nothing.
    for (int type : {0, 1, 3}) {
        layer->buttonCallBackShare(layer->shareButton, type);
    }
    step();
    EXPECT_TRUE(layer->shareButton->isVisible());
    EXPECT_EQ(audio->count("playEffect", "sound/button.mp3"), 0);

    pressShare(layer);
    EXPECT_FALSE(layer->shareButton->isVisible());
    EXPECT_FALSE(layer->shareCaptionEn->isVisible())
        << "the caption goes with its button, before the capture";
    EXPECT_EQ(audio->count("playEffect", "sound/button.mp3"), 1);
    // Headless without a renderer the capture fails: the host shares without an image.
    step(2);
    EXPECT_EQ(shares(), std::vector<std::string>{"<none>"});
    EXPECT_FALSE(layer->shareCaptionEn->isVisible());
    EXPECT_FALSE(layer->shareCaptionCh->isVisible());

    // The button stays hidden: a second tap there reaches nothing.
    Vec2 where = layer->shareButton->convertToWorldSpace(Vec2(10.f, 10.f));
    run.tap(where);
    step(2);
    EXPECT_EQ(shares().size(), 1u);
    EXPECT_EQ(audio->count("playEffect", "sound/button.mp3"), 1);
    advance(3.0);
    EXPECT_FALSE(layer->shareButton->isVisible());
    EXPECT_FALSE(layer->shareCaptionEn->isVisible());
}

TEST_F(MegaWinLayerTest, ACaptureFinishingAfterThePopUpHasGoneStillSharesAndLeavesThePopUpAlone) {
    // Kept alive by the test, so what the capture would do to it can be seen.
    RefPtr<MegaWinLayer> kept = open(5000, false);
    step(30);
    pressShare(kept.get());
    kept->shareCaptionEn->setVisible(true); // a probe: the capture's hiding of the controls would show on it
    const int shownWhenRemoved = kept->shownAmount;
    kept->removeFromParent(); // the screen's 4.5 s ran out in the same frame
    step(3);
    EXPECT_EQ(shares(), std::vector<std::string>{"<none>"});
    EXPECT_TRUE(kept->shareCaptionEn->isVisible()) << "the removed pop-up was not touched";
    EXPECT_EQ(kept->shownAmount, shownWhenRemoved) << "the count stops with the pop-up";

    // And once the pop-up is really gone.
    MegaWinLayer* freed = open(5000, true);
    step(2);
    pressShare(freed);
    freed->removeFromParent();
    step(3);
    EXPECT_EQ(shares().size(), 2u);
}

} // namespace
