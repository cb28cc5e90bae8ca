// bench-frame: the heaviest frame the screens make so far, as the player would meet it on a machine: the
// title bar with both news banners scrolling, the experience bar filling level after level, and a mega win
// counting up under its rain of coins. The screen is the one `kobal-slots --open` shows (OpenScreen on
// the built content, services started as at start-up), drawn every frame into the offscreen GL ES 2
// framebuffer (EGL; Mesa's llvmpipe without a GPU), which is the path the game's headless runs and
// screenshots take. Each frame is the director's frame of 1/60 s, then glFinish.
//
// The scene is kept at its heaviest: every 3 s of game time (when a count-up ends, before the pop-up's
// 4.5 s life does) a new mega win opens in place of the old, each banner keeps one message scrolling and
// one waiting, and the bar has forty levels to fill (40 s, more than a run lasts, so no level-up pop-up
// comes). A warm-up of 3 s comes first (uploads, glyph pages).
//
//   BM_HeaviestFrame       drawn every frame.
//   BM_HeaviestFrameLogic  the same frames with no renderer: the game's and the engine's own work only.
//   BM_LobbyFrame          the lobby as a player flicks it: the carousel coasting up and down with all
//                          five machine buttons (a new flick every 3 s), both banners scrolling, the bonus
//                          clock counting; drawn every frame.
//   BM_LobbyFrameLogic     the same frames with no renderer.
//   BM_StartToFirstLobby   a headless start as `kobal-slots --headless` makes it (launch, the services, the
//                          loading screen's 70 coins on the virtual clock, frames drawn only when asked)
//                          up to the first lobby frame, which is drawn: wall time of the whole and of
//                          drawing that frame, and the frames stepped on the way.
//   BM_LineMidSpin[Logic]  the 777 slot with its three reels running blurred.
//   BM_LineWin[Logic]      the 777 slot presenting a win: sign, flashing lines, lamp.
//   BM_HappySpin[Logic]    the happy slot with its digit reels turning, spin after spin.
//   BM_CatsScratch[Logic]  the three-cats card in play: partly scratched, covers breaking apart.
//   BM_WheelSpin[Logic]    the lucky wheel mid-spin: the disc turning, the lamps chasing, the stage lights
//                          swinging.
//
// Counters: per-frame main-thread CPU time (CLOCK_THREAD_CPUTIME_ID) as median, 95th percentile and
// maximum over the measured frames (cpu_*_ms; the benchmark's own "CPU" column is their mean), draw calls
// per frame (median and maximum), quads per frame, and per frame the distinct textures drawn and the clip
// levels opened (what the draw calls are made of).
#include "OpenScreen.h"

#include "CatCoverNode.h"
#include "CatLayer.h"
#include "CatRules.h"
#include "DesktopHost.h"
#include "ExpProgressBar.h"
#include "GameApplication.h"
#include "HappySlotLayer.h"
#include "Kobal_Sqlite.h"
#include "LineLayer.h"
#include "LoadingLayer.h"
#include "LocalizationReader.h"
#include "LuckySpinLayer.h"
#include "MegaWinLayer.h"
#include "RandomCreator.h"
#include "StartMenuGameButtonLayer.h"
#include "StartMenuLayer.h"
#include "TextBanner.h"
#include "TimerTools.h"
#include "TitleLayer.h"
#include "base/Log.h"
#include "io/FileUtils.h"
#include "platform/HeadlessRunner.h"
#include "platform/OffscreenGL.h"
#include "render/Sprite.h"
#include "render/TextureCache.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <time.h>
#include <vector>

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kRefreshFrames = 180; // a new mega win and banner messages every 3 s
constexpr int kWarmUpFrames = 180;
constexpr int kMegaWin = 888000;

double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

