// The SDL_mixer backend on SDL's dummy audio driver: decoding MP3 and OGG, effect ids and channels,
// background music state, volumes, and how bad files and a missing device are handled.
#include "audio/SdlMixerAudioBackend.h"
#include "base/Log.h"
#include "io/FileUtils.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test its own scratch directory and points the shared FileUtils search paths at the
// recorded sounds and that directory, then puts the old paths back. The tests construct the
// backend in their own bodies, so it comes up after the driver and paths are set, and files
// written with writeScratch are found by the same relative names as the recorded ones.
class SdlMixerAudioBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 0 keeps a driver already named in the environment. This has to come before a
        // backend is constructed, because SDL reads the variable when it opens audio.
        setenv("SDL_AUDIODRIVER", "dummy", 0); // the CTest environment sets it too
        // The process id and the test's name keep tests that run at the same time in separate
        // processes out of each other's files.
        scratch_ =
            fs::temp_directory_path() / ("kobal-audio-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Makes the parent directory too. writeScratch creates no directories, so names under
        // "sound/" depend on this one.
        fs::create_directories(scratch_ / "sound");
        savedPaths_ = ke::FileUtils::getInstance()->getSearchPaths();
        ke::FileUtils::getInstance()->setSearchPaths({KOBAL_AUDIO_FIXTURES, scratch_.string()});
    }

    void TearDown() override {
        // gtest runs TearDown even when an ASSERT ended the body early, so the next test in this
        // process starts from the original paths.
        ke::FileUtils::getInstance()->setSearchPaths(savedPaths_);
        // With an error code remove_all reports a failure instead of throwing, and a leftover
        // directory does not fail the test.
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }

    // The name is relative to the scratch directory, and its folder must exist already. Writing
    // the string by its length in binary mode keeps embedded zero bytes, which the malformed
    // headers below need.
    void writeScratch(const std::string& name, const std::string& bytes) {
        std::ofstream out(scratch_ / name, std::ios::binary);
        out << bytes;
    }

    fs::path scratch_;
    std::vector<std::string> savedPaths_;
};

TEST_F(SdlMixerAudioBackendTest, PreloadDecodesMp3AndOggOnceAndCachesThemByPath) {
    ke::SdlMixerAudioBackend audio;
    ASSERT_TRUE(audio.isDeviceOpen());
    // Capturing starts once the device is open, so the count of "audio:" lines below covers
    // loading and playing, not start-up.
    ke::LogCapture log;

    for (const char* path : {"sound/tone.mp3", "sound/tone.ogg"}) {
        EXPECT_FALSE(audio.isEffectLoaded(path));
        audio.preloadEffect(path);
        EXPECT_TRUE(audio.isEffectLoaded(path)) << path;
    }
    // Music is queried separately from effects: isMusicLoaded here, isEffectLoaded above.
    for (const char* path : {"sound/music.mp3", "sound/music.ogg"}) {
        audio.preloadBackgroundMusic(path);
        EXPECT_TRUE(audio.isMusicLoaded(path)) << path;
    }
    // Preloaded files play from the cache; the same file through its absolute path is the same entry.
    audio.preloadEffect(std::string(KOBAL_AUDIO_FIXTURES) + "/sound/tone.mp3");
    EXPECT_NE(audio.playEffect("sound/tone.mp3", true), 0u);
    EXPECT_NE(audio.playEffect("sound/tone.ogg", true), 0u);
    EXPECT_EQ(log.count("audio:"), 0) << log.dump();

    // The file is still looping on a channel at this point; unloading must drop its entry all the
    // same and leave the other file's alone.
    audio.unloadEffect("sound/tone.mp3");
    EXPECT_FALSE(audio.isEffectLoaded("sound/tone.mp3"));
    EXPECT_TRUE(audio.isEffectLoaded("sound/tone.ogg"));
}

