// kobal-slots in a web page: the same game and engine as the desktop program, in the page's canvas.
//
// The content comes in two packages the page downloads (both mounted at /Resources): the first holds what
// the loading screen draws and plays, the second the rest, which arrives while the loading screen runs (the
// game waits for it before it leaves the loading screen). The save lives in /kobal-data,
// kept in the browser's IndexedDB (WebStorage). The host is the desktop stand-in with the page's answers:
// the language from the address (?lang=zh or ?lang=en) or else navigator.language, the network from
// navigator.onLine, a purchase confirmed with the page's own dialog (naming the offer's coins and price),
// the advertisement stand-in drawn over the game. ?mute=1 plays no sound; ?clock=steps runs the game on a
// stepped clock (kobal_web_advance); ?open=NAME starts straight into a machine, the lobby, the store, the
// gift pop-up, a rules page (hint:KIND) or an unlock pop-up (unlock:KIND), as the desktop's --open does
// (anything else is ignored). The page can stop the game (another tab takes it over: the record is
// saved first) and send it the back key (the phone's back gesture).
//
// For the page and its tests the program exports a few read-only looks at the game: the scene tree as JSON,
// the centre of a named node on the canvas, the player's name and wallet, and frame times.
#include "DesktopHost.h"
#include "DesktopOverlay.h"
#include "Kobal_Sqlite.h"
#include "OpenScreen.h"
#include "OpenTarget.h"
#include "SceneQuery.h"
#include "StartEntry.h"
#include "ThirdPartyManager.h"
#include "audio/AudioPlayer.h"
#include "audio/SdlMixerAudioBackend.h"
#include "base/Log.h"
#include "io/FileUtils.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "platform/web/WebRunner.h"
#include "platform/web/WebStorage.h"
#include "scene/Director.h"
#include "scene/Scene.h"

#include <emscripten.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kResources = "/Resources";
constexpr const char* kDataDir = "/kobal-data";
// In the first package: the content paths of the second, which the page downloads once the game runs.
constexpr const char* kLaterContent = "later-content.txt";

} // namespace

// The page's side (page.js).
extern "C" {
char* kobal_page_language(); // malloc'd: ?lang=... first, then navigator.language
int kobal_page_muted();
int kobal_page_stepped(); // ?clock=steps
int kobal_page_online();
// Asks the player; the answer comes back through kobal_web_purchase_answer(ticket, confirmed).
void kobal_page_confirm_purchase(int ticket, const char* product, const char* offer);
void kobal_page_mark(const char* name);
void kobal_page_screen(const char* type);
void kobal_page_event(const char* name); // calls Module[name]() when the page has it
int kobal_page_later_content_in();       // the second package's files are in the file system
void kobal_page_waiting(int waiting);    // a screen waits for the second package (its progress is shown)
char* kobal_page_open();                 // malloc'd ?open=...; null when not asked
}

namespace {

std::unique_ptr<ke::WebRunner> runner;
std::vector<double> frameTimes;
std::string lastScreen;
std::string answer;                                       // the text the last exported look returned
std::map<int, std::function<void(bool)>> purchaseAnswers; // by ticket, until the page answers
int nextTicket = 1;
bool stopRequested = false; // another tab took the game over before it started here
OpenRequest openRequest;    // ?open=NAME: the game starts straight into one screen
std::unique_ptr<OpenApplication> opened;

// What ?open= may start into on the page: the screens and pages a player could look at, never a piece
// that pays (the level-up reward, the daily bonus) or renames the player. A machine opens whatever the
// player's level, as the desktop's --open does.
bool openableOnThePage(const OpenRequest& request) {
    static const std::vector<std::string> names = {"line",  "happy", "wheel", "cats",  "lobby",
                                                   "store", "gift",  "hint",  "unlock"};
    return request.target &&
           std::find(names.begin(), names.end(), std::string(request.target->name)) != names.end();
}

void readOpenRequest() {
    char* asked = kobal_page_open();
    if (!asked) {
        return;
    }
    std::string text = asked;
    std::free(asked);
    std::string error;
    OpenRequest request;
    if (!parseOpenTarget(text, request, error)) {
        ke::logAt(ke::LogLevel::Warning, "web", "?open=%s is ignored: %s", text.c_str(), error.c_str());
    } else if (!openableOnThePage(request)) {
        ke::logAt(ke::LogLevel::Warning, "web", "?open=%s is ignored: the page does not open it",
                  text.c_str());
    } else {
        openRequest = request;
    }
}

// The screen the running scene shows: its first child (the loading screen, the lobby, a machine).
std::string runningScreen() {
    ke::Scene* scene = ke::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) {
        return "";
    }
    return scene->getChildren().front()->getTypeName();
}

void afterFrame(double ms) {
    if (frameTimes.size() < 100000) {
        frameTimes.push_back(ms);
    }
    if (runner->frames() == 1) {
        kobal_page_mark("kobal-first-frame");
    }
    std::string screen = runningScreen();
    if (screen != lastScreen) {
        lastScreen = screen;
        kobal_page_screen(screen.c_str());
    }
}

