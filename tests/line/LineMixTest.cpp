// The 777 slot heard for real: the SDL_mixer player on SDL's "disk" driver, which writes the device's mix to
// a file, with the game stepped in time with what the device has mixed (it mixes faster than real time,
// and every frame waits for the mix to reach it), so each sound lands in the recording when the game
// played it. An automatic series at the highest stake with wins, a big win and a mega win must never
// reach full scale, and ordinary play (the music alone, a losing spin) must keep its level.
#include "LineFixture.h"

#include "LineLayer.h"
#include "audio/AudioPlayer.h"
#include "audio/SdlMixerAudioBackend.h"
#include "io/FileUtils.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kThrees[3][3] = {{0, 1, 2}, {3, 3, 3}, {4, 5, 7}};   // line 1 pays x5
constexpr int kTwoSixes[3][3] = {{4, 4, 4}, {4, 4, 4}, {0, 1, 2}}; // lines 1 and 2 pay x6
constexpr int kFives[3][3] = {{0, 1, 2}, {5, 5, 5}, {3, 4, 7}};    // x7: the big win
constexpr int kSevens[3][3] = {{0, 1, 2}, {9, 9, 9}, {3, 4, 7}};   // x100: the mega win

double rmsDb(const int16_t* s, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    const double rms = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, count))) / 32768.0;
    return 20.0 * std::log10(std::max(rms, 1e-9));
}

class LineMixTest : public kt::LineTest {
protected:
    void SetUp() override {
        kt::LineTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        recording = ke::FileUtils::getInstance()->getWritablePath() + "mix.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "4", 1); // ms a buffer of 23 ms: the mix runs at about 6 x real time
        auto backend = std::make_unique<ke::SdlMixerAudioBackend>();
        mixer = backend.get();
        mixer->holdMix(); // held but while the game waits for it: nothing mixes ahead of the game
        ke::AudioPlayer::setBackend(std::move(backend));
        ASSERT_TRUE(mixer->isDeviceOpen());
        start = run.time() - mixer->mixedSeconds();
    }
    void TearDown() override {
        closeDevice();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        kt::LineTest::TearDown();
    }

    // One frame of game time, then the mix up to it; notes how far the mix ran ahead.
    void frame() {
        step();
        mixer->releaseMix();
        const bool reached = mixer->waitForMix(run.time() - start);
        mixer->holdMix();
        ASSERT_TRUE(reached) << "the device stopped mixing";
        lead = std::max(lead, mixer->mixedSeconds() - (run.time() - start));
    }
    void closeDevice() {
        if (mixer) {
            mixer->stopWaitingForGame();
            mixer->releaseMix();
            mixer = nullptr;
            ke::AudioPlayer::setBackend(nullptr); // closes the device and its file
        }
    }
    void play(double seconds) {
        const double until = run.time() + seconds;
        while (run.time() < until && !HasFatalFailure()) {
            frame();
        }
    }
    // Where the recording stands now, in samples (both channels).
    std::size_t sampleNow() const { return static_cast<std::size_t>((run.time() - start) * kRate) * 2; }

    std::string recording;
    ke::SdlMixerAudioBackend* mixer = nullptr;
    double start = 0.0;
    double lead = 0.0;
};

TEST_F(LineMixTest, AnAutomaticSeriesWithAMegaWinNeverReachesFullScaleAndOrdinaryPlayKeepsItsLevel) {
    openLine(10000000); // its music starts
    const double musicStart = run.time() - start;
    for (int i = 0; i < 4; ++i) {
        tapButton("button_line_plus");
    }
    tapButton("button_max");
    play(0.5);
    lead = 0.0; // from here the game keeps up with the mix
    const std::size_t musicFrom = sampleNow();
    const ke::SdlMixerAudioBackend::MixLevels before = mixer->mixLevels();
    play(4.0);
    const std::size_t musicTo = sampleNow();

    const ke::SdlMixerAudioBackend::MixLevels musicLevels = mixer->mixLevels();

    // A losing spin by hand: the button, the reels and their stops over the music.
    forceNothing();
    tapButton("button_spin");
    const std::size_t spinFrom = sampleNow();
    while (line->isSpinning && run.time() < 60.0) {
        frame();
    }
    const std::size_t spinTo = sampleNow();
    const ke::SdlMixerAudioBackend::MixLevels spinLevels = mixer->mixLevels();

    // The series: a win, two lines at once, the big win, the mega win, a win.
    force(kThrees);
    force(kTwoSixes);
    force(kFives);
    force(kSevens);
    force(kThrees);
    tapButton("button_auto");
    play(0.4);
    tapButton("button_node/button_auto_5");
    int spins = 0;
    bool mega = false;
    while ((line->isSpinning || line->autoTime > 0) && run.time() < 200.0 && !HasFatalFailure()) {
        frame();
        mega = mega || line->megaWinLayer != nullptr;
        spins = std::max(spins, 5 - line->autoTime);
    }
    play(2.0);
    EXPECT_TRUE(mega) << "the series had its mega win";
    EXPECT_LT(lead, 0.1) << "the mix ran ahead of the game: its sounds would land late";

    // The music's own level, from its file, over the same part of the track.
    Mix_Chunk* music = Mix_LoadWAV((std::string(KOBAL_RESOURCES_DIR) + "/sound/music_777.mp3").c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    const std::size_t trackFrom = musicFrom - static_cast<std::size_t>(musicStart * kRate) * 2;
    ASSERT_LT(trackFrom + (musicTo - musicFrom), music->alen / 2u);
    const double fileDb =
        rmsDb(reinterpret_cast<const int16_t*>(music->abuf) + trackFrom, musicTo - musicFrom);
    Mix_FreeChunk(music);
    closeDevice();

    std::ifstream in(recording, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
    const std::size_t count = bytes.size() / 2;
    ASSERT_GT(count, spinTo);
    std::size_t fullScale = 0;
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int v = samples[i];
        fullScale += v >= 32767 || v <= -32767;
        peak = std::max(peak, std::abs(v));
    }
    // How much quieter the last stage made a stretch than its sounds are together, in dB.
    const auto turnedDown = [](const ke::SdlMixerAudioBackend::MixLevels& a,
                               const ke::SdlMixerAudioBackend::MixLevels& b) {
        return 10.0 *
               std::log10((b.inputEnergy - a.inputEnergy) / std::max(1e-12, b.outputEnergy - a.outputEnergy));
    };
    const double musicDb = rmsDb(samples + musicFrom, musicTo - musicFrom);
    const double spinDb = rmsDb(samples + spinFrom, spinTo - spinFrom);
    const double spinDown = turnedDown(musicLevels, spinLevels);
    std::printf("mix: %.1f s recorded, %zu samples at full scale, peak %.2f dBFS; the music alone %.2f dB "
                "(its file %.2f dB, turned down %.2f dB); a losing spin %.2f dB, turned down %.2f dB "
                "(%llu of %zu frames)\n",
                static_cast<double>(count) / (2.0 * kRate), fullScale, 20.0 * std::log10(peak / 32768.0),
                musicDb, fileDb, turnedDown(before, musicLevels), spinDb, spinDown,
                static_cast<unsigned long long>(spinLevels.limitedFrames - musicLevels.limitedFrames),
                (spinTo - spinFrom) / 2);

    EXPECT_EQ(fullScale, 0u) << "the mix clips";
    EXPECT_LE(peak, 29205) << "held under -1 dBFS";
    EXPECT_NEAR(musicDb, fileDb, 0.1) << "the music alone plays at its file's level";
    EXPECT_LT(spinDown, 1.0) << "a losing spin keeps its loudness";
}

} // namespace