template <class T> T nearestRank(std::vector<T> v, double p) {
    if (v.empty()) {
        return T();
    }
    std::sort(v.begin(), v.end());
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

// Passes everything to the real renderer and notes what the frame's draw calls are made of.
class NotingRenderer : public ke::Renderer {
public:
    explicit NotingRenderer(ke::Renderer& inner) : inner_(inner) {}
    void beginFrame() override {
        textures_.clear();
        clips_ = 0;
        covered_ = 0;
        inner_.beginFrame();
    }
    void endFrame() override {
        inner_.endFrame();
        lastTextures_ = textures_.size();
        lastClips_ = clips_;
        lastOverdraw_ = covered_ / (640.0 * 1136.0);
    }
    void drawQuads(ke::Texture2D* texture, const ke::Quad* quads, std::size_t count,
                   ke::BlendMode blend) override {
        textures_.insert(texture);
        for (std::size_t i = 0; i < count; ++i) {
            const ke::Quad& q = quads[i];
            covered_ += inView(std::abs(cross(q.bl, q.br, q.tl)), {&q.bl, &q.br, &q.tl, &q.tr});
        }
        inner_.drawQuads(texture, quads, count, blend);
    }
    void drawTriangles(ke::Texture2D* texture, const ke::Vertex* vertices, std::size_t vertexCount,
                       const uint16_t* indices, std::size_t indexCount, ke::BlendMode blend) override {
        textures_.insert(texture);
        for (std::size_t i = 0; i + 2 < indexCount; i += 3) {
            const ke::Vertex &a = vertices[indices[i]], &b = vertices[indices[i + 1]],
                             &c = vertices[indices[i + 2]];
            covered_ += inView(std::abs(cross(a, b, c)) / 2.0, {&a, &b, &c});
        }
        inner_.drawTriangles(texture, vertices, vertexCount, indices, indexCount, blend);
    }
    bool takesOutlines() const override { return inner_.takesOutlines(); }
    void drawOutlines(ke::Texture2D* texture, const ke::Vertex* vertices, std::size_t count,
                      ke::BlendMode blend) override {
        textures_.insert(texture);
        constexpr int n = ke::PictureOutline::kCorners;
        static_assert(n == 8, "the corners listed below");
        for (std::size_t i = 0; i < count; ++i) {
            const ke::Vertex* o = vertices + i * n;
            double area = 0;
            for (int k = 1; k + 1 < n; ++k) {
                area += cross(o[0], o[k], o[k + 1]) / 2.0;
            }
            covered_ += inView(std::abs(area), {&o[0], &o[1], &o[2], &o[3], &o[4], &o[5], &o[6], &o[7]});
        }
        inner_.drawOutlines(texture, vertices, count, blend);
    }
    void prepareTexture(ke::Texture2D* texture) override { inner_.prepareTexture(texture); }
    ke::RenderStats getLastFrameStats() const override { return inner_.getLastFrameStats(); }
    bool beginClipStencil(float threshold, bool inverted) override {
        ++clips_;
        return inner_.beginClipStencil(threshold, inverted);
    }
    void endClipStencil() override { inner_.endClipStencil(); }
    void popClip() override { inner_.popClip(); }
    bool pushRenderTarget(ke::Texture2D* target, const ke::Rect& worldRect) override {
        return inner_.pushRenderTarget(target, worldRect);
    }
    void popRenderTarget() override { inner_.popRenderTarget(); }
    ke::Vec2 getPixelsPerUnit() const override { return inner_.getPixelsPerUnit(); }
    bool readFramePixels(ke::Image& out) override { return inner_.readFramePixels(out); }

    std::size_t lastTextures() const { return lastTextures_; }
    unsigned lastClips() const { return lastClips_; }
    // The area of every quad, outline and triangle submitted in the last frame (stencil shapes too, clips not
    // taken off), the part of it inside the 640 x 1136 window, in windows: how many times over the frame's
    // fragments fill the window.
    double lastOverdraw() const { return lastOverdraw_; }

private:
    static double cross(const ke::Vertex& o, const ke::Vertex& a, const ke::Vertex& b) {
        return static_cast<double>(a.x - o.x) * (b.y - o.y) - static_cast<double>(a.y - o.y) * (b.x - o.x);
    }
    // A shape's area times the share of its bounding box inside the window (exact for boxes).
    static double inView(double area, std::initializer_list<const ke::Vertex*> corners) {
        double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
        for (const ke::Vertex* v : corners) {
            x0 = std::min(x0, static_cast<double>(v->x));
            y0 = std::min(y0, static_cast<double>(v->y));
            x1 = std::max(x1, static_cast<double>(v->x));
            y1 = std::max(y1, static_cast<double>(v->y));
        }
        const double box = (x1 - x0) * (y1 - y0);
        if (box <= 0) {
            return 0;
        }
        const double inside = std::max(0.0, std::min(x1, 640.0) - std::max(x0, 0.0)) *
                              std::max(0.0, std::min(y1, 1136.0) - std::max(y0, 0.0));
        return area * inside / box;
    }

    ke::Renderer& inner_;
    std::set<ke::Texture2D*> textures_;
    unsigned clips_ = 0;
    double covered_ = 0, lastOverdraw_ = 0;
    std::size_t lastTextures_ = 0;
    unsigned lastClips_ = 0;
};

ke::OffscreenGL* offscreen() {
    static std::unique_ptr<ke::OffscreenGL> gl = ke::OffscreenGL::create(640, 1136);
    return gl.get();
}

// The game's services on the built content, a save in a fresh folder, the desktop host (network on).
void startGame() {
    static bool started = false;
    if (started) {
        return;
    }
    started = true;
    ke::Log::setConsoleEnabled(false);
    char folder[] = "/tmp/bench-frame-XXXXXX";
    if (::mkdtemp(folder)) {
        ke::FileUtils::getInstance()->setWritablePath(std::string(folder) + "/");
    }
    ke::FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
    DesktopHost* host = DesktopHost::install();
    host->setLanguage("en");
    host->setNetworkAvailable(true);
    LoadingLayer::startServices();
}

// One message scrolling and one waiting on each banner of a title bar.
void topUpBanners(TitleLayer* title) {
    while (title->messageBanner && title->messageBanner->bannerEvents.size() < 2) {
        title->insertMessageEventToTextBanner(kMegaWin, "777", nullptr);
    }
    while (title->spinBanner && title->spinBanner->bannerEvents.size() < 2) {
        title->insertSpinEventToTextBanner(12000, 10);
    }
}

// The screen at its heaviest, kept there.
class HeaviestFrame {
public:
    HeaviestFrame() {
        // A fresh player, fed forty levels at once: the bar fills level after level for 40 s, longer
        // than a run lasts, so no level-up pop-up comes to cover the frame.
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->expLevel = 1;
        record->currentExp = 0;
        OpenRequest title;
        parseOpenTarget("title", title, error_);
        screen_ = OpenScreen::create(title);
        ke::Scene* scene = ke::Scene::create();
        scene->addChild(screen_);
        ke::Director::getInstance()->runWithScene(scene);
        int experience = 0;
        for (int level = 1; level <= 40; ++level) {
            experience += ExpProgressBar::getLevelUpTotalExp(level);
        }
        screen_->titleLayer->updateLabelExp(experience);
        screen_->showWinCongratulations(kMegaWin, true); // posts its win announcement too
        topUpBanners(screen_->titleLayer);
    }
    // One frame of play; every 3 s a new mega win takes the old one's place.
    void frame(bool draw) {
        if (++frames_ % kRefreshFrames == 0) {
            screen_->hideWinCongratulations();
            if (MegaWinLayer* popup = MegaWinLayer::create(kMegaWin, true)) {
                screen_->megaWinLayer = popup;
                screen_->addChild(popup, BaseLayer::MEGA_WIN_Z_ORDER);
            }
            topUpBanners(screen_->titleLayer);
        }
        ke::Director::getInstance()->mainLoop(kFrame, draw ? ke::Director::FrameDrawing::EveryFrame
                                                           : ke::Director::FrameDrawing::WhenAsked);
    }

private:
    OpenScreen* screen_ = nullptr;
    std::string error_;
    long frames_ = 0;
};

// The lobby of a player with a name, today's daily bonus collected: a flick every 3 s, alternately up and
// down, each coasting 2.8 s (392 units, less than the list's 435 of travel, so no bound stops it).
class LobbyFrame {
public:
    LobbyFrame() {
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->setName("Bench");
        record->expLevel = 1;
        record->day = TimerTools().getDay();
        record->isDailyBonusGet = true;
        record->bonusRemainTime = 3725;
        lobby_ = StartMenuLayer::create();
        ke::Scene* scene = ke::Scene::create();
        scene->addChild(lobby_);
        ke::Director::getInstance()->runWithScene(scene);
        topUpBanners(lobby_->titleLayer);
        flick();
    }
    void frame(bool draw) {
        if (++frames_ % kRefreshFrames == 0) {
            flick();
            topUpBanners(lobby_->titleLayer);
        }
        ke::Director::getInstance()->mainLoop(kFrame, draw ? ke::Director::FrameDrawing::EveryFrame
                                                           : ke::Director::FrameDrawing::WhenAsked);
    }

private:
    void flick() {
        up_ = !up_;
        if (lobby_->gameButtonLayer) {
            lobby_->gameButtonLayer->moveSpeed = up_ ? kFlickSpeed : -kFlickSpeed;
        }
    }
    static constexpr float kFlickSpeed = 280.f;

    StartMenuLayer* lobby_ = nullptr;
    long frames_ = 0;
    bool up_ = false;
};

// The 777 slot as the player meets it, on the game's own draws from a fixed generator. Between measured
// frames (prepare) it plays on undrawn until its phase comes round again:
//   MidSpin  all three reels running blurred (hand spins one after another), the lamp pulsing, the
//            shooting stars crossing;
//   Win      the win sign up, three winning lines flashing with their sounds, the lamp flashing (every
//            spin is forced onto the same x5 result on lines 1, 2 and 4, under the big-win threshold).
class LineFrame {
public:
    enum class Phase { MidSpin, Win };

    explicit LineFrame(Phase phase) : phase_(phase) {
        RandomCreator::setThreadDrawSource(&LineFrame::draw, this);
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = 2000000000;
        record->expLevel = 1;
        record->currentExp = 0;
        line_ = LineLayer::create();
        ke::Scene* scene = ke::Scene::create();
        scene->addChild(line_);
        ke::Director::getInstance()->runWithScene(scene);
    }
    ~LineFrame() { RandomCreator::setThreadDrawSource(nullptr, nullptr); }
    LineFrame(const LineFrame&) = delete;
    LineFrame& operator=(const LineFrame&) = delete;

    void prepare() {
        for (int guard = 0; !ready() && guard < 100000; ++guard) {
            ke::Director::getInstance()->mainLoop(kFrame, ke::Director::FrameDrawing::WhenAsked);
        }
    }
    void frame(bool draw) {
        ke::Director::getInstance()->mainLoop(kFrame, draw ? ke::Director::FrameDrawing::EveryFrame
                                                           : ke::Director::FrameDrawing::WhenAsked);
    }

private:
    bool ready() {
        if (!line_->isSpinning) {
            if (phase_ == Phase::Win) {
                static const int kThreesOnThreeLines[9] = {3, 3, 3, 3, 3, 6, 0, 2, 3};
                forced_.assign(kThreesOnThreeLines, kThreesOnThreeLines + 9);
            }
            line_->spinButtonFunc();
        }
        if (phase_ == Phase::Win) {
            return line_->spriteWin->isVisible();
        }
        for (const scroll_struct& reel : line_->scrollLines) {
            if (!reel.isBlurred) {
                return false;
            }
        }
        return true;
    }
    // The result cells of a forced spin, then xorshift64* for everything else.
    static int draw(void* context, int low, int high) {
        auto* self = static_cast<LineFrame*>(context);
        if (!self->forced_.empty() && self->line_->isSpinning &&
            self->line_->scrollLines[0].sprites.empty()) {
            const int value = self->forced_.front();
            self->forced_.pop_front();
            return value;
        }
        uint64_t& x = self->state_;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return low +
               static_cast<int>(((x * 0x2545F4914F6CDD1Dull) >> 33) % static_cast<uint64_t>(high - low + 1));
    }

    Phase phase_;
    LineLayer* line_ = nullptr;
    std::deque<int> forced_;
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

struct LineMidSpinFrame : LineFrame {
    LineMidSpinFrame() : LineFrame(Phase::MidSpin) {}
};
struct LineWinFrame : LineFrame {
    LineWinFrame() : LineFrame(Phase::Win) {}
};

// The happy slot with its reels turning, on the game's own draws from a fixed generator: between measured
// frames (prepare) a new spin starts as soon as the last one has paid, so every measured frame has at least
// one reel running; prizes come with their lamp and pop-ups as they fall.
class HappySpinFrame {
public:
    HappySpinFrame() {
        RandomCreator::setThreadDrawSource(&HappySpinFrame::draw, this);
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = 2000000000;
        record->expLevel = 5;
        record->currentExp = 0;
        record->isDailyBonusUsed = true;
        happy_ = HappySlotLayer::create();
        ke::Scene* scene = ke::Scene::create();
        scene->addChild(happy_);
        ke::Director::getInstance()->runWithScene(scene);
    }
    ~HappySpinFrame() { RandomCreator::setThreadDrawSource(nullptr, nullptr); }
    HappySpinFrame(const HappySpinFrame&) = delete;
    HappySpinFrame& operator=(const HappySpinFrame&) = delete;

    void prepare() {
        if (!happy_->isSpinning()) {
            happy_->buttonCallBackSpin(nullptr, 2);
        }
    }
    void frame(bool draw) {
        ke::Director::getInstance()->mainLoop(kFrame, draw ? ke::Director::FrameDrawing::EveryFrame
                                                           : ke::Director::FrameDrawing::WhenAsked);
    }

private:
    static int draw(void* context, int low, int high) {
        uint64_t& x = static_cast<HappySpinFrame*>(context)->state_;
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return low +
               static_cast<int>(((x * 0x2545F4914F6CDD1Dull) >> 33) % static_cast<uint64_t>(high - low + 1));
    }

    HappySlotLayer* happy_ = nullptr;
    uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

// xorshift64*, the fixed generator the scenes below draw from instead of the game's random source.
int xorshiftDraw(uint64_t& x, int low, int high) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return low +
           static_cast<int>(((x * 0x2545F4914F6CDD1Dull) >> 33) % static_cast<uint64_t>(high - low + 1));
}

// The three-cats card in play, on the game's own deals from a fixed generator: a cell is scratched every
// quarter second, so two covers are usually breaking apart at once, until four cells are open; then,
// between measured frames (prepare), the card is finished undrawn (the rest uncovered, settled, its result
// shown) and the next one dealt. Cells are scratched as a tap on them does, lucky cats left covered, so
// the card never settles in a measured frame.
class CatsScratchFrame {
public:
    CatsScratchFrame() {
        RandomCreator::setThreadDrawSource(&CatsScratchFrame::draw, this);
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = 2000000000;
        record->expLevel = 15;
        record->currentExp = 0;
        cats_ = CatLayer::create();
        ke::Scene* scene = ke::Scene::create();
        scene->addChild(cats_);
        ke::Director::getInstance()->runWithScene(scene);
    }
    ~CatsScratchFrame() { RandomCreator::setThreadDrawSource(nullptr, nullptr); }
    CatsScratchFrame(const CatsScratchFrame&) = delete;
    CatsScratchFrame& operator=(const CatsScratchFrame&) = delete;

    void prepare() {
        if (scratched_ >= kScratchedPerCard && frames_ >= kScratchFrames) {
            cats_->buttonCallBackStart(nullptr, 2); // the rest at once, settled a moment later
            for (int guard = 0; (cats_->isPlaying || cats_->isShowingGift) && guard < 60 * 10; ++guard) {
                ke::Director::getInstance()->mainLoop(kFrame, ke::Director::FrameDrawing::WhenAsked);
            }
        }
        if (!cats_->isPlaying && !cats_->isShowingGift) {
            cats_->buttonCallBackStart(nullptr, 2);
            scratched_ = 0;
            frames_ = kScratchFrames;
        }
        if (frames_ >= kScratchFrames && scratched_ < kScratchedPerCard && scratchOne()) {
            ++scratched_;
            frames_ = 0;
        }
    }
    void frame(bool draw) {
        ++frames_;
        ke::Director::getInstance()->mainLoop(kFrame, draw ? ke::Director::FrameDrawing::EveryFrame
                                                           : ke::Director::FrameDrawing::WhenAsked);
    }

private:
    static constexpr int kScratchFrames = 15;
    static constexpr int kScratchedPerCard = 4;

    // Uncovers the first covered cell that is no lucky cat (a card has six of them).
    bool scratchOne() {
        for (auto& column : cats_->coverNodes) {
            for (CatCoverNode* cell : column) {
                if (cell && !cell->isErased && cell->giftType != CAT_GIFT_LUCKY) {
                    cell->eraseCover();
                    return true;
                }
            }
        }
        return false;
    }
    static int draw(void* context, int low, int high) {
        return xorshiftDraw(static_cast<CatsScratchFrame*>(context)->state_, low, high);
    }

    CatLayer* cats_ = nullptr;
    int scratched_ = 0;
    int frames_ = 0;
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// The lucky wheel mid-spin, on the game's own draws from a fixed generator: the disc turning (each spin
// takes about four seconds), the lamps chasing, the stage lights swinging under the rolling sound. Between
// measured frames (prepare) a spin that has come to rest is let finish undrawn and the next one started at
// once; prizes come with their highlight and pop-ups as they fall.
class WheelSpinFrame {
public:
    WheelSpinFrame() {
        RandomCreator::setThreadDrawSource(&WheelSpinFrame::draw, this);
        Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
        record->money = 2000000000;
        record->expLevel = 10;
        record->currentExp = 0;
        wheel_ = LuckySpinLayer::create();
        ke::Scene* scene = ke::Scene::create();
        scene->addChild(wheel_);
        ke::Director::getInstance()->runWithScene(scene);
    }
    ~WheelSpinFrame() { RandomCreator::setThreadDrawSource(nullptr, nullptr); }
    WheelSpinFrame(const WheelSpinFrame&) = delete;
    WheelSpinFrame& operator=(const WheelSpinFrame&) = delete;

    void prepare() {
        for (int guard = 0; wheel_->isSpinning && !(wheel_->remainSpinAngle > 0.f) && guard < 60; ++guard) {
            ke::Director::getInstance()->mainLoop(kFrame, ke::Director::FrameDrawing::WhenAsked);
        }
        if (!wheel_->isSpinning) {
            wheel_->buttonCallBackStart(nullptr, 2);
        }
    }
    void frame(bool draw) {
        ke::Director::getInstance()->mainLoop(kFrame, draw ? ke::Director::FrameDrawing::EveryFrame
                                                           : ke::Director::FrameDrawing::WhenAsked);
    }

private:
    static int draw(void* context, int low, int high) {
        return xorshiftDraw(static_cast<WheelSpinFrame*>(context)->state_, low, high);
    }

    LuckySpinLayer* wheel_ = nullptr;
    uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

// Scenes that keep a state by playing on between measured frames say so with prepare(); the others are
// measured frame after frame.
template <class Scene> auto prepareFrame(Scene& scene, int) -> decltype(scene.prepare()) {
    scene.prepare();
}
template <class Scene> void prepareFrame(Scene& /*scene*/, long) {}

template <class Scene> void runFrames(benchmark::State& state, bool draw) {
    startGame();
    ke::OffscreenGL* gl = draw ? offscreen() : nullptr;
    if (draw && !gl) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    ke::Director* director = ke::Director::getInstance();
    director->reset();
    std::unique_ptr<NotingRenderer> noting;
    if (gl) {
        noting = std::make_unique<NotingRenderer>(*gl->getRenderer());
        director->setRenderer(noting.get());
    } else {
        director->setRenderer(nullptr);
    }
    {
        Scene scene;
        for (int i = 0; i < kWarmUpFrames; ++i) {
            prepareFrame(scene, 0);
            scene.frame(draw);
        }
        if (gl) {
            glFinish();
        }
        std::vector<double> cpu;
        std::vector<unsigned> calls, quads, textures, clips;
        std::vector<double> overdraw;
        for (auto _ : state) {
            state.PauseTiming();
            prepareFrame(scene, 0);
            state.ResumeTiming();
            double before = threadCpuMs();
            scene.frame(draw);
            if (gl) {
                glFinish();
            }
            cpu.push_back(threadCpuMs() - before);
            if (noting) {
                ke::RenderStats stats = noting->getLastFrameStats();
                calls.push_back(stats.drawCalls);
                quads.push_back(stats.quads);
                textures.push_back(static_cast<unsigned>(noting->lastTextures()));
                clips.push_back(noting->lastClips());
                overdraw.push_back(noting->lastOverdraw());
            }
        }
        state.counters["cpu_median_ms"] = nearestRank(cpu, 50);
        state.counters["cpu_p95_ms"] = nearestRank(cpu, 95);
        state.counters["cpu_max_ms"] = nearestRank(cpu, 100);
        if (noting) {
            state.counters["draw_calls_median"] = nearestRank(calls, 50);
            state.counters["draw_calls_max"] = nearestRank(calls, 100);
            state.counters["quads_median"] = nearestRank(quads, 50);
            state.counters["textures_median"] = nearestRank(textures, 50);
            state.counters["clips_median"] = nearestRank(clips, 50);
            state.counters["overdraw_median"] = nearestRank(overdraw, 50);
        }
    }
    director->reset();
    ke::TextureCache::getInstance()->removeUnusedTextures();
    director->setRenderer(nullptr);
}

void BM_HeaviestFrame(benchmark::State& state) {
    runFrames<HeaviestFrame>(state, true);
}
void BM_HeaviestFrameLogic(benchmark::State& state) {
    runFrames<HeaviestFrame>(state, false);
}
void BM_LobbyFrame(benchmark::State& state) {
    runFrames<LobbyFrame>(state, true);
}
void BM_LobbyFrameLogic(benchmark::State& state) {
    runFrames<LobbyFrame>(state, false);
}
void BM_LineMidSpin(benchmark::State& state) {
    runFrames<LineMidSpinFrame>(state, true);
}
void BM_LineMidSpinLogic(benchmark::State& state) {
    runFrames<LineMidSpinFrame>(state, false);
}
void BM_LineWin(benchmark::State& state) {
    runFrames<LineWinFrame>(state, true);
}
void BM_LineWinLogic(benchmark::State& state) {
    runFrames<LineWinFrame>(state, false);
}

void BM_HappySpin(benchmark::State& state) {
    runFrames<HappySpinFrame>(state, true);
}
void BM_HappySpinLogic(benchmark::State& state) {
    runFrames<HappySpinFrame>(state, false);
}

void BM_CatsScratch(benchmark::State& state) {
    runFrames<CatsScratchFrame>(state, true);
}
void BM_CatsScratchLogic(benchmark::State& state) {
    runFrames<CatsScratchFrame>(state, false);
}
void BM_WheelSpin(benchmark::State& state) {
    runFrames<WheelSpinFrame>(state, true);
}
void BM_WheelSpinLogic(benchmark::State& state) {
    runFrames<WheelSpinFrame>(state, false);
}

// A headless start, as the program's: the game launched on the headless runner with the offscreen GL
// renderer, frames stepped undrawn until the lobby runs, then its first frame drawn.
void BM_StartToFirstLobby(benchmark::State& state) {
    startGame();
    ke::OffscreenGL* gl = offscreen();
    if (!gl) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    ke::Director* director = ke::Director::getInstance();
    std::vector<double> wall;
    std::vector<double> drawing; // of the whole: drawing the first lobby frame (its pictures uploaded)
    long frames = 0;
    for (auto _ : state) {
        director->reset();
        director->setRenderer(gl->getRenderer());
        Kobal_Sqlite::resetForTests(); // a start reads its record afresh
        timespec start{};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        GameApplication app;
        ke::HeadlessRunner runner;
        runner.setFrameDrawing(ke::Director::FrameDrawing::WhenAsked);
        if (!runner.launch(app)) {
            state.SkipWithError("the game did not start");
            return;
        }
        frames = 0;
        auto lobbyRuns = [director] {
            ke::Scene* scene = director->getRunningScene();
            return scene && !scene->getChildren().empty() &&
                   dynamic_cast<StartMenuLayer*>(scene->getChildren().front()) != nullptr;
        };
        while (!lobbyRuns() && frames < 60 * 60) {
            runner.step();
            ++frames;
        }
        timespec reached{};
        ::clock_gettime(CLOCK_MONOTONIC, &reached);
        director->drawFrame();
        glFinish();
        timespec end{};
        ::clock_gettime(CLOCK_MONOTONIC, &end);
        auto ms = [](const timespec& a, const timespec& b) {
            return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 +
                   static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-6;
        };
        wall.push_back(ms(start, end));
        drawing.push_back(ms(reached, end));
        director->reset();
        ke::TextureCache::getInstance()->removeAllTextures(); // every start uploads its pictures afresh
    }
    state.counters["wall_median_ms"] = nearestRank(wall, 50);
    state.counters["wall_max_ms"] = nearestRank(wall, 100);
    state.counters["first_draw_median_ms"] = nearestRank(drawing, 50);
    state.counters["frames_to_lobby"] = static_cast<double>(frames);
    director->setRenderer(nullptr);
}

// 30 s of game time: ten refresh cycles.
BENCHMARK(BM_HeaviestFrame)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaviestFrameLogic)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LobbyFrame)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LobbyFrameLogic)->Iterations(1800)->Unit(benchmark::kMillisecond);
// The 777 slot: 1800 measured frames in each phase.
BENCHMARK(BM_LineMidSpin)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineMidSpinLogic)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineWin)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineWinLogic)->Iterations(1800)->Unit(benchmark::kMillisecond);
// The happy slot: 1800 measured frames of turning reels.
BENCHMARK(BM_HappySpin)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HappySpinLogic)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatsScratch)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatsScratchLogic)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelSpin)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelSpinLogic)->Iterations(1800)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstLobby)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
