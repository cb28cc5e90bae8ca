// Content that comes in parts (the web page downloads the loading screen's files first and the rest while
// the game runs): what is on its way is known by its path, and the audio player neither logs nor loses a
// sound asked for before its file has come.
#include "audio/AudioPlayer.h"
#include "audio/RecordingAudioBackend.h"
#include "io/FileUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ke;

class ContentArrivalTest : public ::testing::Test {
protected:
    void SetUp() override {
        searchPaths = files->getSearchPaths();
        files->setSearchPaths({"/content/", "/more/"});
        auto backend = std::make_unique<RecordingAudioBackend>();
        audio = backend.get();
        AudioPlayer::setBackend(std::move(backend));
    }
    void TearDown() override {
        files->setArriving({});
        files->setSearchPaths(searchPaths);
        AudioPlayer::setBackend(nullptr);
    }

    FileUtils* files = FileUtils::getInstance();
    RecordingAudioBackend* audio = nullptr;
    std::vector<std::string> searchPaths;
};

TEST_F(ContentArrivalTest, WhatIsOnItsWayIsKnownByItsPathUntilItHasArrived) {
    files->setArriving({"atlas/atlas_3.png", "sound/music_777.mp3", "layer/StartMenuLayer.csb"});
    struct Case {
        const char* path;
        bool arriving;
    };
    const Case cases[] = {
        {"atlas/atlas_3.png", true},
        {"sound/music_777.mp3", true},
        {"/content/atlas/atlas_3.png", true}, // the full path under a search path
        {"/more/layer/StartMenuLayer.csb", true},
        {"/elsewhere/atlas/atlas_3.png", false},
        {"layer/", true}, // a folder: something under it
        {"sound/", true},
        {"soun", false},
        {"image/", false},
        {"atlas/atlas_0.png", false},
        {"sound/music_777.mp3.bak", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files->isArriving(c.path), c.arriving) << c.path;
    }
    EXPECT_TRUE(files->isAnythingArriving());

    std::vector<std::string> order;
    files->whenArrived([&] { order.push_back("first"); });
    files->whenArrived([&] {
        order.push_back("second");
        files->whenArrived([&] { order.push_back("asked for meanwhile"); });
    });
    EXPECT_TRUE(order.empty());
    files->arrived();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "asked for meanwhile"}));
    EXPECT_FALSE(files->isAnythingArriving());
    EXPECT_FALSE(files->isArriving("atlas/atlas_3.png"));
    files->whenArrived([&] { order.push_back("at once"); });
    EXPECT_EQ(order.back(), "at once");
    files->arrived();
    EXPECT_EQ(order.size(), 4u) << "each callback runs once";
}

// What waits for the rest is told to the program once at its start and once at its end: two waits are one
// to the observer, the arrival ends them all, and with nothing on its way there is nothing to wait for.
TEST_F(ContentArrivalTest, WaitsForTheRestAreHeardFromTheFirstStartToTheLastEndOrTheArrival) {
    std::vector<bool> heard;
    files->setArrivalWaitObserver([&heard](bool waiting) { heard.push_back(waiting); });
    files->beginArrivalWait();
    files->endArrivalWait();
    EXPECT_TRUE(heard.empty()) << "nothing on its way: no wait";

    files->setArriving({"layer/StartMenuLayer.csb"});
    files->beginArrivalWait();
    files->beginArrivalWait();
    EXPECT_TRUE(files->isArrivalWaitedFor());
    files->endArrivalWait();
    EXPECT_EQ(heard, std::vector<bool>{true}) << "one wait is still held";
    files->endArrivalWait();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_FALSE(files->isArrivalWaitedFor());

    files->beginArrivalWait();
    files->arrived();
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true, false})) << "the arrival ends the wait at once";
    files->endArrivalWait(); // the waiter's own end, after the arrival
    files->arrived();
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_FALSE(files->isArrivalWaitedFor());
    files->setArrivalWaitObserver(nullptr);
}

TEST_F(ContentArrivalTest, SoundsOnTheirWayArePreloadedWhenTheyComeAndTheLastMusicAskedForThenStarts) {
    files->setArriving({"sound/music_mainmenu.mp3", "sound/music_777.mp3", "sound/coin.mp3"});
    AudioPlayer* player = AudioPlayer::getInstance();
    player->preloadEffect("sound/loading_coin.mp3");
    player->preloadEffect("sound/coin.mp3");
    player->preloadBackgroundMusic("sound/music_mainmenu.mp3");
    player->playBackgroundMusic("sound/loadingmusic.mp3", true);
    EXPECT_EQ(audio->paths("preloadEffect"), (std::vector<std::string>{"sound/loading_coin.mp3"}));
    EXPECT_EQ(audio->count("preloadMusic"), 0);
    EXPECT_EQ(audio->currentMusic(), "sound/loadingmusic.mp3");

    EXPECT_EQ(player->playEffect("sound/coin.mp3"), 0u) << "skipped, not played late";
    EXPECT_EQ(audio->count("playEffect"), 0);
    player->playBackgroundMusic("sound/music_mainmenu.mp3", true);
    EXPECT_EQ(audio->count("stopMusic"), 1) << "the loading music ends as it would for music that starts";
    player->playBackgroundMusic("sound/music_777.mp3", false);
    EXPECT_EQ(audio->count("playMusic"), 1);

    files->arrived();
    EXPECT_EQ(audio->paths("preloadEffect"),
              (std::vector<std::string>{"sound/loading_coin.mp3", "sound/coin.mp3"}));
    EXPECT_EQ(audio->paths("preloadMusic"), (std::vector<std::string>{"sound/music_mainmenu.mp3"}));
    EXPECT_EQ(audio->paths("playMusic"),
              (std::vector<std::string>{"sound/loadingmusic.mp3", "sound/music_777.mp3"}))
        << "only the last music asked for";
    EXPECT_FALSE(audio->calls().back().loop);
    EXPECT_NE(player->playEffect("sound/coin.mp3"), 0u);

    // Music stopped before its file came does not start when it comes.
    files->setArriving({"sound/music_3cats.mp3"});
    player->playBackgroundMusic("sound/music_3cats.mp3", true);
    player->stopBackgroundMusic();
    files->arrived();
    EXPECT_EQ(audio->count("playMusic", "sound/music_3cats.mp3"), 0);
}

} // namespace
