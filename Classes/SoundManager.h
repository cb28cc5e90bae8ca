// The game's sounds: 32 short effects and 6 background tracks, each tied to one file under "sound/",
// played through the engine's audio player. Muting is done by volume, so callers never test the switch.
#pragma once

enum KIND_EFFECT {
    EFFECT_LEVELUP = 0,
    EFFECT_BUTTON,
    EFFECT_GAIZHANG,
    EFFECT_COINPUBU,
    EFFECT_LOCKOPEN,
    EFFECT_SPIN_DAILYBONUS,
    EFFECT_SPIN_DAILYBONUS_STOP,
    EFFECT_SFX_BIGWIN,
    EFFECT_SFX_MEGAWIN,
    EFFECT_COIN,
    EFFECT_COINS_GROUP,
    EFFECT_PRESS_LUCKYSPIN,
    EFFECT_ROLL_LUCKYSPIN,
    EFFECT_LUCKYWIN,
    EFFECT_3CATS_SCRATCH,
    EFFECT_3CATS_WIN,
    EFFECT_LINE,
    EFFECT_STICK_777,
    EFFECT_ROLL_777,
    EFFECT_ROLL_777_STOP,
    EFFECT_MONEY_RUNOUT,
    EFFECT_777WIN,
    EFFECT_WIN1,
    EFFECT_WIN2,
    EFFECT_WIN3,
    EFFECT_WIN4,
    EFFECT_WIN5,
    EFFECT_NUM_UP,
    EFFECT_UNLOCKGAME,
    EFFECT_TAP_FAIL,
    EFFECT_LOADING_COIN,
    EFFECT_COINS_PURCHASE,
    EFFECT_COUNT // number of effects, not an effect
};

enum KIND_MUSIC {
    MUSIC_MAINMENU = 0,
    MUSIC_3CATS,
    MUSIC_777,
    MUSIC_DAILYBONUS1,
    MUSIC_LUCKYSPIN,
    MUSIC_LOADING,
    MUSIC_COUNT // number of tracks, not a track
};

struct data_effect {
    KIND_EFFECT kind;
    const char* file;
};

struct data_music {
    KIND_MUSIC kind;
    const char* file;
};

// Indexed by the kind's value.
extern const data_effect effect_list[EFFECT_COUNT];
extern const data_music music_list[MUSIC_COUNT];

class SoundManager {
public:
    SoundManager() = delete;

    // Applies the player record's sound switch, then preloads every effect and every track in table order.
    static void init();
    // Mutes or unmutes music and effects together (by volume: muted sounds still run, silently).
    static void setSoundMute(bool mute);

    // Starts the effect; returns the player's id for this playing instance (0 when nothing was started).
    static unsigned int playEffect(KIND_EFFECT kind, bool loop = false);
    static void stopEffect(unsigned int id);
    // Starts the track as the background music, looping; replaces the track playing.
    static void playMusic(KIND_MUSIC kind);
    static void stopMusic();

    // The application goes to the background / comes back: pause and resume the background music.
    static void leaveApplication();
    static void enterApplication();

    // The file of a kind; nullptr for a value outside the table.
    static const char* effectFile(int kind);
    static const char* musicFile(int kind);
};
