// The loading screen on the headless engine: the coins, the percentage, the services it starts, the
// sound it plays, and the hand-over to the next screen, all on the virtual clock.
#include "LoadingLayer.h"
#include "EngineTest.h"
#include "GameApplication.h"
#include "Kobal_Sqlite.h"
#include "LocalizationReader.h"
#include "RecordingHost.h"
#include "audio/AudioPlayer.h"
#include "audio/RecordingAudioBackend.h"
#include "io/FileUtils.h"
#include "io/UserDefault.h"
#include "platform/GLView.h"
#include "platform/Host.h"
#include "render/Sprite.h"
#include "render/TextureCache.h"
#include "scene/Director.h"
#include "ui/Text.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace ke;

class LoadingLayerTest : public kt::EngineTest {
protected:
    RecordingAudioBackend* audio = nullptr;
    RecordingHost* host = nullptr;
    GameApplication app;
    LoadingLayer* loading = nullptr;
    Node* nextScreen = nullptr;

    void SetUp() override {
        kt::EngineTest::SetUp();
        Director::getInstance()->reset(); // the game runs its own first scene
        FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
        auto backend = std::make_unique<RecordingAudioBackend>();
        // Taken before the move, which empties the unique_ptr. AudioPlayer holds the backend from
        // then on, so the pointer is good until TearDown sets another.
        audio = backend.get();
        AudioPlayer::setBackend(std::move(backend));
        host = RecordingHost::install();
        // The factory is consulted at the switch and not at launch: tests below replace it after
        // SetUp and the replacement counts. It captures `this`, so it must be cleared before the
        // fixture dies.
        LoadingLayer::setNextScreenFactory([this] {
            nextScreen = Node::create();
            nextScreen->setName("next screen");
            return nextScreen;
        });
        launch();
    }

    // Launches the game from the start; the host answers the language question with `chinese`.
    void launch(bool chinese = false) {
        // Both resets make a launch repeatable inside one test; the language test launches twice
        // more on top of the launch in SetUp.
        Director::getInstance()->reset();
        Kobal_Sqlite::resetForTests();
        // Must be set before the launch, because the language question is asked while the first
        // scene is being built.
        host->systemChinese = chinese;
        // A failed ASSERT leaves only this helper, not its caller, so a test that calls launch()
        // itself has to look at HasFatalFailure() afterwards.
        ASSERT_TRUE(run.launch(app));
        Scene* first = Director::getInstance()->getRunningScene();
        ASSERT_NE(first, nullptr);
        // The layer is expected as the scene's first child. An empty scene or a child of another
        // type both end as null here and fail the assert below, instead of an index past the end.
        loading =
            dynamic_cast<LoadingLayer*>(first->getChildren().empty() ? nullptr : first->getChildren()[0]);
        ASSERT_NE(loading, nullptr);
    }

    void TearDown() override {
        FileUtils::getInstance()->setArriving({});
        LoadingLayer::setNextScreenFactory(nullptr);
        Director::getInstance()->reset();
        Host::setEnvironment(nullptr);
        AudioPlayer::setBackend(nullptr);
        kt::EngineTest::TearDown();
    }

    // Looks for the label inside the layer's first child, the layout. A missing label yields a
    // text that equals no percentage, so the comparison fails with a readable message rather than
    // on a null pointer.
    std::string percentText() const {
        auto* layout = loading->getChildren().empty() ? nullptr : loading->getChildren()[0];
        auto* label = layout ? dynamic_cast<ui::Text*>(layout->getChildByName("label_percent")) : nullptr;
        return label ? label->getString() : "<no label>";
    }
    // Knows only the marker node of SetUp's factory. Tests that replace the factory compare the
    // running scenes instead.
    bool stillLoading() const {
        return Director::getInstance()->getRunningScene()->getChildByName("next screen") == nullptr;
    }
};

