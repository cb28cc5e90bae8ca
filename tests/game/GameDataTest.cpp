// GameData: every row of the shared tables.
#include "GameData.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// A row's kind must equal its index, so that a kind can be used directly as the subscript of its
// table. Moving a row without renumbering it fails here.
TEST(GameDataTest, KindsEqualTheirRowIndexes) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(game_button_list[i].kind, i) << "game_button_list row " << i;
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(iap_id_list[i].kind, i) << "iap_id_list row " << i;
        EXPECT_EQ(iap_panel_list[i].kind, i) << "iap_panel_list row " << i;
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gift_game_list[i].kind, i) << "gift_game_list row " << i;
    }
    // The enumerators' numbers are pinned too: GAME_END is 4, the last index of the five buttons,
    // and IAP_10K is 5, the last index of the six offers.
    EXPECT_EQ(GAME_LINE, 3);
    EXPECT_EQ(GAME_END, 4);
    EXPECT_EQ(IAP_10K, 5);
    EXPECT_EQ(sizeof(KIND_GAME), 4u);
    EXPECT_EQ(sizeof(KIND_IAP), 4u);
}

TEST(GameDataTest, GameButtonsKeysImagesAndUnlockLevels) {
    struct Row {
        const char* key;
        const char* idleEn;
        const char* idleCh;
        int unlockLevel;
    };
    // Expected rows in table order. An unlock level of 0 leaves a row open from the start, since a
    // player's level of 1 or more is not below it.
    const Row rows[5] = {
        {"key_DailyBonus", "image/gameicon/icon_dailybonus_idle_eng.png",
         "image/gameicon/icon_dailybonus_idle_chi.png", 5},
        {"key_LuckySpin", "image/gameicon/icon_luckyspin_idle_eng.png",
         "image/gameicon/icon_luckyspin_idle_chi.png", 10},
        {"key_3Cats", "image/gameicon/icon_3cats_idle_eng.png", "image/gameicon/icon_3cats_idle_chi.png", 15},
        {"key_777", "image/gameicon/icon_777_idle_eng.png", "image/gameicon/icon_777_idle_chi.png", 0},
        {"key_end", "image/gameicon/icon_continue_idle_eng.png", "image/gameicon/icon_continue_idle_chi.png",
         0},
    };
    for (int i = 0; i < 5; ++i) {
        const data_game_button& b = game_button_list[i];
        EXPECT_STREQ(b.key, rows[i].key);
        EXPECT_STREQ(b.idleImageEn, rows[i].idleEn);
        EXPECT_STREQ(b.idleImageCh, rows[i].idleCh);
        EXPECT_EQ(b.unlockLevel, rows[i].unlockLevel);
        // The pressed image is the idle one with "pressed" in place of "idle".
        std::string pressedEn = rows[i].idleEn;
        // The 4 is the length of "idle": "icon_777_idle_eng.png" becomes
        // "icon_777_pressed_eng.png". The search takes the first "idle", so the folder part of the
        // path must not contain that word.
        pressedEn.replace(pressedEn.find("idle"), 4, "pressed");
        std::string pressedCh = rows[i].idleCh;
        pressedCh.replace(pressedCh.find("idle"), 4, "pressed");
        EXPECT_EQ(b.pressedImageEn, pressedEn);
        EXPECT_EQ(b.pressedImageCh, pressedCh);
    }
}

TEST(GameDataTest, LockedRowsByPlayerLevel) {
    struct Case {
        int level;
        bool locked[5];
    };
    // Levels stand on both sides of each threshold (4 and 5, 9 and 10, 14 and 15), so an unlock
    // level that is off by one changes an expected flag.
    const Case cases[] = {
        {1, {true, true, true, false, false}},     {4, {true, true, true, false, false}},
        {5, {false, true, true, false, false}},    {9, {false, true, true, false, false}},
        {10, {false, false, true, false, false}},  {14, {false, false, true, false, false}},
        {15, {false, false, false, false, false}}, {99, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            // The comparison is strict: reaching the level opens the row. For row 0, 4 < 5 is
            // locked and 5 < 5 is not.
            EXPECT_EQ(c.level < game_button_list[i].unlockLevel, c.locked[i])
                << "level " << c.level << " row " << i;
        }
    }
}

