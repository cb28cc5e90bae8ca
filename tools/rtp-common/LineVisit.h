// One visit of the 777 line slot played through the game's own rules (LineRules), as the screen plays it:
// each paid spin drawn (with or without the catch-up rule, which looks at the visit's totals), judged and
// settled, and the free spins it awards played out right after it. Draws come from RandomCreator, so a
// caller plugs its own seeded generator in first (RandomCreator::setThreadDrawSource).
#pragma once

#include "VisitStats.h"

namespace rtp {

struct LineVisitOptions {
    int visit = 100; // paid spins
    int bet = 100;   // per line
    int lines = 5;   // active pay lines, 1 ... 5
    bool catchUp = true;
};

Visit playLineVisit(const LineVisitOptions& o);

} // namespace rtp
