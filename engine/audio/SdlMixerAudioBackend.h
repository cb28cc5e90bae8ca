// audio: the real audio player backend, over SDL2_mixer.
//
// Owns the audio device, the decoded sounds (music streams and effect chunks, cached by full path and kept
// until unloaded or the backend is destroyed) and the mixer channels the effects play on. Effects get an id
// from playEffect; each channel remembers the id of the effect it last started, so stopping an old id never
// stops a newer effect that reused the channel. When every channel is busy, more are allocated.
//
// Files are content paths resolved through FileUtils. A missing or undecodable file is logged with its path
// (a warning the first time, a debug line after) and plays nothing (id 0); a file shorter than 12 bytes, or
// one that starts like no sound format (WAV, OGG, MP3, FLAC, AIFF, MIDI), is refused the same way without
// being handed to SDL_mixer. When the audio device cannot be
// opened (no sound card), the backend logs it once and goes on silently: calls keep their logical state
// (music playing/paused, volumes, ids) but nothing is heard. Main thread only; one instance at a time (the
// mixer is process-wide).
//
// Headroom: every sound is mixed at a quarter of its level (-12 dB), so up to four full-scale sounds at
// once still fit the mixer's 16-bit sum, and the mix's last stage (MixLimiter) brings it back to the
// sounds' own level, holding it under -1 dBFS: ordinary play sounds as loud as its files, and the moments
// when many sounds come together (a big win over the music) are held under full scale instead of
// clipping. Volumes map onto the mixer's scale after the headroom (1.0 is 32 of its 128).
//
// Recording in step with a virtual clock: the backend counts the frames the device has mixed
// (mixedSeconds). A caller that steps the game faster than real time holds the mixer while a frame runs
// (holdMix / releaseMix) and then waits with waitForMix until the mix has reached the frame; once it has,
// the mix waits in turn until the next frame has run. So a device that records the mix (SDL's "disk"
// driver) hears each sound when the game played it, however long a frame takes. Until waitForMix is first
// called the mix never waits (ordinary play).
#pragma once

#include "audio/AudioPlayer.h"
#include "audio/MixLimiter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace ke {

class SdlMixerAudioBackend : public AudioBackend {
public:
    // Opens the default audio device (44.1 kHz stereo). Never fails: see isDeviceOpen().
    SdlMixerAudioBackend();
    ~SdlMixerAudioBackend() override;
    SdlMixerAudioBackend(const SdlMixerAudioBackend&) = delete;
    SdlMixerAudioBackend& operator=(const SdlMixerAudioBackend&) = delete;

    // False when the device could not be opened and the backend is silent.
    bool isDeviceOpen() const { return open_; }

    void preloadBackgroundMusic(const std::string& path) override;
    void playBackgroundMusic(const std::string& path, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float volume) override;
    float getBackgroundMusicVolume() const override { return musicVolume_; }

    void preloadEffect(const std::string& path) override;
    unsigned int playEffect(const std::string& path, bool loop) override;
    void stopEffect(unsigned int id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;
    float getEffectsVolume() const override { return effectsVolume_; }
    void unloadEffect(const std::string& path) override;

    // The share of their level sounds are mixed at, and the ceiling the mix is held under (of full scale).
    static constexpr float kMixHeadroom = 0.25f;
    static constexpr float kMixCeiling = 0.891f; // -1 dBFS

    // Seconds of sound the device has mixed since it opened (0 without a device).
    double mixedSeconds() const;
    // Waits until the device has mixed `seconds` of sound since it opened, or `timeoutSeconds` of real time
    // have passed (false then, or without a device).
    bool waitForMix(double seconds, double timeoutSeconds = 30.0);
    // The mix no longer waits for the game (the end of a recording in step, before anything else may
    // touch the mixer from outside a held frame).
    void stopWaitingForGame();
    // Holds the device's mixing (the audio thread waits) until releaseMix: a caller stepping a virtual
    // clock holds it while it runs a frame, so the mix cannot run ahead of the game while a frame takes long.
    void holdMix();
    void releaseMix();

    // What the last stage has done since the device opened: frames it turned down to stay under the
    // ceiling, and the energy of the mix at its sounds' own level and as it went out (MixLimiter).
    struct MixLevels {
        std::uint64_t limitedFrames = 0;
        double inputEnergy = 0.0;
        double outputEnergy = 0.0;
    };
    MixLevels mixLevels();

    // Introspection, for diagnostics and tests.
    bool isEffectPlaying(unsigned int id) const;
    int channelCount() const { return static_cast<int>(channelOwner_.size()); }
    bool isEffectLoaded(const std::string& path) const;
    bool isMusicLoaded(const std::string& path) const;

private:
    static void postMix(void* self, std::uint8_t* stream, int bytes);
    Mix_Music* loadMusic(const std::string& path);
    Mix_Chunk* loadEffect(const std::string& path);
    int channelOf(unsigned int id) const;
    bool growChannels();
    void reportBadFile(const char* kind, const std::string& key, const std::string& message);

    bool open_ = false;
    bool initedAudioSubsystem_ = false;
    int mixInitFlags_ = 0;

    std::unordered_map<std::string, Mix_Music*> music_;  // by full path
    std::unordered_map<std::string, Mix_Chunk*> chunks_; // by full path
    std::unordered_set<std::string> badFiles_;           // files already reported missing or undecodable

    // Logical music state; also what a silent backend reports.
    std::string currentMusic_;
    bool musicPlaying_ = false;
    bool musicLooping_ = false;
    bool musicPaused_ = false;
    float musicVolume_ = 1.f;
    float effectsVolume_ = 1.f;

    // The device's side: the last stage and what it has mixed (written on the audio thread).
    std::unique_ptr<MixLimiter> limiter_;
    int frameBytes_ = 4;
    int frequency_ = 44100;
    std::atomic<std::uint64_t> mixedFrames_{0};
    unsigned int device_ = 0;           // SDL's id of the device the mixer opened (0: not found)
    MixLevels levels_;                  // under mixMutex_, as the three below
    std::uint64_t target_ = UINT64_MAX; // the mix waits once it has reached this (set by waitForMix)
    bool holdWanted_ = false;           // the game is taking the mixer: a waiting mix goes on
    bool closing_ = false;
    std::mutex mixMutex_;
    std::condition_variable mixed_;

    unsigned int nextId_ = 1;
    std::vector<unsigned int> channelOwner_; // per channel: id of the effect it last started (0: none)
};

} // namespace ke