TEST(GameDataTest, StoreOffersCreditTheAmountsNamedInTheirProductIds) {
    const int credited[6] = {2000000, 750000, 200000, 75000, 30000, 10000};
    const char* ids[6] = {"com.kobal.slotmachine.iap.2000k", "com.kobal.slotmachine.iap.750k",
                          "com.kobal.slotmachine.iap.200k",  "com.kobal.slotmachine.iap.75k",
                          "com.kobal.slotmachine.iap.30k",   "com.kobal.slotmachine.iap.10k"};
    for (int i = 0; i < 6; ++i) {
        const data_iap_panel& p = iap_panel_list[i];
        // giveRate is the extra share on top of the base coins. Row 0 has 500000 coins and must
        // credit 2000000, so its rate is 3; row 4 turns 25000 into 30000 with 0.2. The sum is made
        // in float and the cast below cuts the fraction, so a result slightly under the whole
        // number would lose a coin.
        float coins = static_cast<float>(p.coin) + static_cast<float>(p.coin) * p.giveRate;
        EXPECT_EQ(static_cast<int>(coins), credited[i]) << "row " << i;
        EXPECT_STREQ(iap_id_list[i].productId, ids[i]);
        // Ties the amount to the product id: 750000 / 1000 gives "750k", which must be all that
        // follows the common prefix.
        EXPECT_EQ(std::to_string(credited[i] / 1000) + "k",
                  std::string(ids[i]).substr(std::strlen("com.kobal.slotmachine.iap.")));
    }
    const int base[6] = {500000, 250000, 100000, 50000, 25000, 10000};
    const float price[6] = {99.99f, 49.99f, 19.99f, 9.99f, 4.99f, 1.99f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(iap_panel_list[i].coin, base[i]);
        EXPECT_EQ(iap_panel_list[i].price, price[i]);
        EXPECT_EQ(iap_panel_list[i].isHot, i == 2);
        EXPECT_EQ(iap_panel_list[i].isValue, i == 0);
    }
    // The two badges are single bytes side by side.
    EXPECT_EQ(offsetof(data_iap_panel, isValue), offsetof(data_iap_panel, isHot) + 1);
    // Four bytes means the price is a float and not a double, which the exact comparison with
    // float literals above relies on.
    EXPECT_EQ(sizeof(data_iap_panel::price), 4u);
}

TEST(GameDataTest, NewsNamesBonusLadderDailyBonusAndWheel) {
    EXPECT_STREQ(gift_game_list[0].nameEn, "DailyBonus");
    EXPECT_STREQ(gift_game_list[0].nameCh, "摇摇乐");
    EXPECT_STREQ(gift_game_list[1].nameCh, "幸运大转盘");
    EXPECT_STREQ(gift_game_list[2].nameEn, "3Cats");
    EXPECT_STREQ(gift_game_list[2].nameCh, "三猫记");
    EXPECT_STREQ(gift_game_list[3].nameEn, "777");
    EXPECT_STREQ(gift_game_list[3].nameCh, "777");
    const int minWin[4] = {1111, 1111, 100000, 100000};
    const int maxWin[4] = {9999, 9999, 888000, 888000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gift_game_list[i].minWin, minWin[i]);
        EXPECT_EQ(gift_game_list[i].maxWin, maxWin[i]);
    }

    const int remain[5] = {30, 90, 150, 210, 270};
    const int coin[5] = {100, 200, 400, 800, 1000};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bonus_level_list[i].remainTime, remain[i]);
        EXPECT_EQ(bonus_level_list[i].coin, coin[i]);
    }
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(daily_bonus_list[i], 500 * (i + 1));
    }
    // The f suffixes matter: 0.1f and the double 0.1 are different values, and EXPECT_EQ compares
    // exactly.
    const float rates[8] = {5.0f, 0.1f, 2.0f, 0.5f, 10.0f, 0.1f, 5.0f, 0.5f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(luckyspin_rate_list[i], rates[i]);
    }
    // The loops read a fixed number of rows, so the lengths are checked separately; a ninth rate
    // would otherwise go unnoticed.
    EXPECT_EQ(sizeof(luckyspin_rate_list) / sizeof(luckyspin_rate_list[0]), 8u);
    EXPECT_EQ(sizeof(daily_bonus_list) / sizeof(daily_bonus_list[0]), 7u);
}

} // namespace
