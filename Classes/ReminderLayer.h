// The play-time reminder's pop-up ("layer/ReminderLayer.csb"), opened by PlayReminder over the running
// scene: how long the game has been played since it started and the coins staked and won in that time,
// every text in the player's language. "Keep playing" closes it; "stop" saves the record and ends the game,
// as the lobby's back key does.
//
// It swallows every touch beneath it, like every pop-up, and has no other way out: a layout without both
// buttons is not opened (logged), and the reminder tries again an interval later.
#pragma once

#include "PopLayer.h"

#include <cstdint>
#include <string>

class ReminderLayer : public PopLayer {
public:
    static constexpr const char* LAYOUT = "layer/ReminderLayer.csb";

    static ReminderLayer* create();

    bool init() override;
    void onExit() override;
    const char* getTypeName() const override { return "ReminderLayer"; }

    void buttonCallBackKeep(ke::Ref* sender, int type);
    void buttonCallBackStop(ke::Ref* sender, int type);

    // "1 h 02 min" / "1小时02分钟"; under an hour "25 min" / "25分钟" (whole minutes, rounded down).
    static std::string playedText(double seconds);
    // 1234567 → "1,234,567" in English, "1234567" in Chinese.
    static std::string coinsText(int64_t coins);
};