void setUpHost() {
    DesktopHost* host = DesktopHost::install();
    if (char* lang = kobal_page_language()) {
        host->setLanguage(lang);
        std::free(lang);
    }
    DesktopOverlay::install(*host); // the advertisement stand-in is drawn over the game
    host->setPurchaseConfirm([](const std::string& product, std::function<void(bool)> answerIt) {
        int ticket = nextTicket++;
        purchaseAnswers[ticket] = std::move(answerIt);
        kobal_page_confirm_purchase(ticket, product.c_str(), DesktopOverlay::offerText(product).c_str());
    });
    // The network is the page's own answer, read each time the game asks.
    if (auto* registry = dynamic_cast<ke::HostRegistry*>(ke::Host::getEnvironment())) {
        registry->installStaticBooleanMethod(ThirdPartyManager::HOST_ACTIVITY_CLASS, "isNetOk", "()Z",
                                             [](const ke::HostArgs&) { return kobal_page_online() != 0; });
    }
}

void startGame(bool /*storageLoaded*/) {
    if (openRequest.target && ke::FileUtils::getInstance()->isAnythingArriving()) {
        // No loading screen to wait on: the screen asked for opens once its files are there (the arrival
        // ends the wait).
        ke::FileUtils::getInstance()->beginArrivalWait();
        ke::FileUtils::getInstance()->whenArrived([] { startGame(true); });
        return;
    }
    if (stopRequested) {
        ke::logAt(ke::LogLevel::Info, "web", "the game is played in another tab; it does not start here");
        return;
    }
    if (!kobal_page_muted()) {
        ke::AudioPlayer::setBackend(std::make_unique<ke::SdlMixerAudioBackend>());
    }
    if (openRequest.target) {
        opened = std::make_unique<OpenApplication>(openRequest);
    } else {
        kobal_app_init(nullptr, nullptr);
    }
    ke::Application* app = ke::Application::getInstance();
    runner = std::make_unique<ke::WebRunner>();
    runner->setFrameObserver(afterFrame);
    runner->setStepped(kobal_page_stepped() != 0);
    if (!app || !runner->start(*app)) {
        ke::logAt(ke::LogLevel::Error, "web", "the game did not start");
        kobal_page_event("onGameFailed");
    }
}

// Until the page has the second package in, its files are on their way: screens wait for them, sounds
// wait or are skipped, and none is logged as missing.
void awaitLaterContent() {
    if (kobal_page_later_content_in()) {
        return;
    }
    ke::FileUtils* files = ke::FileUtils::getInstance();
    std::string list = files->getStringFromFile(kLaterContent);
    std::vector<std::string> paths;
    std::istringstream lines(list);
    for (std::string path; std::getline(lines, path);) {
        if (!path.empty()) {
            paths.push_back(path);
        }
    }
    files->setArriving(paths);
    // While a screen waits for them, the page shows how far their download has come.
    files->setArrivalWaitObserver([](bool waiting) { kobal_page_waiting(waiting ? 1 : 0); });
    ke::logAt(ke::LogLevel::Info, "web", "%zu content files are still on their way", paths.size());
}

} // namespace

