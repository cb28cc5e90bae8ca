// SoundManager on the recording audio backend: the files of every kind, start-up order, mute by volume,
// looping effects, and the music across background and foreground.
#include "SoundManager.h"
#include "Kobal_Sqlite.h"
#include "audio/AudioPlayer.h"
#include "audio/RecordingAudioBackend.h"
#include "base/Log.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Calls SoundManager's static functions and reads from the recording backend what came out at the
// far end. A kind is looked up in a table, its file goes to AudioPlayer, and AudioPlayer hands it
// to the backend installed in SetUp. The saved sound switch enters only through init(), which
// turns it into a volume of 0 or 1 before it preloads anything. The backend belongs to
// AudioPlayer, so `audio` is valid only between SetUp and TearDown.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<ke::RecordingAudioBackend>();
        audio = backend.get();
        ke::AudioPlayer::setBackend(std::move(backend));
        // The switch lives in a singleton that other tests use too; some tests here overwrite it,
        // so TearDown puts the old value back.
        savedSwitch_ = Kobal_Sqlite::getInstance()->isSoundOpen;
    }
    void TearDown() override {
        Kobal_Sqlite::getInstance()->isSoundOpen = savedSwitch_;
        ke::AudioPlayer::setBackend(nullptr);
    }

    ke::RecordingAudioBackend* audio = nullptr;
    ke::LogCapture logs;
    bool savedSwitch_ = true;
};

// The position in this list is the value of the kind, so the order is part of what is checked. A
// new effect has to be added here at the same place as in the enum.
const char* const kEffectFiles[32] = {
    "sound/levelup.mp3",
    "sound/button.mp3",
    "sound/gaizhang.mp3",
    "sound/coinpubu.mp3",
    "sound/lockopen.mp3",
    "sound/spin_dailybonus.mp3",
    "sound/spin_dailybonus_stop.mp3",
    "sound/sfx_bigwin.mp3",
    "sound/sfx_megawin.mp3",
    "sound/coin.mp3",
    "sound/coins_group.mp3",
    "sound/press_luckyspin.mp3",
    "sound/roll_luckyspin.mp3",
    "sound/luckywin.mp3",
    "sound/3cats_scratch.mp3",
    "sound/3cats_win.mp3",
    "sound/Line.mp3",
    "sound/stick_777.mp3",
    "sound/roll_777.mp3",
    "sound/roll_777_stop.mp3",
    "sound/money_runout.mp3",
    "sound/777win.mp3",
    "sound/win1.mp3",
    "sound/win2.mp3",
    "sound/win3.mp3",
    "sound/win4.mp3",
    "sound/win5.mp3",
    "sound/num_up.mp3",
    "sound/unlockgame.mp3",
    "sound/tap_fail.mp3",
    "sound/loading_coin.mp3",
    "sound/coins_purchase.mp3",
};
const char* const kMusicFiles[6] = {
    "sound/music_mainmenu.mp3",    "sound/music_3cats.mp3",     "sound/music_777.mp3",
    "sound/music_dailybonus1.mp3", "sound/music_luckyspin.mp3", "sound/loadingmusic.mp3",
};

TEST_F(SoundManagerTest, EveryKindIsTiedToItsFile) {
    // Checked while compiling, because the loops below index the two lists above up to these
    // counts.
    static_assert(EFFECT_COUNT == 32 && MUSIC_COUNT == 6, "32 effects and 6 tracks");
    // Fixed points in the middle and at the end: a kind inserted before one of them shifts it and
    // stops the build, even if the count was adapted.
    static_assert(EFFECT_COINS_PURCHASE == 31 && EFFECT_TAP_FAIL == 29 && EFFECT_WIN1 == 22, "effect values");
    static_assert(MUSIC_LOADING == 5 && MUSIC_777 == 2, "music values");
    for (int k = 0; k < EFFECT_COUNT; ++k) {
        // Row k has to carry kind k. A row in the wrong place would otherwise go unnoticed until a
        // different sound was heard.
        EXPECT_EQ(effect_list[k].kind, k);
        EXPECT_STREQ(effect_list[k].file, kEffectFiles[k]) << k;
        SoundManager::playEffect(static_cast<KIND_EFFECT>(k), false);
    }
    for (int k = 0; k < MUSIC_COUNT; ++k) {
        EXPECT_EQ(music_list[k].kind, k);
        EXPECT_STREQ(music_list[k].file, kMusicFiles[k]) << k;
    }
    std::vector<std::string> played = audio->paths("playEffect");
    // The table was compared directly above; this checks what really reached the backend. The size
    // must be right before the list is indexed.
    ASSERT_EQ(played.size(), 32u);
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(played[k], kEffectFiles[k]);
    }
}

TEST_F(SoundManagerTest, InitAppliesTheSwitchThenPreloadsEffectsThenTracksInTableOrder) {
    // Closed first and open second, so the second round also shows that init() raises a volume
    // that was at 0.
    for (bool soundOpen : {false, true}) {
        // Drops the calls of SetUp and of the previous round, so that the positions below count
        // from init() itself.
        audio->clear();
        Kobal_Sqlite::getInstance()->isSoundOpen = soundOpen;
        SoundManager::init();
        const auto& calls = audio->calls();
        // Two volumes, 32 effects and 6 tracks make 40 calls. Anything extra, such as a track
        // started by init(), would break the count.
        ASSERT_EQ(calls.size(), 2u + 32u + 6u);
        const float volume = soundOpen ? 1.0f : 0.0f;
        EXPECT_EQ(calls[0].op, "musicVolume");
        EXPECT_FLOAT_EQ(calls[0].volume, volume);
        EXPECT_EQ(calls[1].op, "effectsVolume");
        EXPECT_FLOAT_EQ(calls[1].volume, volume);
        for (int k = 0; k < 32; ++k) {
            EXPECT_EQ(calls[2 + k].op, "preloadEffect");
            EXPECT_EQ(calls[2 + k].path, kEffectFiles[k]);
        }
        for (int k = 0; k < 6; ++k) {
            // The tracks begin at 34, behind 2 volume calls and 32 effects.
            EXPECT_EQ(calls[34 + k].op, "preloadMusic");
            EXPECT_EQ(calls[34 + k].path, kMusicFiles[k]);
        }
    }
}

