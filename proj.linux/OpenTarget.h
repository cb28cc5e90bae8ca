// What `kobal-slots --open NAME` can show: one piece of the game at once on a plain screen, skipping the
// loading screen, for a developer to look at (see OpenScreen). Most pieces go on a plain screen; the
// lobby's own pieces go on a lobby (a row's makeScreen).
//
// The targets are one table (openTargets()): a name, what its argument is, and how the piece is put on
// the screen. A new screen or pop-up becomes openable by adding its row there; the parser, the --help text
// and the tests read the table.
//
//   title            the title bar alone (the screen's own)
//   levelup          the level-up pop-up with the reward of the level the player last completed
//   unlock:KIND      the unlock pop-up of a machine
//   bigwin:AMOUNT    the big-win pop-up through showWinCongratulations(AMOUNT, false)
//   megawin:AMOUNT   the same as a mega win (it also posts the news message)
//   hint:KIND        the rules page of a machine
//   lobby            the lobby itself, as the loading screen hands over to it
//   name             the lobby with the first-run guide and name input over it
//   store            the lobby with the coin store
//   gift             the lobby with the free-coins pop-up
//   daily            the lobby with the daily bonus pop-up
//   wheel            the lucky wheel itself, ready to play
//   happy            the happy slot itself, ready to play
//   cats             the three-cats scratch card itself, ready to play
//   line             the 777 line slot itself, ready to play
//
// KIND is a machine, by number or name: 0 happyslot, 1 luckyspin, 2 cat, 3 line. AMOUNT is a whole number
// of coins from 101 (the smallest win the big-win pop-up opens for) to 2147483647.
#pragma once

#include <string>
#include <vector>

class BaseLayer;

struct OpenTarget {
    enum class Argument { None, Machine, Amount };

    const char* name;
    Argument argument;
    const char* shows; // one line for --help
    // Puts the piece on the screen (entered, in the running scene); `value` is the parsed argument.
    void (*open)(BaseLayer& screen, int value);
    // The screen the piece goes on; nullptr: a plain OpenScreen.
    BaseLayer* (*makeScreen)() = nullptr;
};

// Every target, in the order --help lists them.
const std::vector<OpenTarget>& openTargets();

// A parsed --open NAME.
struct OpenRequest {
    const OpenTarget* target = nullptr; // nullptr: nothing to open
    int value = 0;                      // the machine kind or the amount
    std::string text;                   // as given
};

// Reads "NAME" or "NAME:ARGUMENT". False with the reason (naming the target and the value) when the name
// is unknown, an argument is missing, left over or out of range.
bool parseOpenTarget(const std::string& text, OpenRequest& out, std::string& error);

// The lines of --help that list the targets.
std::string openTargetUsage();
