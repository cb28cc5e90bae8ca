// Checks the content the build makes in Resources/: every sound the game plays is a clean MP3 of the right
// length, decodes and does not clip; the bitmap fonts parse, point at their page and cover what the game
// writes; the loading screen's images are there with alpha; every SVG source was rendered and every
// language-specific image exists in both languages.
#include "ContentFiles.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// Inspects finished asset files on disk, so a missing or malformed asset shows up as a test
// failure. Tests build absolute paths with res(), hand them to the kc readers (or to SDL_mixer for
// decoded audio), and compare the returned structs with limits written here. An ASSERT guards what
// later lines depend on, such as a successful read before pixels are indexed, while EXPECT lets
// the remaining checks go on. SCOPED_TRACE names the asset in loops whose messages would not. The
// tests share only constant tables, apart from the audio device that DecodedSounds opens once for
// its suite.
const std::string kResources = KOBAL_RESOURCES_DIR;
// Source tree root, needed only to list the SVG originals; everything else is read from
// kResources.
const std::string kSource = KOBAL_SOURCE_DIR;

// Joins with a slash, so rel must be given without a leading one: "sound/coin.mp3" becomes the
// resources directory plus "/sound/coin.mp3".
std::string res(const std::string& rel) {
    return kResources + "/" + rel;
}

// Selects the duration and channel limits a sound must meet, and which files take part in the
// duplicate check on music.
enum class Length { Effect, Music };

// One row of the sound table; path is relative to the resources directory.
struct SoundFile {
    const char* path;
    Length length;
};

// The game's sound table: 32 effects and 6 music tracks.
const SoundFile kSounds[] = {
    {"sound/levelup.mp3", Length::Effect},
    {"sound/button.mp3", Length::Effect},
    {"sound/gaizhang.mp3", Length::Effect},
    {"sound/coinpubu.mp3", Length::Effect},
    {"sound/lockopen.mp3", Length::Effect},
    {"sound/spin_dailybonus.mp3", Length::Effect},
    {"sound/spin_dailybonus_stop.mp3", Length::Effect},
    {"sound/sfx_bigwin.mp3", Length::Effect},
    {"sound/sfx_megawin.mp3", Length::Effect},
    {"sound/coin.mp3", Length::Effect},
    {"sound/coins_group.mp3", Length::Effect},
    {"sound/press_luckyspin.mp3", Length::Effect},
    {"sound/roll_luckyspin.mp3", Length::Effect},
    {"sound/luckywin.mp3", Length::Effect},
    {"sound/3cats_scratch.mp3", Length::Effect},
    {"sound/3cats_win.mp3", Length::Effect},
    {"sound/Line.mp3", Length::Effect},
    {"sound/stick_777.mp3", Length::Effect},
    {"sound/roll_777.mp3", Length::Effect},
    {"sound/roll_777_stop.mp3", Length::Effect},
    {"sound/money_runout.mp3", Length::Effect},
    {"sound/777win.mp3", Length::Effect},
    {"sound/win1.mp3", Length::Effect},
    {"sound/win2.mp3", Length::Effect},
    {"sound/win3.mp3", Length::Effect},
    {"sound/win4.mp3", Length::Effect},
    {"sound/win5.mp3", Length::Effect},
    {"sound/num_up.mp3", Length::Effect},
    {"sound/unlockgame.mp3", Length::Effect},
    {"sound/tap_fail.mp3", Length::Effect},
    {"sound/loading_coin.mp3", Length::Effect},
    {"sound/coins_purchase.mp3", Length::Effect},
    {"sound/music_mainmenu.mp3", Length::Music},
    {"sound/music_3cats.mp3", Length::Music},
    {"sound/music_777.mp3", Length::Music},
    {"sound/music_dailybonus1.mp3", Length::Music},
    {"sound/music_luckyspin.mp3", Length::Music},
    {"sound/loadingmusic.mp3", Length::Music},
};

