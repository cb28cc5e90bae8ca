// The odds each machine's rules page shows the player: the return to player (coins paid back per coin
// staked, over many plays), how often a play pays anything, and how often the big-win pop-up opens (its
// mega form included). One table for the four machines; tests/game/GameOddsTest.cpp checks every figure
// against the machines' own rules: an exact sum over the outcomes where the rules allow one, a seeded
// simulation's 99 % interval for the 777 slot's shares and its steered visits. docs/game-math.md derives
// them.
//
// The 777 slot's figures are for five lines at any bet, without the steering; the steering (LineRules: a
// visit that has returned less than 90 % after 5000 coins of stake gets forced winning results half the
// time) is described on its page with what it makes of a short and a long visit at 5 lines of 100.
#pragma once

#include "GameData.h"

struct game_odds {
    KIND_GAME game;
    double returnToPlayer;  // the three cats: at the smallest bet (100)
    double hitFrequency;    // plays that pay any coins
    double bigWinFrequency; // plays that open the big-win pop-up, mega form included
};

inline constexpr game_odds game_odds_list[4] = {
    {GAME_HAPPYSLOT, 0.93143, 1.0, 0.22919},
    {GAME_LUCKYSPIN, 0.865, 1.0, 0.03},
    {GAME_CAT, 1.057582, 0.350013, 0.040019},
    {GAME_LINE, 0.394413, 0.2125, 0.0740},
};

// The three cats' fixed 888000 jackpot weighs less at higher bets: the return at the top bet.
inline constexpr int cat_odds_top_bet = 1000;
inline constexpr double cat_odds_top_return = 0.897742;

// The 777 slot with its steering, five lines of 100: a short visit and a long one (paid spins).
inline constexpr int line_odds_lines = 5;
inline constexpr int line_odds_bet = 100;
inline constexpr int line_odds_short_visit = 20;
inline constexpr double line_odds_short_return = 1.069;
inline constexpr int line_odds_long_visit = 1000;
inline constexpr double line_odds_long_return = 0.906;

// The row of a machine; nullptr for a kind with no machine.
inline constexpr const game_odds* oddsOf(KIND_GAME game) {
    for (const game_odds& row : game_odds_list) {
        if (row.game == game) {
            return &row;
        }
    }
    return nullptr;
}