TEST_F(LoadingLayerTest, PercentClimbsInIntegerStepsAndTheNextScreenComesOnlyAfterTheLastLanding) {
    std::vector<std::string> seen;
    int lastArrived = 0;
    int framesAfterLast = -1;
    // 600 frames are ten seconds at 60 frames a second; the bound turns a screen that never comes
    // into a failure instead of an endless loop.
    for (int frame = 0; frame < 60 * 10 && stillLoading(); ++frame) {
        size_t waitingBefore = loading->getWaitingCoinCount();
        step();
        // Asked again after the step, since the switch may have happened in it and `loading` must
        // not be touched after that.
        if (stillLoading()) {
            if (loading->getArrivedCoins() != lastArrived) {
                // At most one landing per frame ties entry k - 1 of `seen` to exactly k coins; two
                // landings in one frame would skip a text and shift the rest.
                ASSERT_EQ(loading->getArrivedCoins(), lastArrived + 1)
                    << "one landing per frame at most here";
                lastArrived = loading->getArrivedCoins();
                seen.push_back(percentText());
            }
            // The queue went from one to none in this frame, so the last coin has only just taken
            // off. The arrived count must still be below the total, or the count would be
            // following dispatches.
            if (waitingBefore == 1 && loading->getWaitingCoinCount() == 0) {
                EXPECT_LT(loading->getArrivedCoins(), LoadingLayer::COIN_COUNT)
                    << "the last dispatch is no landing";
            }
            // Starting from -1, the frame of the last landing counts as 0. At 60 frames a second
            // 0.06 s is 3.6 frames, hence the limit of 4 below.
            if (lastArrived == LoadingLayer::COIN_COUNT) {
                ++framesAfterLast;
            }
        }
    }
    ASSERT_FALSE(stillLoading()) << "the next screen never came";
    ASSERT_EQ(seen.size(), 70u);
    for (int k = 1; k <= 70; ++k) {
        // Integer division cuts the fraction off: 3 coins give 300 / 70 = 4, 35 give exactly 50,
        // and 69 give 6900 / 70 = 98, so 99% is never shown.
        EXPECT_EQ(seen[static_cast<size_t>(k - 1)], std::to_string(k * 100 / 70) + "%")
            << "after " << k << " coins";
    }
    EXPECT_EQ(seen[0], "1%");
    EXPECT_EQ(seen[1], "2%");
    EXPECT_EQ(seen[2], "4%");
    EXPECT_EQ(seen[34], "50%");
    EXPECT_EQ(seen[68], "98%");
    EXPECT_EQ(seen[69], "100%");
    // The switch comes with the first dispatch tick after the 70th landing: within 0.06 s.
    EXPECT_LE(framesAfterLast, 4);
}

TEST_F(LoadingLayerTest, StartsTheServicesPlaysTheCoinSoundSeventyTimesAndMarksTheLineSlotSeen) {
    // Built while launching: the record, the language, the sounds, the preference.
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("key_777"));
    EXPECT_EQ(host->count("isSystemCh"), 1);
    EXPECT_EQ(host->count("initGame"), 1);
    EXPECT_EQ(audio->count("preloadEffect"), 32);
    EXPECT_EQ(audio->count("preloadMusic"), 6);
    auto messages = log.messages();
    // Position of the first exact match in the log, so that comparing two positions compares the
    // order of the messages.
    auto at = [&](const std::string& m) {
        return std::find(messages.begin(), messages.end(), m) - messages.begin();
    };
    EXPECT_LT(at("load"), at("open database success"));
    EXPECT_EQ(audio->currentMusic(), "sound/loadingmusic.mp3");

    advance(10.0);
    EXPECT_FALSE(stillLoading());
    EXPECT_EQ(audio->count("playEffect", "sound/loading_coin.mp3"), 70);
    for (const auto& call : audio->calls()) {
        // An effect that loops plays on until it is stopped by its id; the seventy coin sounds
        // have to end by themselves.
        if (call.op == "playEffect") {
            EXPECT_FALSE(call.loop);
        }
    }
}

// The web page downloads the rest of the content while the loading screen runs: the loading screen hands
// over only once it has come, however long that takes, and nothing on its way is called missing.
// The atlas page (content path) a picture is on, read from the built index: its entry's "page", and that
// page's "file".
std::string pageOf(const std::string& picture) {
    std::string index = FileUtils::getInstance()->getStringFromFile("atlas/atlas.json");
    size_t entry = index.find("\"" + picture + "\"");
    size_t field = entry == std::string::npos ? entry : index.find("\"page\":", entry);
    if (field == std::string::npos) {
        return "";
    }
    int page = std::atoi(index.c_str() + field + 7);
    size_t file = 0;
    for (int k = 0; k <= page && file != std::string::npos; ++k) {
        file = index.find("\"file\": \"", file + 1);
    }
    if (file == std::string::npos) {
        return "";
    }
    size_t from = file + 9;
    return index.substr(from, index.find('"', from) - from);
}