// Works from the frame headers alone, so it needs no audio device. The first unreadable file ends
// the test, because the figures of a failed probe mean nothing; a wrong rate, length or channel
// count is reported and the loop goes on.
TEST(SoundFiles, EveryFileOfTheTableIsAnMp3OfItsLengthClass) {
    for (const auto& s : kSounds) {
        SCOPED_TRACE(s.path);
        const kc::Mp3Info mp3 = kc::probeMp3(res(s.path));
        ASSERT_TRUE(mp3.ok) << mp3.error;
        EXPECT_EQ(mp3.sampleRate, 44100);
        if (s.length == Length::Effect) {
            // Short enough to fire on a tap, long enough to be heard. Rapidly repeated ticks are the
            // shortest.
            EXPECT_GE(mp3.seconds, 0.05);
            EXPECT_LE(mp3.seconds, 5.0);
            // Effects must be mono and music stereo, so moving a sound to the other class changes
            // the expected channel count as well as the length.
            EXPECT_EQ(mp3.channels, 1);
        } else {
            EXPECT_GE(mp3.seconds, 30.0);
            EXPECT_LE(mp3.seconds, 60.0);
            EXPECT_EQ(mp3.channels, 2);
        }
    }
}

// Compares whole file contents rather than names, so a track copied under a second file name is
// caught. Two different encodings of the same tune would still count as distinct.
TEST(SoundFiles, MusicTracksAreDistinctPerScreen) {
    std::set<std::string> seen;
    for (const auto& s : kSounds) {
        if (s.length == Length::Music) {
            // insert() returns false in second when the same bytes are already in the set, which
            // names the later of the two files.
            EXPECT_TRUE(seen.insert(kc::readAll(res(s.path))).second) << s.path << " repeats another track";
        }
    }
    // Pins the number of music rows as well: adding or removing a track in kSounds means changing
    // this 6.
    EXPECT_EQ(seen.size(), 6u);
}

// Decodes every file with the same library the game plays it with and measures its peak.
class DecodedSounds : public ::testing::Test {
protected:
    // Runs once before the suite's tests, so one device serves them all. A failure here leaves
    // open_ false instead of failing, and the test then skips itself.
    static void SetUpTestSuite() {
        // Has to be set before SDL_Init, which picks the audio driver. The dummy driver lets the
        // test run on machines without sound hardware, and the final 1 overrides a value already
        // in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (SDL_Init(SDL_INIT_AUDIO) != 0) {
            return;
        }
        Mix_Init(MIX_INIT_MP3);
        // Mix_LoadWAV converts to the format opened here. The sample type, the two channels and
        // the 44100 Hz assumed in the test's arithmetic must change together with this call.
        open_ = Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0;
    }
    // Closes in reverse order of opening: the device first, then the mixer, then SDL. The device
    // is closed only if it was opened.
    static void TearDownTestSuite() {
        if (open_) {
            Mix_CloseAudio();
        }
        Mix_Quit();
        SDL_Quit();
    }
    // Static because the suite-level set-up and tear-down run without a fixture object.
    static bool open_;
};
bool DecodedSounds::open_ = false;