extern "C" {

// The page has the second package's files in the file system.
EMSCRIPTEN_KEEPALIVE void kobal_web_content_arrived() {
    if (ke::FileUtils::getInstance()->isAnythingArriving()) {
        ke::logAt(ke::LogLevel::Info, "web", "the rest of the content has arrived");
    }
    ke::FileUtils::getInstance()->arrived();
}

// The page's answer to a purchase question (kobal_page_confirm_purchase).
EMSCRIPTEN_KEEPALIVE void kobal_web_purchase_answer(int ticket, int confirmed) {
    auto it = purchaseAnswers.find(ticket);
    if (it == purchaseAnswers.end()) {
        ke::logAt(ke::LogLevel::Warning, "web", "an answer to purchase question %d, which is not open",
                  ticket);
        return;
    }
    std::function<void(bool)> reply = std::move(it->second);
    purchaseAnswers.erase(it);
    reply(confirmed != 0);
}

// Another tab takes the game over: the record is saved and the game stops at once (a page in the
// background runs no frames). The page is told as at the back key's end (Module.onGameEnded). 1 when a
// running game was stopped; a game that has not started yet never starts.
EMSCRIPTEN_KEEPALIVE int kobal_web_stop() {
    stopRequested = true;
    if (!runner || !runner->isRunning()) {
        return 0;
    }
    Kobal_Sqlite::getInstance()->saveUserData();
    runner->stop();
    return 1;
}

// The phone's back gesture: the back key, as Escape is.
EMSCRIPTEN_KEEPALIVE void kobal_web_back() {
    if (runner && runner->isRunning()) {
        runner->sendBackKey();
    }
}

// The running scene's tree as JSON (see SceneQuery::dumpJson); "null" with no scene.
EMSCRIPTEN_KEEPALIVE const char* kobal_web_scene_json() {
    ke::Scene* scene = ke::Director::getInstance()->getRunningScene();
    answer = scene ? SceneQuery::dumpJson(scene) : "null";
    return answer.c_str();
}

// Where to touch a node: the centre of the topmost visible node with that name path, and its width and
// height on screen, as fractions of the canvas from its top-left corner ("[x, y, w, h]"), or "null" when
// none is shown.
EMSCRIPTEN_KEEPALIVE const char* kobal_web_node_point(const char* path) {
    ke::Scene* scene = ke::Director::getInstance()->getRunningScene();
    ke::Node* node = scene && path ? SceneQuery::findTopmostVisible(scene, path) : nullptr;
    ke::GLView* view = ke::Director::getInstance()->getOpenGLView();
    if (!node || !view) {
        answer = "null";
        return answer.c_str();
    }
    ke::Vec2 p = SceneQuery::worldCentre(node);
    const ke::Size& size = node->getContentSize();
    ke::Vec2 corner = node->convertToWorldSpace(ke::Vec2(0.f, 0.f));
    ke::Vec2 opposite = node->convertToWorldSpace(ke::Vec2(size.width, size.height));
    ke::Size design = view->getDesignResolutionSize();
    char text[160];
    std::snprintf(text, sizeof text, "[%.6f, %.6f, %.6f, %.6f]", static_cast<double>(p.x / design.width),
                  static_cast<double>(1.f - p.y / design.height),
                  static_cast<double>(std::fabs(opposite.x - corner.x) / design.width),
                  static_cast<double>(std::fabs(opposite.y - corner.y) / design.height));
    answer = text;
    return answer.c_str();
}

// With ?clock=steps: lets `seconds` of game time pass in whole frames and draws the last one (false when
// the page runs on the real clock, or for a bad time). The desktop's `wait` step, for equal pictures.
EMSCRIPTEN_KEEPALIVE int kobal_web_advance(double seconds) {
    return runner && runner->advance(seconds) ? 1 : 0;
}

// The network as the game sees it through its host bridge (the page's navigator.onLine): 1 or 0.
EMSCRIPTEN_KEEPALIVE int kobal_web_network() {
    return ThirdPartyManager::isNetOk() ? 1 : 0;
}

// The player's record as the game holds it: {"name": ..., "money": ..., "level": ...}.
EMSCRIPTEN_KEEPALIVE const char* kobal_web_record() {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    std::string name = record->name ? record->name : "";
    std::string escaped;
    for (char c : name) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    answer = "{\"name\": \"" + escaped + "\", \"money\": " + std::to_string(record->money) +
             ", \"level\": " + std::to_string(record->expLevel) +
             ", \"syncs\": " + std::to_string(ke::WebStorage::completedSyncs()) +
             ", \"syncPending\": " + (ke::WebStorage::syncPending() ? "true" : "false") + "}";
    return answer.c_str();
}

// The wasm heap as the allocator sees it: {"top": the highest address its break has reached (static data,
// stack and heap below it), "allocated": the bytes in use now, "memory": the module's whole memory}.
EMSCRIPTEN_KEEPALIVE const char* kobal_web_memory() {
    struct mallinfo info = mallinfo();
    char text[160];
    std::snprintf(text, sizeof text, "{\"top\": %zu, \"allocated\": %zu, \"memory\": %zu}",
                  reinterpret_cast<size_t>(sbrk(0)), static_cast<size_t>(info.uordblks),
                  static_cast<size_t>(EM_ASM_INT({ return HEAPU8.length; })));
    answer = text;
    return answer.c_str();
}

// Main-thread time per frame since the last reset: {"frames", "median", "p95", "max"} in milliseconds.
EMSCRIPTEN_KEEPALIVE const char* kobal_web_frame_stats(int reset) {
    std::vector<double> sorted = frameTimes;
    std::sort(sorted.begin(), sorted.end());
    auto rank = [&sorted](double q) {
        if (sorted.empty()) {
            return 0.0;
        }
        size_t i = static_cast<size_t>(q * static_cast<double>(sorted.size()) + 0.999999);
        return sorted[std::min(sorted.size(), std::max<size_t>(1, i)) - 1];
    };
    char text[160];
    std::snprintf(text, sizeof text, "{\"frames\": %zu, \"median\": %.4f, \"p95\": %.4f, \"max\": %.4f}",
                  sorted.size(), rank(0.5), rank(0.95), sorted.empty() ? 0.0 : sorted.back());
    if (reset) {
        frameTimes.clear();
    }
    answer = text;
    return answer.c_str();
}

} // extern "C"

int main() {
    ke::FileUtils* files = ke::FileUtils::getInstance();
    files->setSearchPaths({kResources});
    files->setWritablePath(kDataDir);
    awaitLaterContent();
    readOpenRequest();
    setUpHost();
    // The game starts once the browser has handed back the save of the last visit.
    ke::WebStorage::mount(kDataDir, startGame);
    return 0; // the page keeps running: the frame loop starts when the save is loaded
}
