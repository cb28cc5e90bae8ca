/*
 * Holds the player to a daily spending cap by passing a small State value through plain rules:
 * each rule takes a state and returns the next one, and only load() and save() touch the
 * preference store. A purchase check reads the state, settles the day and compares the price; a
 * new choice or a confirmed purchase also writes the result back. The rules that change a state
 * run onDay() first, so old spending and a raise that has come due are settled before anything is
 * added or compared.
 */
#include "SpendingLimit.h"

#include "base/Log.h"
#include "io/UserDefault.h"
#include "platform/Clock.h"

#include <cmath>
#include <cstring>

namespace {

bool isChoice(int64_t value) {
    for (int choice : SpendingLimit::CHOICES) {
        if (value == choice) {
            return true;
        }
    }
    return false;
}

// How much a limit lets through: no limit lets everything through.
int64_t ceilingCents(int limit) {
    // NONE is stored as 0 but must rank as the loosest limit, so it maps to the largest value; 20
    // gives 2000 cents.
    return limit == SpendingLimit::NONE ? INT64_MAX : int64_t{limit} * 100;
}

} // namespace

SpendingLimit::State SpendingLimit::onDay(State state, int64_t today) {
    if (state.day == today) {
        return state;
    }
    // A limit of 5 with 20 pending and 300 cents spent becomes a limit of 20, nothing pending and
    // 0 spent.
    state.day = today;
    state.spentCents = 0;
    if (state.pending != NO_PENDING) {
        state.limit = state.pending;
        state.pending = NO_PENDING;
    }
    return state;
}

SpendingLimit::State SpendingLimit::choose(State state, int choice, int64_t today) {
    state = onDay(state, today);
    if (!isChoice(choice)) {
        return state;
    }
    // Ceilings are compared, not the raw choices, because NONE is 0 and would look like the
    // strictest. From 20, choosing 5 compares 500 with 2000 and holds now; 50 or NONE has to wait.
    if (ceilingCents(choice) <= ceilingCents(state.limit)) {
        state.limit = choice; // as strict or stricter: at once (and a waiting raise is off)
        state.pending = NO_PENDING;
    } else {
        state.pending = choice; // looser: from the next day
    }
    return state;
}

int64_t SpendingLimit::leftCents(const State& state) {
    if (state.limit == NONE) {
        return -1;
    }
    const int64_t left = ceilingCents(state.limit) - state.spentCents;
    // Lowering the limit can leave more spent than it allows: 500 - 1200 is -700. Without the
    // clamp, allows() would take that negative for "no limit".
    return left > 0 ? left : 0;
}

bool SpendingLimit::allows(const State& state, int64_t priceCents) {
    const int64_t left = leftCents(state);
    return left < 0 || priceCents <= left;
}

SpendingLimit::State SpendingLimit::addPurchase(State state, int64_t priceCents, int64_t today) {
    state = onDay(state, today);
    // The test subtracts instead of adding, so it cannot overflow itself; a price of zero or less
    // changes nothing.
    if (priceCents > 0 && state.spentCents <= INT64_MAX - priceCents) {
        state.spentCents += priceCents;
    }
    return state;
}

int64_t SpendingLimit::today() {
    std::tm tm{};
    if (!ke::Clock::toLocalTime(ke::Clock::now().seconds, tm)) {
        return 0;
    }
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    return int64_t{tm.tm_year + 1900} * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

SpendingLimit::State SpendingLimit::load() {
    ke::UserDefault* prefs = ke::UserDefault::getInstance();
    State state;
    const int64_t limit = prefs->getIntegerForKey(KEY_LIMIT, NONE);
    const int64_t pending = prefs->getIntegerForKey(KEY_PENDING, NO_PENDING);
    // Checked at full width before the cast, so a huge stored number cannot be narrowed into a
    // valid choice.
    if (isChoice(limit)) {
        state.limit = static_cast<int>(limit);
    } else {
        ke::logAt(ke::LogLevel::Warning, "game",
                  "spending limit: \"%s\" of %lld is no choice of the store; no limit", KEY_LIMIT,
                  static_cast<long long>(limit));
    }
    if (pending == NO_PENDING || isChoice(pending)) {
        state.pending = static_cast<int>(pending);
    } else {
        ke::logAt(ke::LogLevel::Warning, "game",
                  "spending limit: \"%s\" of %lld is no choice of the store; ignored", KEY_PENDING,
                  static_cast<long long>(pending));
    }
    state.day = prefs->getIntegerForKey(KEY_DAY, 0);
    state.spentCents = prefs->getIntegerForKey(KEY_SPENT, 0);
    if (state.spentCents < 0) {
        state.spentCents = 0;
    }
    return state;
}

void SpendingLimit::save(const State& state) {
    ke::UserDefault::getInstance()->setIntegersForKeys({{KEY_LIMIT, state.limit},
                                                        {KEY_PENDING, state.pending},
                                                        {KEY_DAY, state.day},
                                                        {KEY_SPENT, state.spentCents}});
}

SpendingLimit::State SpendingLimit::current() {
    return onDay(load(), today());
}

int64_t SpendingLimit::priceCents(KIND_IAP kind) {
    for (const data_iap_panel& row : iap_panel_list) {
        if (row.kind == kind) {
            // A price such as 4.99 has no exact binary form and may land just under 499 after the
            // multiplication; rounding keeps the cent that a plain cast could drop.
            return std::lround(static_cast<double>(row.price) * 100.0);
        }
    }
    return 0;
}

bool SpendingLimit::mayBuy(KIND_IAP kind) {
    const State state = current();
    const int64_t price = priceCents(kind);
    if (allows(state, price)) {
        return true;
    }
    ke::log("spending limit: offer %d ($%lld.%02lld) refused, $%lld.%02lld of the day's $%d left",
            static_cast<int>(kind), static_cast<long long>(price / 100), static_cast<long long>(price % 100),
            static_cast<long long>(leftCents(state) / 100), static_cast<long long>(leftCents(state) % 100),
            state.limit);
    return false;
}

SpendingLimit::State SpendingLimit::setLimit(int choice) {
    // choose() settles the day itself, so the raw load() is enough here.
    const State state = choose(load(), choice, today());
    save(state);
    ke::log("spending limit: %d a day%s", state.pending == NO_PENDING ? state.limit : state.pending,
            state.pending == NO_PENDING ? "" : " from tomorrow");
    return state;
}

void SpendingLimit::recordPurchase(const char* productId) {
    if (!productId) {
        return;
    }
    for (const data_iap_id& id : iap_id_list) {
        if (std::strcmp(id.productId, productId) == 0) {
            save(addPurchase(load(), priceCents(id.kind), today()));
            return;
        }
    }
}