TEST_F(DecodedSounds, DecodeAtModerateLevelsWithoutClipping) {
    if (!open_) {
        GTEST_SKIP() << "no audio output to decode with: " << SDL_GetError();
    }
    for (const auto& s : kSounds) {
        SCOPED_TRACE(s.path);
        Mix_Chunk* chunk = Mix_LoadWAV(res(s.path).c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        // The chunk's buffer is raw bytes; it can be read as Sint16 because the device was opened
        // with 16-bit samples in native byte order.
        const auto* samples = reinterpret_cast<const Sint16*>(chunk->abuf);
        // Counts single samples, left and right separately, not stereo pairs.
        const std::size_t count = chunk->alen / sizeof(Sint16);
        int peak = 0;
        double sumSquares = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Widened to int before abs(), since the magnitude of -32768 does not fit in 16 bits.
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
            sumSquares += static_cast<double>(samples[i]) * samples[i];
        }
        // Halved for the two interleaved channels: 88200 samples / 2 / 44100 gives 1.0 second.
        const double seconds = static_cast<double>(count) / 2.0 / 44100.0;
        // Freed before the assertions below, so that an early return cannot leak it. From here on
        // samples points to released memory; only the totals may be used.
        Mix_FreeChunk(chunk);
        // The two sounds played looping are exactly one second of evenly spaced ticks, so they loop without a
        // hiccup once the decoder drops the encoder's delay and padding.
        const std::string path = s.path;
        // Compared as a std::string, because == on the table's const char* would compare
        // addresses. The 0.002 s tolerance is about 88 sample frames.
        if (path == "sound/roll_777.mp3" || path == "sound/roll_luckyspin.mp3") {
            EXPECT_NEAR(seconds, 1.0, 0.002);
        }
        // Also keeps the division in the RMS check below from dividing by zero.
        ASSERT_GT(count, 0u);
        // Normalised near -3 dBFS (0.71 of full scale): never at full scale, never near silent.
        EXPECT_LT(peak, 32000) << "clips";
        // Integer division makes the limit 3276, so the loudest sample must exceed a tenth of full
        // scale. The RMS check that follows catches a file that has one loud click but is
        // otherwise silent.
        EXPECT_GT(peak, 32768 / 10) << "too quiet";
        EXPECT_GT(std::sqrt(sumSquares / static_cast<double>(count)), 100.0) << "nearly silent";
    }
}

const char* const kFonts[] = {"fonts/bmfont_3.fnt", "fonts/bmfont_4.fnt"};

// Cross-checks the text file against itself and against the PNG it names: declared counts against
// parsed entries, declared page size against real size, and each glyph cell against the page
// bounds.
TEST(BitmapFonts, ParseAndReferenceTheirPage) {
    for (const char* path : kFonts) {
        SCOPED_TRACE(path);
        const kc::Fnt fnt = kc::readFnt(res(path));
        ASSERT_TRUE(fnt.ok) << fnt.error;
        ASSERT_EQ(fnt.tags.count("info"), 1u);
        ASSERT_EQ(fnt.tags.count("common"), 1u);
        EXPECT_EQ(fnt.intOf("common", "pages"), 1);
        const int lineHeight = fnt.intOf("common", "lineHeight");
        const int base = fnt.intOf("common", "base");
        EXPECT_GT(lineHeight, 0);
        EXPECT_GT(base, 0);
        EXPECT_LE(base, lineHeight);
        // chars is keyed by id, so two entries sharing an id would fill one slot and fall short of
        // the declared count.
        EXPECT_EQ(fnt.declaredChars, static_cast<int>(fnt.chars.size()));
        EXPECT_EQ(fnt.declaredKernings, static_cast<int>(fnt.kernings.size()));

        // Exactly one page, with id 0; the pages.at(0) below and the check that each character is
        // on page 0 rely on it.
        ASSERT_EQ(fnt.pages.size(), 1u);
        ASSERT_EQ(fnt.pages.count(0), 1u);
        // The page name in the font file is taken relative to the fonts directory.
        const std::string pagePath = res("fonts/" + fnt.pages.at(0));
        const kc::Png page = kc::readPng(pagePath);
        ASSERT_TRUE(page.ok) << pagePath << ": " << page.error;
        EXPECT_TRUE(page.hasAlpha);
        EXPECT_EQ(page.width, fnt.intOf("common", "scaleW"));
        EXPECT_EQ(page.height, fnt.intOf("common", "scaleH"));

        for (const auto& [id, c] : fnt.chars) {
            SCOPED_TRACE("char " + std::to_string(id));
            EXPECT_EQ(c.page, 0);
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            EXPECT_LE(c.x + c.width, page.width);
            EXPECT_LE(c.y + c.height, page.height);
            EXPECT_GT(c.xadvance, 0);
            // A drawn glyph sits within the line, give or take its outline and glow.
            if (c.height > 0) {
                // yoffset counts down from the top of the line. A glyph must therefore start above
                // the baseline and end below the line's top, which leaves room for effects that
                // spill over either edge.
                EXPECT_LT(c.yoffset, base);
                EXPECT_GT(c.yoffset + c.height, 0);
            }
        }
        // Each entry is first id, second id, amount. Both ids must exist in the font, and a zero
        // amount is rejected because it would move nothing.
        for (const auto& k : fnt.kernings) {
            EXPECT_EQ(fnt.chars.count(k[0]), 1u) << "kerning names unknown character " << k[0];
            EXPECT_EQ(fnt.chars.count(k[1]), 1u) << "kerning names unknown character " << k[1];
            EXPECT_NE(k[2], 0);
        }
    }
}

