// audio: a backend that plays nothing and records every call, for tests.
#pragma once

#include "audio/AudioPlayer.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ke {

class RecordingAudioBackend : public AudioBackend {
public:
    struct Call {
        std::string op;   // "preloadMusic", "playMusic", "stopMusic", "pauseMusic", "resumeMusic",
                          // "musicVolume", "preloadEffect", "playEffect", "stopEffect", "stopAllEffects",
                          // "pauseAllEffects", "resumeAllEffects", "effectsVolume", "unloadEffect"
        std::string path; // the file, where the call has one
        bool loop = false;
        unsigned int id = 0; // effect id returned or stopped
        float volume = 0.f;

        explicit Call(std::string o, std::string p = "", bool l = false, unsigned int i = 0)
            : op(std::move(o)), path(std::move(p)), loop(l), id(i) {}
    };

    void preloadBackgroundMusic(const std::string& path) override;
    void playBackgroundMusic(const std::string& path, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override { return musicPlaying_ && !musicPaused_; }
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

    const std::vector<Call>& calls() const { return calls_; }
    // Calls of one kind, optionally for one path.
    int count(const std::string& op, const std::string& path = "") const;
    std::vector<std::string> paths(const std::string& op) const;
    const std::string& currentMusic() const { return music_; }
    bool isMusicPaused() const { return musicPaused_; }
    // Effects started with loop = true and not stopped since.
    const std::map<unsigned int, std::string>& loopingEffects() const { return looping_; }
    void clear() { calls_.clear(); }

private:
    std::vector<Call> calls_;
    std::string music_;
    bool musicPlaying_ = false;
    bool musicPaused_ = false;
    float musicVolume_ = 1.f;
    float effectsVolume_ = 1.f;
    unsigned int nextId_ = 1;
    std::map<unsigned int, std::string> looping_;
};

} // namespace ke
