/*
 * Turns a text such as "hint:2" into a table row and a number, and holds the functions the rows
 * point to. parseOpenTarget() finds the row by name, has the argument read as the row's kind
 * demands and fills the request. The row's makeScreen, where it has one, builds the screen, and
 * its open then puts the piece on that screen with the parsed number. Where the screen is itself
 * the piece, open has nothing left to do. The parser's messages and the help text are built from
 * the same table, so a new row shows up in both.
 */
#include "OpenTarget.h"

#include "BaseLayer.h"
#include "CatLayer.h"
#include "DailyBonusLayer.h"
#include "ExpProgressBar.h"
#include "GameData.h"
#include "GiftLayer.h"
#include "HappySlotLayer.h"
#include "HintLayer.h"
#include "IAPLayer.h"
#include "Kobal_Sqlite.h"
#include "LevelUpLayer.h"
#include "LineLayer.h"
#include "LuckySpinLayer.h"
#include "NameInputLayer.h"
#include "StartMenuLayer.h"
#include "UnlockNewGameLayer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Pop-up z-orders on a screen, as the game adds them.
constexpr int kLevelUpZ = ExpProgressBar::LEVEL_UP_Z_ORDER;
constexpr int kUnlockZ = ExpProgressBar::LEVEL_UP_Z_ORDER; // it takes the level-up pop-up's place
constexpr int kHintZ = 5;

// The machines by name, in KIND_GAME order.
const char* const kMachineNames[] = {"happyslot", "luckyspin", "cat", "line"};

void openTitle(BaseLayer& /*screen*/, int /*value*/) {
    // The screen's own title bar is the piece.
}

void openLevelUp(BaseLayer& screen, int /*value*/) {
    // The reward the player had for the level last completed (a new player's first level-up otherwise).
    const int level = Kobal_Sqlite::getInstance()->expLevel;
    // An expLevel of 5 shows the reward of level 4. Levels 1 and below use level 1, so
    // getLevelUpMoney() is never asked about level 0.
    const int completed = level > 1 ? level - 1 : 1;
    if (LevelUpLayer* popup = LevelUpLayer::create(ExpProgressBar::getLevelUpMoney(completed))) {
        screen.addChild(popup, kLevelUpZ);
    }
}

// The kind comes from parseMachine(), which lets through 0 to 3 only, so the cast gives one of the
// four machines. If create() returns null, nothing is added and the bare screen stays.
void openUnlock(BaseLayer& screen, int kind) {
    if (UnlockNewGameLayer* popup = UnlockNewGameLayer::create(static_cast<KIND_GAME>(kind))) {
        screen.addChild(popup, kUnlockZ);
    }
}

// Uses the screen's own win call instead of building the pop-up here, so what is shown is what a
// win in play shows. parseAmount() has already refused amounts below BIG_WIN_MIN.
void openBigWin(BaseLayer& screen, int amount) {
    screen.showWinCongratulations(amount, false);
}

void openMegaWin(BaseLayer& screen, int amount) {
    screen.showWinCongratulations(amount, true);
}

void openHint(BaseLayer& screen, int kind) {
    if (HintLayer* popup = HintLayer::create(static_cast<KIND_GAME>(kind))) {
        screen.addChild(popup, kHintZ);
    }
}

BaseLayer* makeLobby() {
    return StartMenuLayer::create();
}

void openLobby(BaseLayer& /*screen*/, int /*value*/) {
    // The lobby is the piece.
}

// Whether the lobby has a child of type T already (one it opened itself on entering).
template <class T> bool lobbyShows(BaseLayer& screen) {
    for (ke::Node* child : screen.getChildren()) {
        // The cast also matches classes derived from T. Only direct children of the screen are
        // searched, so a pop-up placed on the scene, as the store is, would not be found.
        if (dynamic_cast<T*>(child)) {
            return true;
        }
    }
    return false;
}

