// The real program headless on SDL's "disk" driver, which writes the device's mix to a file: the game keeps
// step with the mix, so the recording is as long as the game time the script let pass (not as long as the
// wall time the run took), and the 777 slot's music in it plays at its file's level.
#include "ProgramChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(MixRecordingTest, AHeadlessRunRecordsTheMixInStepWithTheGame) {
    kt::TempDir dir;
    const std::string script = dir.file("steps.txt");
    kt::writeFile(script, "wait 30\nquit\n");
    const std::string recording = dir.file("mix.raw");
    kt::ProgramChild::Options options;
    options.env = {{"SDL_AUDIODRIVER", "disk"},
                   {"SDL_DISKAUDIOFILE", recording.c_str()},
                   {"SDL_DISKAUDIODELAY", "1"}}; // the device on its own would mix 23 times real speed
    const kt::ProgramRun run = kt::runKobalSlots(
        dir,
        {"--headless", "--lang", "en", "--data-dir", dir.file("data"), "--open", "line", "--script", script},
        options);
    ASSERT_EQ(run.status, 0) << run.output;

    std::ifstream in(recording, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double seconds = static_cast<double>(bytes.size()) / (4.0 * 44100.0);
    // 30 s of game time, and what the device mixed while the program started and ended.
    EXPECT_GE(seconds, 30.0);
    EXPECT_LE(seconds, 31.5);

    // The music from its second to its 28th second: the level of its file (-16.3 dB RMS), untouched.
    const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
    const std::size_t from = 2 * 44100 * 2, to = std::min<std::size_t>(28 * 44100 * 2, bytes.size() / 2);
    ASSERT_LT(from, to);
    double sum = 0.0;
    int peak = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    const double db = 20.0 * std::log10(std::sqrt(sum / static_cast<double>(to - from)) / 32768.0);
    EXPECT_NEAR(db, -16.3, 1.0);
    EXPECT_LT(peak, 32767);
}

} // namespace