TEST_F(SdlMixerAudioBackendTest, EffectsGetDistinctIdsAndStopByIdStopsOnlyThatEffect) {
    ke::SdlMixerAudioBackend audio;
    ASSERT_TRUE(audio.isDeviceOpen());

    // The effects loop so that none can end by itself between the checks: a false from
    // isEffectPlaying then comes from a stop.
    unsigned int roll = audio.playEffect("sound/tone.ogg", true);
    unsigned int spin = audio.playEffect("sound/tone.mp3", true);
    unsigned int again = audio.playEffect("sound/tone.ogg", true); // same file, its own instance
    ASSERT_NE(roll, 0u);
    ASSERT_NE(spin, 0u);
    ASSERT_NE(again, 0u);
    // A set drops duplicates, so a size of three means that no two ids are equal, not even the two
    // for the same file.
    EXPECT_EQ((std::set<unsigned int>{roll, spin, again}).size(), 3u);
    EXPECT_TRUE(audio.isEffectPlaying(roll));
    EXPECT_TRUE(audio.isEffectPlaying(spin));

    audio.stopEffect(roll);
    EXPECT_FALSE(audio.isEffectPlaying(roll));
    EXPECT_TRUE(audio.isEffectPlaying(spin));
    EXPECT_TRUE(audio.isEffectPlaying(again));

    // Unknown ids and 0 are ignored.
    audio.stopEffect(0);
    audio.stopEffect(987654);
    EXPECT_TRUE(audio.isEffectPlaying(spin));

    // Pausing keeps effects on their channels; stopping all frees them.
    audio.pauseAllEffects();
    // A paused effect still counts as playing, unlike background music, for which
    // isBackgroundMusicPlaying turns false during a pause.
    EXPECT_TRUE(audio.isEffectPlaying(spin));
    audio.resumeAllEffects();
    audio.stopAllEffects();
    EXPECT_FALSE(audio.isEffectPlaying(spin));
    EXPECT_FALSE(audio.isEffectPlaying(again));
}

// An id names one start of a sound, not the channel it runs on. If ids were bare channel numbers,
// the late stop of the first sound would silence the second.
TEST_F(SdlMixerAudioBackendTest, StoppingAStaleIdLeavesTheEffectThatReusedItsChannel) {
    ke::SdlMixerAudioBackend audio;
    ASSERT_TRUE(audio.isDeviceOpen());

    unsigned int first = audio.playEffect("sound/tone.ogg", true);
    audio.stopEffect(first);
    // Every channel is free again, so the next effect takes the channel the first one had.
    unsigned int second = audio.playEffect("sound/tone.mp3", true);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);

    audio.stopEffect(first); // a caller stopping its old sound twice
    EXPECT_TRUE(audio.isEffectPlaying(second));
    audio.stopEffect(second);
    EXPECT_FALSE(audio.isEffectPlaying(second));
}

TEST_F(SdlMixerAudioBackendTest, ChannelsGrowWhenAllAreBusyAndNewChannelsGetTheEffectsVolume) {
    ke::SdlMixerAudioBackend audio;
    ASSERT_TRUE(audio.isDeviceOpen());
    // Set before any channel is added, so the check at the end shows that later channels take over
    // the volume already in force.
    audio.setEffectsVolume(0.5f);
    const int initial = audio.channelCount();

    std::set<unsigned int> ids;
    // More than twice the starting count, so a single doubling is not enough: starting from 8
    // channels, for example, 21 loops are asked for and 16 channels would fall short.
    const int wanted = initial * 2 + 5;
    for (int i = 0; i < wanted; ++i) {
        unsigned int id = audio.playEffect(i % 2 ? "sound/tone.mp3" : "sound/tone.ogg", true);
        ASSERT_NE(id, 0u) << "effect " << i;
        ids.insert(id);
    }
    EXPECT_EQ(static_cast<int>(ids.size()), wanted);
    EXPECT_GE(audio.channelCount(), wanted);
    // The early effects must still be running, which shows that room came from new channels and
    // not from cutting off older sounds.
    for (unsigned int id : ids) {
        EXPECT_TRUE(audio.isEffectPlaying(id)) << id;
    }
    for (int ch = 0; ch < audio.channelCount(); ++ch) {
        // A volume of -1 only asks for the current value. Half volume times the quarter kept for
        // headroom is an eighth: 128 / 8 = 16.
        EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 8) << "channel " << ch << ": half, after the headroom";
    }
}