void openNameInput(BaseLayer& screen, int /*value*/) {
    // On a screen that is no StartMenuLayer the cast gives null and nothing opens; openGift()
    // works the same way. That is why both rows name makeLobby.
    auto* lobby = dynamic_cast<StartMenuLayer*>(&screen);
    if (lobby && !lobbyShows<NameInputLayer>(screen)) { // a new player's lobby has opened it already
        lobby->showNameInputLayer();
    }
}

void openStore(BaseLayer& screen, int /*value*/) {
    // As the lobby's buy button opens it: on the scene.
    if (IAPLayer* store = IAPLayer::create()) {
        // The parent is the scene once the screen has been added to it. A screen without a parent
        // takes the store itself, so the pop-up always has a node to live on.
        ke::Node* scene = screen.getParent();
        (scene ? scene : &screen)->addChild(store, StartMenuLayer::STORE_Z_ORDER);
    }
}

void openGift(BaseLayer& screen, int /*value*/) {
    if (auto* lobby = dynamic_cast<StartMenuLayer*>(&screen)) {
        lobby->showGiftLayer();
    }
}

void openDailyBonus(BaseLayer& screen, int /*value*/) {
    // Without this test a second pop-up would lie over the one the lobby opened. When the lobby
    // has opened none, one is added here whether or not the bonus is due.
    if (lobbyShows<DailyBonusLayer>(screen)) {
        return; // due today: the lobby has opened it already
    }
    if (DailyBonusLayer* daily = DailyBonusLayer::create()) {
        screen.addChild(daily, StartMenuLayer::DAILY_BONUS_Z_ORDER);
    }
}

BaseLayer* makeWheel() {
    return LuckySpinLayer::create();
}

void openWheel(BaseLayer& /*screen*/, int /*value*/) {
    // The wheel is the piece.
}

BaseLayer* makeHappySlot() {
    return HappySlotLayer::create();
}

void openHappySlot(BaseLayer& /*screen*/, int /*value*/) {
    // The happy slot is the piece.
}

BaseLayer* makeCats() {
    return CatLayer::create();
}

void openCats(BaseLayer& /*screen*/, int /*value*/) {
    // The card is the piece.
}

BaseLayer* makeLine() {
    return LineLayer::create();
}

void openLine(BaseLayer& /*screen*/, int /*value*/) {
    // The 777 slot is the piece.
}

// Takes one digit or an exact lower-case name: "2" and "cat" both give 2, while "02", "4" and
// "Cat" are refused. `out` is written only on success.
bool parseMachine(const std::string& text, int& out) {
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '3') {
        out = text[0] - '0';
        return true;
    }
    // The enum value is the index into kMachineNames, so the names must keep the enum's order. A
    // further machine needs a name there and a wider digit range above.
    for (int kind = GAME_HAPPYSLOT; kind <= GAME_LINE; ++kind) {
        if (text == kMachineNames[kind]) {
            out = kind;
            return true;
        }
    }
    return false;
}

// Digits only, BaseLayer::BIG_WIN_MIN to INT_MAX.
bool parseAmount(const std::string& text, int& out) {
    // Checking for digits first keeps out the signs and leading spaces that strtoll would accept.
    // Ten digits are enough for INT_MAX and always fit a long long, so the range check below sees
    // the true number: 9999999999 passes here and is refused there.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != 0 || value < BaseLayer::BIG_WIN_MIN || value > INT_MAX) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

std::string machineList() {
    std::string list;
    for (int kind = GAME_HAPPYSLOT; kind <= GAME_LINE; ++kind) {
        // Gives "0 or happyslot, 1 or luckyspin, 2 or cat, 3 or line". Kind 0 comes first and so
        // gets no comma.
        list += (kind ? ", " : "") + std::to_string(kind) + " or " + kMachineNames[kind];
    }
    return list;
}

} // namespace