// Goes beyond the metrics: each needed character must have an entry and visible pixels in its
// cell, so a correct table over a blank page still fails.
TEST(BitmapFonts, CoverWhatTheGameWritesWithInkedGlyphs) {
    std::string needed = " 0123456789+-,.%:/x";
    for (char c = 'A'; c <= 'Z'; ++c) {
        needed += c;
        // Maps to the lower-case letter by its distance from 'A': for 'C', 67 - 65 + 97 = 99,
        // which is 'c'.
        needed += static_cast<char>(c - 'A' + 'a');
    }
    for (const char* path : kFonts) {
        SCOPED_TRACE(path);
        const kc::Fnt fnt = kc::readFnt(res(path));
        ASSERT_TRUE(fnt.ok) << fnt.error;
        const kc::Png page = kc::readPng(res("fonts/" + fnt.pages.at(0)));
        ASSERT_TRUE(page.ok);
        for (const char ch : needed) {
            SCOPED_TRACE(std::string("character '") + ch + "'");
            // Character ids are ints, and the cast keeps a char from turning into a negative id
            // where char is signed. For these ASCII characters the code is the id.
            const auto it = fnt.chars.find(static_cast<unsigned char>(ch));
            ASSERT_NE(it, fnt.chars.end());
            // A space needs an entry for its advance but has no ink to look for.
            if (ch == ' ') {
                continue;
            }
            const kc::FntChar& c = it->second;
            ASSERT_GT(c.width, 0);
            int inked = 0;
            for (int y = c.y; y < c.y + c.height; ++y) {
                for (int x = c.x; x < c.x + c.width; ++x) {
                    // Counts only nearly opaque pixels, so a faint glow alone does not pass for a
                    // glyph.
                    inked += page.alphaAt(x, y) > 200 ? 1 : 0;
                }
            }
            EXPECT_GT(inked, 10) << "glyph cell is empty on the page";
        }
        // Digits share one advance so that counting numbers do not jiggle.
        const int advance0 = fnt.chars.at('0').xadvance;
        for (char d = '1'; d <= '9'; ++d) {
            EXPECT_EQ(fnt.chars.at(d).xadvance, advance0) << d;
        }
    }
}

// Uses EXPECT throughout, so one run reports every missing image instead of stopping at the first.
TEST(LoadingImages, ExistWithAlpha) {
    const char* const images[] = {
        "image/loading/loadingbar_downbar.png",
        "image/loading/loadingbar_frame.png",
        "image/loading/logo_chi.png",
        "image/loading/logo_eng.png",
        "image/loading/spin_round.png",
        "image/loading/spin_round_pre.png",
        "image/loading/coins_1.png",
        "image/loading/coins_2.png",
        "image/loading/coins_3.png",
        "image/loading/coins_4.png",
        "image/loading/coins_5.png",
        "image/loading/coins_6.png",
    };
    for (const char* path : images) {
        const kc::Png png = kc::readPng(res(path));
        EXPECT_TRUE(png.ok) << path << ": " << png.error;
        EXPECT_TRUE(png.hasAlpha) << path;
    }
}