TEST_F(SdlMixerAudioBackendTest, VolumesAreClampedAndMappedToTheMixerScale) {
    ke::SdlMixerAudioBackend audio;
    ASSERT_TRUE(audio.isDeviceOpen());
    EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 1.f);
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 1.f);
    audio.playBackgroundMusic("sound/music.mp3", true);
    unsigned int id = audio.playEffect("sound/tone.ogg", true);
    ASSERT_NE(id, 0u);

    // The value passed in, what the getter must return after clamping to 0..1, and the mixer's
    // resulting volume, which is the stored value times 32. So 0.25 gives 8, while 1.7 is stored
    // as 1 and gives 32.
    struct Case {
        float set;
        float stored;
        int mixer;
    };
    // The mixer's scale after the headroom: full volume is a quarter of the mixer's 128.
    const Case cases[] = {{0.f, 0.f, 0},     {0.5f, 0.5f, 16}, {1.f, 1.f, 32},
                          {0.25f, 0.25f, 8}, {1.7f, 1.f, 32},  {-0.2f, 0.f, 0}};
    for (const Case& c : cases) {
        audio.setBackgroundMusicVolume(c.set);
        audio.setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), c.stored) << c.set;
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), c.stored) << c.set;
        EXPECT_EQ(Mix_VolumeMusic(-1), c.mixer) << c.set;
        // Channel 0 stands in for the effects' channels; the channel growth test looks at each
        // one.
        EXPECT_EQ(Mix_Volume(0, -1), c.mixer) << c.set;
    }

    // Muting by volume keeps the track and the looping effect running.
    audio.setBackgroundMusicVolume(0.f);
    audio.setEffectsVolume(0.f);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    EXPECT_TRUE(audio.isEffectPlaying(id));
}