const std::vector<OpenTarget>& openTargets() {
    using A = OpenTarget::Argument;
    // Built on the first call and kept until the program ends, so the row pointers stored in an
    // OpenRequest stay valid. A row without a fifth entry leaves makeScreen null.
    static const std::vector<OpenTarget> targets = {
        {"title", A::None, "the title bar", openTitle},
        {"levelup", A::None, "the level-up pop-up", openLevelUp},
        {"unlock", A::Machine, "the unlock pop-up of machine KIND", openUnlock},
        {"bigwin", A::Amount, "the big-win pop-up for AMOUNT coins", openBigWin},
        {"megawin", A::Amount, "the big-win pop-up as a mega win (with its news message)", openMegaWin},
        {"hint", A::Machine, "the rules page of machine KIND", openHint},
        {"lobby", A::None, "the lobby", openLobby, makeLobby},
        {"name", A::None, "the lobby with the first-run guide and name input", openNameInput, makeLobby},
        {"store", A::None, "the lobby with the coin store", openStore, makeLobby},
        {"gift", A::None, "the lobby with the free-coins pop-up", openGift, makeLobby},
        {"daily", A::None, "the lobby with the daily bonus (collecting it pays as in play)", openDailyBonus,
         makeLobby},
        {"wheel", A::None, "the lucky wheel, ready to play", openWheel, makeWheel},
        {"happy", A::None, "the happy slot, ready to play", openHappySlot, makeHappySlot},
        {"cats", A::None, "the three-cats scratch card, ready to play", openCats, makeCats},
        {"line", A::None, "the 777 line slot, ready to play", openLine, makeLine},
    };
    return targets;
}

bool parseOpenTarget(const std::string& text, OpenRequest& out, std::string& error) {
    // Splits at the first colon: "bigwin:500" gives "bigwin" and "500". Without a colon, substr(0,
    // npos) takes the whole text as the name.
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const bool hasArgument = colon != std::string::npos;
    const std::string argument = hasArgument ? text.substr(colon + 1) : std::string();

    const OpenTarget* target = nullptr;
    for (const OpenTarget& t : openTargets()) {
        if (name == t.name) {
            target = &t;
        }
    }
    if (!target) {
        std::string names;
        for (const OpenTarget& t : openTargets()) {
            names += (names.empty() ? "" : ", ") + std::string(t.name);
        }
        error = "--open knows no target '" + name + "' (targets: " + names + "; see --help)";
        return false;
    }

    int value = 0;
    switch (target->argument) {
    case OpenTarget::Argument::None:
        // The colon alone counts as an argument, so "title:" is refused just like "title:5". For
        // the other kinds "hint:" has an empty argument, which their parsers refuse.
        if (hasArgument) {
            error = "--open " + name + " takes no argument, not '" + text + "'";
            return false;
        }
        break;
    case OpenTarget::Argument::Machine:
        if (!hasArgument || !parseMachine(argument, value)) {
            error = "--open " + name + ":KIND needs a machine (" + machineList() + "), not '" + text + "'";
            return false;
        }
        break;
    case OpenTarget::Argument::Amount:
        if (!hasArgument || !parseAmount(argument, value)) {
            error = "--open " + name + ":AMOUNT needs a whole number of coins from " +
                    std::to_string(BaseLayer::BIG_WIN_MIN) + " (smaller wins open no pop-up) to " +
                    std::to_string(INT_MAX) + ", not '" + text + "'";
            return false;
        }
        break;
    }
    // Written only after every check has passed, so a refused text leaves the caller's request as
    // it was.
    out.target = target;
    out.value = value;
    out.text = text;
    return true;
}

std::string openTargetUsage() {
    std::string usage;
    for (const OpenTarget& t : openTargets()) {
        std::string shown = t.name;
        if (t.argument == OpenTarget::Argument::Machine) {
            shown += ":KIND";
        } else if (t.argument == OpenTarget::Argument::Amount) {
            shown += ":AMOUNT";
        }
        // Pads the name to 19 columns so that the descriptions line up: "hint:KIND" has 9
        // characters and gets 10 spaces. A name of 19 or more still gets one space.
        shown.resize(std::max<std::size_t>(shown.size() + 1, 19), ' ');
        usage += "                         " + shown + t.shows + "\n";
    }
    usage += "                       KIND: " + machineList() + "\n";
    return usage;
}
