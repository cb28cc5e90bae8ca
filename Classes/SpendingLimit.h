// The player's own cap on what the coin store may sell in one local calendar day: none, or 5, 20 or 50
// of the store's currency. What counts is what the host confirmed as bought that day (each purchase report
// adds its offer's price), so a purchase the player cancels in the host's dialog costs nothing of it.
//
// An offer that costs more than what is left of the day's limit is refused before the host is asked.
// Lowering the limit (and choosing one where there was none) holds at once; raising it (and choosing none
// where there was one) holds from the next day, so a player cannot lift the cap in a weak moment: until
// then the store shows the new choice as waiting.
//
// Money is counted in cents. Everything lives in the preference store under the keys below; the player
// record is not touched. The rules are plain functions on a `State` so that tests can walk through days.
#pragma once

#include "GameData.h"

#include <cstdint>

class SpendingLimit {
public:
    // The choices the store offers, in the store's currency (whole dollars); 0 is no limit.
    static constexpr int CHOICES[4] = {0, 5, 20, 50};
    static constexpr int NONE = 0;
    static constexpr int NO_PENDING = -1;

    static constexpr const char* KEY_LIMIT = "spend_limit";        // dollars, one of CHOICES
    static constexpr const char* KEY_PENDING = "spend_limit_next"; // a raise waiting for the next day
    static constexpr const char* KEY_DAY = "spend_day";            // yyyymmdd of the day counted
    static constexpr const char* KEY_SPENT = "spend_cents";        // confirmed that day, in cents

    struct State {
        int limit = NONE;         // dollars; NONE for no limit
        int pending = NO_PENDING; // dollars from the next day on, or NO_PENDING
        int64_t day = 0;          // the local day spentCents belongs to (yyyymmdd)
        int64_t spentCents = 0;   // confirmed purchases on that day
    };

    // --- the rules --------------------------------------------------------------------------------------
    // The state as it stands on `today`: on a later (or earlier: a clock set back) day nothing is spent yet
    // and a waiting raise holds.
    static State onDay(State state, int64_t today);
    // The player picks `choice` (one of CHOICES; anything else changes nothing) on `today`.
    static State choose(State state, int choice, int64_t today);
    // Cents the day's limit still allows; -1 when there is no limit.
    static int64_t leftCents(const State& state);
    // Whether an offer of `priceCents` may be bought: within what is left, an offer costing exactly what is
    // left included.
    static bool allows(const State& state, int64_t priceCents);
    // A purchase of `priceCents` the host confirmed on `today`.
    static State addPurchase(State state, int64_t priceCents, int64_t today);

    // --- with the preference store and the wall clock ------------------------------------------------
    // The local calendar day of the game's wall clock, as yyyymmdd (0 when the clock cannot be read).
    static int64_t today();
    static State load();
    static void save(const State& state);
    // The state of today, read from the preference store.
    static State current();
    // The price of an offer, in cents.
    static int64_t priceCents(KIND_IAP kind);
    // The store asks before it hands an offer to the host; false (logged) when the limit refuses it.
    static bool mayBuy(KIND_IAP kind);
    // The player's choice in the store.
    static State setLimit(int choice);
    // The host confirmed the purchase of `productId` (an id of no offer counts nothing).
    static void recordPurchase(const char* productId);

    SpendingLimit() = delete;
};