TEST_F(SoundManagerTest, MutingIsByVolumeSoUnmutingMakesTheRunningTrackAudibleWithoutRestart) {
    Kobal_Sqlite::getInstance()->isSoundOpen = false;
    SoundManager::init();
    // Started although the switch is closed: the track has to run silently, or there would be
    // nothing to make audible later.
    SoundManager::playMusic(MUSIC_LOADING);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying()); // running, silently
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.0f);
    SoundManager::playEffect(EFFECT_BUTTON); // muted effects still play
    EXPECT_EQ(audio->count("playEffect", "sound/button.mp3"), 1);

    SoundManager::setSoundMute(false);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    // Still the single start from above, so the track went on from where it was instead of
    // beginning again.
    EXPECT_EQ(audio->count("playMusic"), 1);
    EXPECT_EQ(audio->currentMusic(), "sound/loadingmusic.mp3");
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    SoundManager::setSoundMute(true);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.0f);
}

TEST_F(SoundManagerTest, TracksAlwaysLoopAndReplaceEachOther) {
    SoundManager::playMusic(MUSIC_MAINMENU);
    // No stop in between; starting a track is enough to take the place of the one before.
    SoundManager::playMusic(MUSIC_777);
    ASSERT_EQ(audio->count("playMusic"), 2);
    for (const auto& c : audio->calls()) {
        if (c.op == "playMusic") {
            EXPECT_TRUE(c.loop) << c.path;
        }
    }
    EXPECT_EQ(audio->currentMusic(), "sound/music_777.mp3");
    SoundManager::stopMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Stopping the music must leave the preloaded effects in memory, as they are still needed.
    EXPECT_EQ(audio->count("unloadEffect"), 0);
}

TEST_F(SoundManagerTest, ALoopingEffectPlaysUntilStoppedByItsId) {
    unsigned int roll = SoundManager::playEffect(EFFECT_ROLL_777, true);
    unsigned int click = SoundManager::playEffect(EFFECT_BUTTON, false);
    // 0 is the answer when nothing was played, as the test for unknown kinds shows, so a running
    // effect must have another id.
    EXPECT_NE(roll, 0u);
    EXPECT_NE(roll, click);
    // Only the roll is listed. The button sound plays once and needs no stop, although it has an
    // id as well.
    ASSERT_EQ(audio->loopingEffects().size(), 1u);
    EXPECT_EQ(audio->loopingEffects().at(roll), "sound/roll_777.mp3");
    SoundManager::stopEffect(click); // another id leaves the loop running
    EXPECT_EQ(audio->loopingEffects().size(), 1u);
    SoundManager::stopEffect(roll);
    EXPECT_TRUE(audio->loopingEffects().empty());
}

TEST_F(SoundManagerTest, BackgroundPausesTheMusicOnlyAndForegroundResumesIt) {
    SoundManager::playMusic(MUSIC_LUCKYSPIN);
    unsigned int loop = SoundManager::playEffect(EFFECT_ROLL_LUCKYSPIN, true);
    SoundManager::leaveApplication();
    EXPECT_TRUE(audio->isMusicPaused());
    // Checked in two ways: no call to pause the effects was made, and the loop is still listed
    // under its id.
    EXPECT_EQ(audio->count("pauseAllEffects"), 0);
    EXPECT_EQ(audio->loopingEffects().count(loop), 1u);
    SoundManager::enterApplication();
    EXPECT_FALSE(audio->isMusicPaused());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->count("playMusic"), 1); // resumed, not restarted
    EXPECT_EQ(audio->currentMusic(), "sound/music_luckyspin.mp3");
}

TEST_F(SoundManagerTest, BackgroundWithoutMusicPausesNothingAndForegroundStartsNothing) {
    SoundManager::leaveApplication();
    // Leaving has to ask first whether music is playing. A pause without music would be recorded
    // here.
    EXPECT_EQ(audio->count("pauseMusic"), 0);
    SoundManager::enterApplication();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Coming back resumes what was paused and has no default track to start.
    EXPECT_EQ(audio->count("playMusic"), 0);
}

TEST_F(SoundManagerTest, AKindOutsideTheTablesIsLoggedAndPlaysNothing) {
    // 32 is the first value behind the effect table and -1 the one before it, so both ends of the
    // range check are tried; 6 does the same for the music table.
    EXPECT_EQ(SoundManager::playEffect(static_cast<KIND_EFFECT>(32)), 0u);
    EXPECT_EQ(SoundManager::playEffect(static_cast<KIND_EFFECT>(-1)), 0u);
    SoundManager::playMusic(static_cast<KIND_MUSIC>(6));
    // The kind is refused before the backend is reached, so not even a volume or preload call is
    // recorded.
    EXPECT_TRUE(audio->calls().empty());
    EXPECT_EQ(logs.count("SoundManager: no effect of kind"), 2) << logs.dump();
    EXPECT_EQ(logs.count("SoundManager: no music of kind 6"), 1) << logs.dump();
}

} // namespace