// The size is checked exactly, and the two opposite corners (0,0) and (639,1135) must be fully
// opaque.
TEST(LoadingImages, BackgroundFillsTheDesignArea) {
    const kc::Png bg = kc::readPng(res("image/loading/loading_bg.png"));
    ASSERT_TRUE(bg.ok) << bg.error;
    EXPECT_EQ(bg.width, 640);
    EXPECT_EQ(bg.height, 1136);
    EXPECT_EQ(bg.alphaAt(0, 0), 255);
    EXPECT_EQ(bg.alphaAt(639, 1135), 255);
}

TEST(LoadingImages, BarStencilIsOpaqueInsideAndClearOutside) {
    const kc::Png bar = kc::readPng(res("image/loading/loadingbar_downbar.png"));
    ASSERT_TRUE(bar.ok) << bar.error;
    // Wider than the 561 units the coins travel, so every coin starts right of where it lands.
    EXPECT_GT(bar.width, 561);
    EXPECT_GE(bar.height, 36) << "a coin is 36 px tall";
    const int midY = bar.height / 2;
    EXPECT_EQ(bar.alphaAt(bar.width / 2, midY), 255);
    // Four pixels in from the left edge; the next check mirrors it on the right. With a width of
    // 600, column 595 is four short of the last column, 599.
    EXPECT_EQ(bar.alphaAt(4, midY), 255);
    EXPECT_EQ(bar.alphaAt(bar.width - 5, midY), 255);
    // Rounded ends: the corners let nothing through.
    EXPECT_LT(bar.alphaAt(0, 0), 26);
    // An alpha below 26 is about a tenth of full opacity, which tolerates a little antialiasing at
    // the corner.
    EXPECT_LT(bar.alphaAt(bar.width - 1, bar.height - 1), 26);
}

// Measures how wide each frame is along its middle row, then compares the widths to show that the
// coin really turns.
TEST(LoadingImages, CoinFramesAreSmallSpinningCoins) {
    std::vector<int> opaqueWidths;
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE("coins_" + std::to_string(i));
        const kc::Png coin = kc::readPng(res("image/loading/coins_" + std::to_string(i) + ".png"));
        ASSERT_TRUE(coin.ok) << coin.error;
        EXPECT_EQ(coin.width, 36);
        EXPECT_EQ(coin.height, 36);
        EXPECT_EQ(coin.alphaAt(18, 18), 255);
        EXPECT_EQ(coin.alphaAt(0, 0), 0);
        int width = 0;
        for (int x = 0; x < coin.width; ++x) {
            // Half opacity is the cut-off, so soft edge pixels count only when they are mostly
            // covered.
            width += coin.alphaAt(x, 18) > 128 ? 1 : 0;
        }
        opaqueWidths.push_back(width);
    }
    // Frame 1 shows the full face, the middle frames turn it edge-on.
    EXPECT_GE(opaqueWidths[0], 30);
    // The narrowest frame must be under half of frame 1: with a face 34 pixels wide, some frame
    // has to measure 16 or less. An unreadable frame ends the test earlier, so all six widths are
    // present here.
    EXPECT_LT(*std::min_element(opaqueWidths.begin(), opaqueWidths.end()), opaqueWidths[0] / 2);
}