TEST_F(SdlMixerAudioBackendTest, MusicPlaysPausesResumesAndIsReplacedByTheNextTrack) {
    ke::SdlMixerAudioBackend audio;
    ASSERT_TRUE(audio.isDeviceOpen());
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.resumeBackgroundMusic(); // nothing paused: nothing happens
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    audio.playBackgroundMusic("sound/music.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    // Asks the mixer directly, since isBackgroundMusicPlaying is false for a stopped track as well
    // as a paused one.
    EXPECT_EQ(Mix_PausedMusic(), 1);
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());

    // Started over the running MP3 with no stop in between: the new track has to replace the old
    // one.
    audio.playBackgroundMusic("sound/music.ogg", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    // Stopping keeps the decoded data for the next play.
    EXPECT_TRUE(audio.isMusicLoaded("sound/music.ogg"));
    audio.playBackgroundMusic("sound/music.ogg", false);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());

    // A track started while another is paused plays; resuming after a stop starts nothing.
    audio.pauseBackgroundMusic();
    audio.playBackgroundMusic("sound/music.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    // The order matters: the stop has to clear the pause too, or the resume after it would bring
    // the track back.
    audio.pauseBackgroundMusic();
    audio.stopBackgroundMusic();
    audio.resumeBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

TEST_F(SdlMixerAudioBackendTest, MissingAndUndecodableFilesAreLoggedWithTheirPathAndPlayNothing) {
    // Long enough not to be turned away for its length, so it has to fail on its content. The
    // other files fail by being empty or by following the OGG mark with plain text.
    writeScratch("sound/broken.mp3", std::string(4096, '\x5a'));
    writeScratch("sound/empty.ogg", "");
    writeScratch("sound/text.ogg", "OggS but not really an ogg stream");
    ke::SdlMixerAudioBackend audio;
    ASSERT_TRUE(audio.isDeviceOpen());
    // Started before the bad files are tried, so that each of them has a running track it could
    // wrongly interrupt.
    audio.playBackgroundMusic("sound/music.mp3", true);

    for (const char* path : {"sound/missing.mp3", "sound/broken.mp3", "sound/empty.ogg", "sound/text.ogg"}) {
        // A new capture for each path keeps one file's warnings out of the next one's count.
        ke::LogCapture log;
        audio.preloadEffect(path);
        EXPECT_FALSE(audio.isEffectLoaded(path)) << path;
        EXPECT_EQ(audio.playEffect(path, false), 0u) << path;
        EXPECT_EQ(audio.playEffect(path, true), 0u) << path;
        audio.preloadBackgroundMusic(path);
        audio.playBackgroundMusic(path, true);
        audio.playBackgroundMusic(path, true);
        // One warning naming the file per kind of use; asking again does not flood the log.
        int warnings = 0;
        for (const auto& line : log.lines()) {
            if (line.level == ke::LogLevel::Warning && line.message.find(path) != std::string::npos) {
                ++warnings;
            }
        }
        // Six requests, two warnings: the preload and two plays as an effect share one, and the
        // preload and two plays as music share the other.
        EXPECT_EQ(warnings, 2) << log.dump();
        // The track that was playing goes on.
        EXPECT_TRUE(audio.isBackgroundMusicPlaying()) << path;
    }
    // Good files still play afterwards.
    EXPECT_NE(audio.playEffect("sound/tone.ogg", true), 0u);
}

// Files SDL_mixer is never handed: under 12 bytes (it leaks on them), starting like no sound format, or a
// WAV whose chunks claim more than the file holds.
TEST_F(SdlMixerAudioBackendTest, TooShortAndNonSoundFilesAreRefusedBeforeDecodingWithAClearLine) {
    // Literals with zero bytes inside are given an explicit length, because a string built from a
    // plain literal would end at the first zero. Keep the length in step when changing the bytes.
    // The reason is the text expected right after the path, and may be just its beginning.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"sound/empty.mp3", "", "is 0 bytes long, too short to be a sound file"},
        {"sound/one.ogg", "O", "is 1 bytes long, too short to be a sound file"},
        {"sound/eleven.ogg", std::string("OggS\0\x02\0\0\0\0\0", 11), "is 11 bytes long, too short"},
        {"sound/id3.mp3", std::string("ID3\x04\0\0\0\0\0\x0a", 10), "is 10 bytes long, too short"},
        {"sound/text.mp3", "hello, world: not music at all", "is not a sound file (no WAV, OGG, MP3"},
        {"sound/png.ogg", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "is not a sound file"},
        {"sound/riff.mp3", std::string("RIFF\x10\0\0\0AVI LIST", 16), "is not a sound file"},
        // SDL's reader would allocate the 4 GiB the samples' chunk claims before reading any of it.
        {"sound/huge.wav",
         std::string("RIFF,\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\x88\x58\x01\0\x02\0\x10\0"
                     "data\x08\0\0\xf8LaC\0\0\0\xff\x35\0\x80\0\0",
                     56),
         "is a WAV file whose chunk \"data\" claims 4160749576 bytes, more than the file's 56 bytes hold"},
        {"sound/bad.flac", std::string("fLaC,\0\0\0\0\0\0WAVEfmt ", 20),
         "is a FLAC file that does not open with its stream information"},
    };
    for (const auto& c : cases) {
        writeScratch(c.name, c.bytes);
    }
    ke::SdlMixerAudioBackend audio;
    ASSERT_TRUE(audio.isDeviceOpen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ke::LogCapture log;
        audio.preloadEffect(c.name);
        EXPECT_EQ(audio.playEffect(c.name, false), 0u);
        audio.playBackgroundMusic(c.name, true);
        EXPECT_FALSE(audio.isEffectLoaded(c.name));
        EXPECT_FALSE(audio.isMusicLoaded(c.name));
        const std::string full = (scratch_ / c.name).string();
        // Exactly one line, although the file was asked for twice as an effect, by the preload and
        // the play. It must give both the requested name and the full path it was found under.
        EXPECT_EQ(log.count("effect \"" + std::string(c.name) + "\" (" + full + ") " + c.reason), 1)
            << log.dump();
        EXPECT_EQ(log.count("music \"" + std::string(c.name) + "\" (" + full + ") " + c.reason), 1)
            << log.dump();
    }
    EXPECT_NE(audio.playEffect("sound/tone.ogg", false), 0u) << "good files still play";
}

TEST_F(SdlMixerAudioBackendTest, WithoutAnAudioDeviceItLogsOnceAndBehavesSilently) {
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because the pointer from getenv may no longer be valid after the setenv
    // below.
    std::string restore = saved ? saved : "dummy";
    // The 1 overwrites the driver that SetUp or the environment chose, so that opening the device
    // fails.
    setenv("SDL_AUDIODRIVER", "no-such-sound-card", 1);
    // Has to exist before the backend, whose constructor is what reports that sound is off.
    ke::LogCapture log;
    {
        // Lives in an inner block, so it is destroyed before the working driver is restored and a
        // second backend is opened.
        ke::SdlMixerAudioBackend audio;
        EXPECT_FALSE(audio.isDeviceOpen());
        EXPECT_TRUE(log.contains("sound is off")) << log.dump();

        audio.preloadEffect("sound/tone.mp3");
        audio.preloadBackgroundMusic("sound/music.mp3");
        unsigned int a = audio.playEffect("sound/tone.mp3", true);
        unsigned int b = audio.playEffect("sound/tone.ogg", false);
        // Callers get distinct, non-zero ids even without a device, so they need no special case
        // for silence. Zero still means that the file could not be used, as for the missing one
        // below.
        EXPECT_NE(a, 0u);
        EXPECT_NE(b, 0u);
        EXPECT_NE(a, b);
        audio.stopEffect(a);
        audio.stopAllEffects();
        audio.pauseAllEffects();
        audio.resumeAllEffects();
        EXPECT_EQ(audio.playEffect("sound/missing.mp3", false), 0u);
        EXPECT_TRUE(log.contains("sound/missing.mp3"));

        audio.playBackgroundMusic("sound/music.mp3", true);
        // With no device to ask, playing, pausing, resuming and stopping must still change the
        // reported state just as they do with one.
        EXPECT_TRUE(audio.isBackgroundMusicPlaying());
        audio.pauseBackgroundMusic();
        EXPECT_FALSE(audio.isBackgroundMusicPlaying());
        audio.resumeBackgroundMusic();
        EXPECT_TRUE(audio.isBackgroundMusicPlaying());
        audio.stopBackgroundMusic();
        EXPECT_FALSE(audio.isBackgroundMusicPlaying());

        audio.setBackgroundMusicVolume(0.3f);
        audio.setEffectsVolume(2.f);
        EXPECT_FLOAT_EQ(audio.getBackgroundMusicVolume(), 0.3f);
        EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 1.f);
    }
    // The block above uses only EXPECT checks, so a failed one still gets here. An ASSERT would
    // return first and leave the unusable driver set for later tests in this process.
    setenv("SDL_AUDIODRIVER", restore.c_str(), 1);

    // The device opens again once a driver is there.
    ke::SdlMixerAudioBackend audio;
    EXPECT_TRUE(audio.isDeviceOpen());
}

TEST_F(SdlMixerAudioBackendTest, OutlivingSdlQuitAtProgramExitIsHarmless) {
    // The program's window shuts SDL down before the installed audio backend is destroyed.
    auto audio = std::make_unique<ke::SdlMixerAudioBackend>();
    ASSERT_TRUE(audio->isDeviceOpen());
    audio->playBackgroundMusic("sound/music.ogg", true);
    EXPECT_NE(audio->playEffect("sound/tone.mp3", true), 0u);
    // Music and a looping effect are both active here, so the destructor that follows runs with
    // sounds still held after SDL is gone.
    SDL_Quit();
    audio.reset();
    // And audio opens again afterwards.
    ke::SdlMixerAudioBackend again;
    EXPECT_TRUE(again.isDeviceOpen());
}

} // namespace
