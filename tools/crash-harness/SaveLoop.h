// The save loop the driver kills: says "start", starts the record store on a data directory as the game
// does, says "ready STEP DIGEST" with the record it read, then saves plannedRecord(STEP + 1), (STEP + 2), ...
// and after each save that returned true says "ack STEP ...". Each line is written and flushed only once what
// it reports is done.
#pragma once

#include <string>

namespace crash {

int runSaveLoop(const std::string& dataDir, int maxSteps);

} // namespace crash