// Lists files under dir (recursively) whose name ends with suffix, as paths relative to dir.
std::vector<std::string> listFiles(const std::string& dir, const std::string& suffix,
                                   const std::string& rel = "") {
    std::vector<std::string> out;
    DIR* d = opendir((dir + "/" + rel).c_str());
    // A directory that cannot be opened gives an empty list, not an error. Callers must check that
    // they found something, or their loops would pass without testing anything.
    if (d == nullptr) {
        return out;
    }
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // Without this skip the recursion would re-enter the same directory or climb to its
        // parent.
        if (name == "." || name == "..") {
            continue;
        }
        const std::string child = rel.empty() ? name : rel + "/" + name;
        struct stat st {};
        if (::stat((dir + "/" + child).c_str(), &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // Passes child as the new rel while dir stays the same, so results from deeper levels
            // are already relative to the starting directory and can be appended as they are.
            const auto sub = listFiles(dir, suffix, child);
            out.insert(out.end(), sub.begin(), sub.end());
        } else if (name.size() > suffix.size() &&
                   name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.push_back(child);
        }
    }
    closedir(d);
    // readdir returns entries in no set order; sorting makes failures appear in the same sequence
    // on each run.
    std::sort(out.begin(), out.end());
    return out;
}

// Full-screen backgrounds ("bg" in the name) are opaque; everything else is drawn over something and has
// alpha.
TEST(ArtKit, EverySvgSourceWasRenderedToAPng) {
    const auto sources = listFiles(kSource + "/content/art", ".svg");
    // Guards against a wrong source path, with which the loop below would check nothing and pass.
    ASSERT_FALSE(sources.empty());
    for (const auto& svg : sources) {
        // Drops the four characters of ".svg". The art folder mirrors the resources layout, so
        // "image/a.svg" is looked up as "image/a.png" there.
        const std::string png = svg.substr(0, svg.size() - 4) + ".png";
        const kc::Png image = kc::readPng(res(png));
        EXPECT_TRUE(image.ok) << png << ": " << image.error;
        // Searches the whole relative path, so "bg" in a folder name also exempts an image from
        // the alpha check.
        if (png.find("bg") == std::string::npos) {
            EXPECT_TRUE(image.hasAlpha) << png;
        }
    }
}

// Each image is tried against both suffixes, so a missing partner is found whichever language is
// the one present.
TEST(ArtKit, EveryCaptionImageComesInBothLanguages) {
    const auto images = listFiles(kResources + "/image", ".png");
    std::set<std::string> all(images.begin(), images.end());
    int pairs = 0;
    for (const auto& path : images) {
        for (const auto& [mine, other] : {std::pair<std::string, std::string>{"_chi.png", "_eng.png"},
                                          std::pair<std::string, std::string>{"_eng.png", "_chi.png"}}) {
            if (path.size() > mine.size() &&
                path.compare(path.size() - mine.size(), mine.size(), mine) == 0) {
                // Swaps only the ending: "loading/logo_chi.png" looks for "loading/logo_eng.png"
                // in the same folder.
                const std::string sibling = path.substr(0, path.size() - mine.size()) + other;
                EXPECT_EQ(all.count(sibling), 1u) << path << " has no " << sibling;
                // Counts captioned files, not couples; a complete pair adds two. The check after
                // the loop needs only one, to prove that the listing was not empty.
                ++pairs;
            }
        }
    }
    EXPECT_GT(pairs, 0);
}

} // namespace