TEST_F(LoadingLayerTest, TheHandOverWaitsForContentStillOnItsWay) {
    const std::string lobbyPage = pageOf("image/lobby/bottom_bar.png");
    ASSERT_FALSE(lobbyPage.empty());
    FileUtils::getInstance()->setArriving(
        {lobbyPage, "layer/StartMenuLayer.csb", "sound/music_mainmenu.mp3", "sound/button.mp3"});
    audio->clear();
    TextureCache::getInstance()->removeAllTextures(); // nothing decoded or decoding from the first launch
    std::vector<bool> waits; // what the program hears of the hand-over's wait for the rest
    FileUtils::getInstance()->setArrivalWaitObserver([&waits](bool waiting) { waits.push_back(waiting); });
    launch(); // the sounds are preloaded while it is built
    EXPECT_EQ(audio->count("preloadEffect"), 31);
    advance(0.5);
    EXPECT_TRUE(waits.empty()) << "nothing waits while the coins fly";
    advance(19.5);
    EXPECT_EQ(loading->getArrivedCoins(), LoadingLayer::COIN_COUNT);
    EXPECT_TRUE(stillLoading()) << "the lobby came before its files";
    EXPECT_EQ(waits, std::vector<bool>{true}) << "the hand-over says it waits for the rest";
    EXPECT_FALSE(log.contains("error")) << log.dump();
    EXPECT_FALSE(log.contains("not found")) << log.dump();

    FileUtils::getInstance()->arrived();
    EXPECT_EQ(waits, (std::vector<bool>{true, false})) << "the wait ends the moment the rest is in";
    EXPECT_FALSE(TextureCache::getInstance()->isLoaded({"image/lobby/"}))
        << "the lobby's page starts decoding as soon as it has come";
    EXPECT_EQ(audio->count("preloadEffect", "sound/button.mp3"), 1);
    EXPECT_EQ(audio->count("preloadMusic", "sound/music_mainmenu.mp3"), 1);
    advance(0.1);
    EXPECT_FALSE(stillLoading());
    EXPECT_EQ(waits, (std::vector<bool>{true, false}));
    FileUtils::getInstance()->setArrivalWaitObserver(nullptr);
}

// Every node of the loading screen in one language: named "..._ch" / "..._en", or a sprite showing an image
// "..._chi.png" / "..._eng.png"; with whether the player sees it (it and all its parents visible).
struct LanguageNode {
    // Node name and image path together, used only to tell in a failure message which node was
    // wrong.
    std::string name;
    bool chinese;
    bool seen;
};

