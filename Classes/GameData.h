// GameData: the game's fixed content, shared by every screen.
//
// The machines and their lobby buttons, the coin store's products and offers, the machines' names for
// news messages, the lobby's timed-bonus ladder, the consecutive-days bonus and the lucky wheel's sector
// multipliers. Every table is indexed by position; in the tables whose rows start with `kind`, that
// field equals the row's position. Nothing writes these tables at run time.
#pragma once

#include <cstdint>

// The machine a screen or a row stands for.
enum KIND_GAME : int32_t {
    GAME_HAPPYSLOT = 0, // single-line bonus slot
    GAME_LUCKYSPIN = 1, // lucky wheel
    GAME_CAT = 2,       // three-cats scratch game
    GAME_LINE = 3,      // 777 line slot
    GAME_END = 4,       // the lobby's placeholder continue button
};

// A coin store product.
enum KIND_IAP : int32_t {
    IAP_2000K = 0,
    IAP_750K = 1,
    IAP_200K = 2,
    IAP_75K = 3,
    IAP_30K = 4,
    IAP_10K = 5,
};

// One lobby button.
struct data_game_button {
    KIND_GAME kind;
    const char* key; // also the key of the game's opened-once flag in the user-preference store
    const char* idleImageEn;
    const char* pressedImageEn;
    const char* idleImageCh;
    const char* pressedImageCh;
    int32_t unlockLevel; // first level at which the game is open; locked while expLevel < unlockLevel
};

// One store product: the identifier the host's store knows it by.
struct data_iap_id {
    KIND_IAP kind;
    const char* productId;
};

// One store offer. A purchase credits the integer part of coin + coin * giveRate (single precision).
struct data_iap_panel {
    KIND_IAP kind;
    bool isHot;
    bool isValue;
    int32_t coin;
    float price;    // US dollars
    float giveRate; // extra coins as a fraction of coin (3.0 = 300 % extra)
};

// One machine's names for news messages.
struct gift_game {
    KIND_GAME kind;
    const char* nameEn;
    const char* nameCh;
    int32_t minWin;
    int32_t maxWin;
};

// One step of the lobby's timed bonus.
struct data_bonus_level {
    int32_t remainTime; // seconds of countdown before the step's coins can be collected
    int32_t coin;       // coins paid when the step is collected
};

inline constexpr data_game_button game_button_list[5] = {
    {GAME_HAPPYSLOT, "key_DailyBonus", "image/gameicon/icon_dailybonus_idle_eng.png",
     "image/gameicon/icon_dailybonus_pressed_eng.png", "image/gameicon/icon_dailybonus_idle_chi.png",
     "image/gameicon/icon_dailybonus_pressed_chi.png", 5},
    {GAME_LUCKYSPIN, "key_LuckySpin", "image/gameicon/icon_luckyspin_idle_eng.png",
     "image/gameicon/icon_luckyspin_pressed_eng.png", "image/gameicon/icon_luckyspin_idle_chi.png",
     "image/gameicon/icon_luckyspin_pressed_chi.png", 10},
    {GAME_CAT, "key_3Cats", "image/gameicon/icon_3cats_idle_eng.png",
     "image/gameicon/icon_3cats_pressed_eng.png", "image/gameicon/icon_3cats_idle_chi.png",
     "image/gameicon/icon_3cats_pressed_chi.png", 15},
    {GAME_LINE, "key_777", "image/gameicon/icon_777_idle_eng.png", "image/gameicon/icon_777_pressed_eng.png",
     "image/gameicon/icon_777_idle_chi.png", "image/gameicon/icon_777_pressed_chi.png", 0},
    {GAME_END, "key_end", "image/gameicon/icon_continue_idle_eng.png",
     "image/gameicon/icon_continue_pressed_eng.png", "image/gameicon/icon_continue_idle_chi.png",
     "image/gameicon/icon_continue_pressed_chi.png", 0},
};

inline constexpr data_iap_id iap_id_list[6] = {
    {IAP_2000K, "com.kobal.slotmachine.iap.2000k"}, {IAP_750K, "com.kobal.slotmachine.iap.750k"},
    {IAP_200K, "com.kobal.slotmachine.iap.200k"},   {IAP_75K, "com.kobal.slotmachine.iap.75k"},
    {IAP_30K, "com.kobal.slotmachine.iap.30k"},     {IAP_10K, "com.kobal.slotmachine.iap.10k"},
};

inline constexpr data_iap_panel iap_panel_list[6] = {
    {IAP_2000K, false, true, 500000, 99.99f, 3.0f}, {IAP_750K, false, false, 250000, 49.99f, 2.0f},
    {IAP_200K, true, false, 100000, 19.99f, 1.0f},  {IAP_75K, false, false, 50000, 9.99f, 0.5f},
    {IAP_30K, false, false, 25000, 4.99f, 0.2f},    {IAP_10K, false, false, 10000, 1.99f, 0.0f},
};

inline constexpr gift_game gift_game_list[4] = {
    {GAME_HAPPYSLOT, "DailyBonus", "摇摇乐", 1111, 9999},
    {GAME_LUCKYSPIN, "LuckySpin", "幸运大转盘", 1111, 9999},
    {GAME_CAT, "3Cats", "三猫记", 100000, 888000},
    {GAME_LINE, "777", "777", 100000, 888000},
};

inline constexpr data_bonus_level bonus_level_list[5] = {
    {30, 100}, {90, 200}, {150, 400}, {210, 800}, {270, 1000},
};

// Coins of the consecutive-days bonus, by currentDailyBonusIndex (0 = first day of a run).
inline constexpr int32_t daily_bonus_list[7] = {500, 1000, 1500, 2000, 2500, 3000, 3500};

// Multipliers of the lucky wheel's eight sectors, sector 0 first.
inline constexpr float luckyspin_rate_list[8] = {5.0f, 0.1f, 2.0f, 0.5f, 10.0f, 0.1f, 5.0f, 0.5f};