namespace {

// The <string> or number that follows <key>name</key> in a property list, or "" when the key is missing.
std::string plistValue(const std::string& xml, const std::string& key) {
    const std::string tag = "<key>" + key + "</key>";
    const auto at = xml.find(tag);
    if (at == std::string::npos) {
        return "";
    }
    // Skips to the end of the next tag, whatever its type, and the value runs up to the following
    // '<'. For <key>duration</key><real>2.5</real> the result is "2.5". If either search fails,
    // npos carries through to the final test and gives "".
    const auto open = xml.find('>', xml.find('<', at + tag.size()));
    const auto close = xml.find('<', open);
    return open == std::string::npos || close == std::string::npos ? ""
                                                                   : xml.substr(open + 1, close - open - 1);
}

TEST(ParticleDescriptions, NameTheirTextureAndEmitParticles) {
    const char* const files[] = {"particle/777_bg_particle.plist", "particle/earnmoneyparticle.plist",
                                 "particle/effect_drop_coin.plist", "particle/effect_levelup.plist",
                                 "particle/gift_sprite_effect.plist"};
    for (const char* path : files) {
        SCOPED_TRACE(path);
        const std::string xml = kc::readAll(res(path));
        ASSERT_FALSE(xml.empty());
        EXPECT_NE(xml.find("<plist"), std::string::npos);
        // A missing key gives "", which atoi and atof turn into 0, so these checks cover absence
        // as well as a zero value.
        EXPECT_GT(std::atoi(plistValue(xml, "maxParticles").c_str()), 0);
        EXPECT_GT(std::atof(plistValue(xml, "particleLifespan").c_str()), 0.0);
        // Only presence is required; the value itself, negative or not, is left open.
        EXPECT_FALSE(plistValue(xml, "duration").empty());
        const std::string texture = plistValue(xml, "textureFileName");
        // Must stop here when empty, or the path below would name the particle folder instead of
        // an image.
        ASSERT_FALSE(texture.empty());
        const kc::Png png = kc::readPng(res("particle/" + texture));
        EXPECT_TRUE(png.ok && png.hasAlpha) << texture << ": " << png.error;
    }
}

// The happy slot's reels: ten digit pictures that each fit one 150 px cell, inked enough to read and all
// different, in a window that is opaque but for its rounded corners (it is also the reel's mask).
TEST(HappySlotImages, TheTenDigitsFitACellAndDiffer) {
    // Keeps the decoded pixels of the digits read so far, so each new one is compared with all
    // before it.
    std::vector<std::vector<std::uint8_t>> seen;
    for (int d = 0; d <= 9; ++d) {
        SCOPED_TRACE(d);
        const kc::Png digit = kc::readPng(res("image/font_num/type1/" + std::to_string(d) + ".png"));
        ASSERT_TRUE(digit.ok) << digit.error;
        EXPECT_TRUE(digit.hasAlpha);
        EXPECT_LE(digit.height, 150) << "taller than a cell";
        EXPECT_GE(digit.height, 110) << "too small to read at the cell's pitch";
        EXPECT_LE(digit.width, 170) << "wider than the reel window";
        int inked = 0;
        for (int y = 0; y < digit.height; ++y) {
            for (int x = 0; x < digit.width; ++x) {
                inked += digit.alphaAt(x, y) > 128 ? 1 : 0;
            }
        }
        // Requires more than a twelfth of the picture to be inked: a 100 by 120 digit needs over
        // 1000 pixels at more than half opacity.
        EXPECT_GT(inked, digit.width * digit.height / 12) << "too little ink";
        EXPECT_EQ(digit.alphaAt(0, 0), 0) << "a transparent surround";
        for (const auto& other : seen) {
            EXPECT_NE(other, digit.rgba) << "the same picture as another digit";
        }
        seen.push_back(digit.rgba);
    }
    const kc::Png window = kc::readPng(res("image/happyslot/yyl_scroll.png"));
    ASSERT_TRUE(window.ok) << window.error;
    EXPECT_GE(window.height, 150) << "shows at least the centre cell";
    // Opaque across the middle and along the edges; only the rounded corners are clear.
    const int w = window.width, h = window.height;
    // The last two points lie ten pixels in from opposite corners and must already be opaque,
    // which limits how far the rounding may reach.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{w / 2, h / 2},
                                                               {0, h / 2},
                                                               {w - 1, h / 2},
                                                               {w / 2, 0},
                                                               {w / 2, h - 1},
                                                               {10, 10},
                                                               {w - 11, h - 11}}) {
        EXPECT_EQ(window.alphaAt(x, y), 255) << x << "," << y;
    }
    EXPECT_LT(window.alphaAt(0, 0), 128);
}

} // namespace
