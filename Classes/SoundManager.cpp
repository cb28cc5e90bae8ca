/*
 * Turns effect and music kinds into file names through two tables and hands the playing to the
 * engine's audio player, keeping no changing state of its own. Both play methods look the file up
 * through a range-checked helper, so a kind outside the table ends in a log line. The sound switch
 * is read once, in init, so the player record must hold the right value by then; a later change is
 * applied through setSoundMute.
 */
#include "SoundManager.h"

#include "Kobal_Sqlite.h"
#include "audio/AudioPlayer.h"
#include "base/Log.h"

// Lookup goes by position and does not read the kind field, so rows must stand in enum order:
// EFFECT_COIN is 9 and has to be the tenth row. A row left out would shift those after it and
// leave a null file at the end.
const data_effect effect_list[EFFECT_COUNT] = {
    {EFFECT_LEVELUP, "sound/levelup.mp3"},
    {EFFECT_BUTTON, "sound/button.mp3"},
    {EFFECT_GAIZHANG, "sound/gaizhang.mp3"},
    {EFFECT_COINPUBU, "sound/coinpubu.mp3"},
    {EFFECT_LOCKOPEN, "sound/lockopen.mp3"},
    {EFFECT_SPIN_DAILYBONUS, "sound/spin_dailybonus.mp3"},
    {EFFECT_SPIN_DAILYBONUS_STOP, "sound/spin_dailybonus_stop.mp3"},
    {EFFECT_SFX_BIGWIN, "sound/sfx_bigwin.mp3"},
    {EFFECT_SFX_MEGAWIN, "sound/sfx_megawin.mp3"},
    {EFFECT_COIN, "sound/coin.mp3"},
    {EFFECT_COINS_GROUP, "sound/coins_group.mp3"},
    {EFFECT_PRESS_LUCKYSPIN, "sound/press_luckyspin.mp3"},
    {EFFECT_ROLL_LUCKYSPIN, "sound/roll_luckyspin.mp3"},
    {EFFECT_LUCKYWIN, "sound/luckywin.mp3"},
    {EFFECT_3CATS_SCRATCH, "sound/3cats_scratch.mp3"},
    {EFFECT_3CATS_WIN, "sound/3cats_win.mp3"},
    {EFFECT_LINE, "sound/Line.mp3"},
    {EFFECT_STICK_777, "sound/stick_777.mp3"},
    {EFFECT_ROLL_777, "sound/roll_777.mp3"},
    {EFFECT_ROLL_777_STOP, "sound/roll_777_stop.mp3"},
    {EFFECT_MONEY_RUNOUT, "sound/money_runout.mp3"},
    {EFFECT_777WIN, "sound/777win.mp3"},
    {EFFECT_WIN1, "sound/win1.mp3"},
    {EFFECT_WIN2, "sound/win2.mp3"},
    {EFFECT_WIN3, "sound/win3.mp3"},
    {EFFECT_WIN4, "sound/win4.mp3"},
    {EFFECT_WIN5, "sound/win5.mp3"},
    {EFFECT_NUM_UP, "sound/num_up.mp3"},
    {EFFECT_UNLOCKGAME, "sound/unlockgame.mp3"},
    {EFFECT_TAP_FAIL, "sound/tap_fail.mp3"},
    {EFFECT_LOADING_COIN, "sound/loading_coin.mp3"},
    {EFFECT_COINS_PURCHASE, "sound/coins_purchase.mp3"},
};

// Same rule as above: the row's position must equal the kind's value.
const data_music music_list[MUSIC_COUNT] = {
    {MUSIC_MAINMENU, "sound/music_mainmenu.mp3"},
    {MUSIC_3CATS, "sound/music_3cats.mp3"},
    {MUSIC_777, "sound/music_777.mp3"},
    {MUSIC_DAILYBONUS1, "sound/music_dailybonus1.mp3"},
    {MUSIC_LUCKYSPIN, "sound/music_luckyspin.mp3"},
    {MUSIC_LOADING, "sound/loadingmusic.mp3"},
};

const char* SoundManager::effectFile(int kind) {
    // EFFECT_COUNT itself, 32, is already outside and gives nullptr.
    return kind >= 0 && kind < EFFECT_COUNT ? effect_list[kind].file : nullptr;
}

const char* SoundManager::musicFile(int kind) {
    return kind >= 0 && kind < MUSIC_COUNT ? music_list[kind].file : nullptr;
}

void SoundManager::init() {
    // The record stores "open" while the parameter means "mute", hence the negation.
    setSoundMute(!Kobal_Sqlite::getInstance()->isSoundOpen);
    auto* player = ke::AudioPlayer::getInstance();
    for (const data_effect& row : effect_list) {
        player->preloadEffect(row.file);
    }
    for (const data_music& row : music_list) {
        player->preloadBackgroundMusic(row.file);
    }
}

void SoundManager::setSoundMute(bool mute) {
    auto* player = ke::AudioPlayer::getInstance();
    // Unmuting sets full volume, whatever level the player had before.
    float volume = mute ? 0.0f : 1.0f;
    player->setBackgroundMusicVolume(volume);
    player->setEffectsVolume(volume);
}

unsigned int SoundManager::playEffect(KIND_EFFECT kind, bool loop) {
    const char* file = effectFile(kind);
    if (!file) {
        ke::log("SoundManager: no effect of kind %d", static_cast<int>(kind));
        return 0;
    }
    // stopEffect takes this id, so a caller that loops an effect must keep it.
    return ke::AudioPlayer::getInstance()->playEffect(file, loop);
}

void SoundManager::stopEffect(unsigned int id) {
    ke::AudioPlayer::getInstance()->stopEffect(id);
}

void SoundManager::playMusic(KIND_MUSIC kind) {
    const char* file = musicFile(kind);
    // Returning here leaves the current track playing.
    if (!file) {
        ke::log("SoundManager: no music of kind %d", static_cast<int>(kind));
        return;
    }
    ke::AudioPlayer::getInstance()->playBackgroundMusic(file, true);
}

void SoundManager::stopMusic() {
    ke::AudioPlayer::getInstance()->stopBackgroundMusic();
}

void SoundManager::leaveApplication() {
    auto* player = ke::AudioPlayer::getInstance();
    // A track that is not playing is left alone. Effects are not paused here.
    if (player->isBackgroundMusicPlaying()) {
        player->pauseBackgroundMusic();
    }
}

// Resuming when nothing was paused does nothing in the audio player.
void SoundManager::enterApplication() {
    ke::AudioPlayer::getInstance()->resumeBackgroundMusic();
}