// Walks the tree parent first and hands the visibility found so far down to the children, so a
// visible caption under a hidden panel counts as unseen.
void collectLanguageNodes(const Node* node, bool parentsVisible, std::vector<LanguageNode>& out) {
    const bool seen = parentsVisible && node->isVisible();
    auto endsWith = [](const std::string& s, const std::string& tail) {
        // The length test has to come first: for a string shorter than the tail the subtraction
        // would wrap to a huge position and compare() would throw.
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    const std::string& name = node->getName();
    const auto* sprite = dynamic_cast<const Sprite*>(node);
    const std::string image = sprite ? sprite->getImagePath() : "";
    if (endsWith(name, "_ch") || endsWith(image, "_chi.png")) {
        out.push_back({name + " " + image, true, seen});
    } else if (endsWith(name, "_en") || endsWith(image, "_eng.png")) {
        out.push_back({name + " " + image, false, seen});
    }
    // Children are visited even when the node itself carries no language mark, as containers
    // usually carry none.
    for (const Node* child : node->getChildren()) {
        collectLanguageNodes(child, seen, out);
    }
}

TEST_F(LoadingLayerTest, ShowsOnlyTheCaptionsAndPicturesOfTheHostsLanguage) {
    for (bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        launch(chinese);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(LocalizationReader::getInstance()->language, chinese ? LOCALIZATION_CH : LOCALIZATION_EN);
        std::vector<LanguageNode> nodes;
        collectLanguageNodes(loading, true, nodes);
        // Counted because the loop below would also pass on an empty list, for instance if the
        // naming of the nodes changed.
        int shown = 0, hidden = 0;
        for (const LanguageNode& n : nodes) {
            EXPECT_EQ(n.seen, n.chinese == chinese) << n.name;
            (n.seen ? shown : hidden) += 1;
        }
        // The layout has a logo and a caption in each language.
        EXPECT_GE(shown, 2);
        EXPECT_GE(hidden, 2);
        // Still so once the coins fly.
        advance(1.0);
        // The entries are snapshots of visibility, so the tree has to be walked again after time
        // has passed.
        nodes.clear();
        collectLanguageNodes(loading, true, nodes);
        for (const LanguageNode& n : nodes) {
            EXPECT_EQ(n.seen, n.chinese == chinese) << n.name << " after a second";
        }
    }
}

TEST_F(LoadingLayerTest, TheBackgroundFreezesCoinsAndPercentageAndTheForegroundResumesThem) {
    advance(1.5);
    int arrived = loading->getArrivedCoins();
    std::string percent = percentText();
    size_t waiting = loading->getWaitingCoinCount();
    // The moment must lie in the middle of the show: with no coin landed or none waiting, one of
    // the frozen values could not have moved anyway.
    ASSERT_GT(arrived, 0);
    ASSERT_GT(waiting, 0u);

    run.enterBackground();
    EXPECT_TRUE(audio->isMusicPaused());
    // Twice the ten seconds that otherwise suffice for the whole screen, so a clock that ran on
    // would surely have changed all three values.
    advance(20.0);
    EXPECT_EQ(loading->getArrivedCoins(), arrived);
    EXPECT_EQ(percentText(), percent);
    EXPECT_EQ(loading->getWaitingCoinCount(), waiting);

    run.enterForeground();
    EXPECT_FALSE(audio->isMusicPaused());
    EXPECT_TRUE(log.contains("进入游戏 =================="));
    advance(10.0);
    EXPECT_FALSE(stillLoading());
}

} // namespace

namespace {

TEST_F(LoadingLayerTest, WithNoOtherScreenSetTheLobbyFollowsTheLoadingScreen) {
    LoadingLayer::setNextScreenFactory(nullptr);
    ke::Scene* first = ke::Director::getInstance()->getRunningScene();
    advance(15.0);
    ke::Scene* now = ke::Director::getInstance()->getRunningScene();
    // `first` is only compared here, not followed, since its scene may already be gone.
    ASSERT_NE(now, first);
    ASSERT_EQ(now->getChildren().size(), 1u) << "the lobby alone in its scene";
    EXPECT_STREQ(now->getChildren()[0]->getTypeName(), "StartMenuLayer");
    loading = nullptr; // gone with its scene
}

// A factory that gives no screen leaves the loading screen standing at 100 %.
TEST_F(LoadingLayerTest, WhenTheNextScreenCannotBeBuiltTheLoadingScreenStaysAtOneHundredPercent) {
    LoadingLayer::setNextScreenFactory([] { return static_cast<ke::Node*>(nullptr); });
    ke::Scene* first = ke::Director::getInstance()->getRunningScene();
    advance(15.0);
    // The same scene still runs, which is also what makes it valid to ask `loading` in the next
    // two checks.
    EXPECT_EQ(ke::Director::getInstance()->getRunningScene(), first);
    EXPECT_EQ(loading->getArrivedCoins(), LoadingLayer::COIN_COUNT);
    EXPECT_EQ(percentText(), "100%");
}

} // namespace

namespace {

TEST_F(LoadingLayerTest, LaunchSetsUpTheViewThenTellsTheHostThenRunsTheLoadingScene) {
    ke::Director* director = ke::Director::getInstance();
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    ASSERT_NE(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize(), ke::Size(640, 1136));
    EXPECT_EQ(director->getOpenGLView()->getResolutionPolicy(), ke::ResolutionPolicy::EXACT_FIT);
    // The host hears "game started" before the loading scene asks it anything.
    std::vector<std::string> calls = host->methodNames();
    // Guards the two indexes below; without it a silent host would be read past the end of the
    // list.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "initGame");
    EXPECT_EQ(calls[1], "isSystemCh");
    // Colour only: clips use the scissor or the renderer's own canvas.
    EXPECT_EQ(ke::GLView::getGLContextAttrs().stencilBits, 0);
    EXPECT_EQ(ke::GLView::getGLContextAttrs().depthBits, 0);
    EXPECT_EQ(ke::GLView::getGLContextAttrs().alphaBits, 8) << "the canvas copies the frame with its alpha";
}

} // namespace
