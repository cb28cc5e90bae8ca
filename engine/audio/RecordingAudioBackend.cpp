/*
 * Appends an entry to a call log for each playback, loading or volume request and keeps just
 * enough state to answer the queries. The log holds calls in order, including those that change
 * nothing, while separate fields track the current music, the volumes and the looping effects.
 * Tests read the log through count and paths.
 */
#include "audio/RecordingAudioBackend.h"

namespace ke {

void RecordingAudioBackend::preloadBackgroundMusic(const std::string& path) {
    calls_.emplace_back("preloadMusic", path);
}

void RecordingAudioBackend::playBackgroundMusic(const std::string& path, bool loop) {
    calls_.emplace_back("playMusic", path, loop);
    music_ = path;
    musicPlaying_ = true;
    musicPaused_ = false;
}

void RecordingAudioBackend::stopBackgroundMusic() {
    // music_ is kept after a stop, so a second stop logs the same path again.
    calls_.emplace_back("stopMusic", music_);
    musicPlaying_ = false;
    musicPaused_ = false;
}

void RecordingAudioBackend::pauseBackgroundMusic() {
    calls_.emplace_back("pauseMusic", music_);
    // The pause is logged either way, but without playing music there is nothing to mark as
    // paused.
    if (musicPlaying_) {
        musicPaused_ = true;
    }
}

void RecordingAudioBackend::resumeBackgroundMusic() {
    calls_.emplace_back("resumeMusic", music_);
    musicPaused_ = false;
}

void RecordingAudioBackend::setBackgroundMusicVolume(float volume) {
    Call c("musicVolume");
    c.volume = volume;
    calls_.push_back(c);
    musicVolume_ = volume;
}

void RecordingAudioBackend::preloadEffect(const std::string& path) {
    calls_.emplace_back("preloadEffect", path);
}

unsigned int RecordingAudioBackend::playEffect(const std::string& path, bool loop) {
    // Ids count up from 1, so a recorded effect does not get 0, the value for a failed play.
    unsigned int id = nextId_++;
    Call c("playEffect", path, loop, id);
    calls_.push_back(c);
    if (loop) {
        looping_[id] = path;
    }
    return id;
}

void RecordingAudioBackend::stopEffect(unsigned int id) {
    Call c("stopEffect");
    c.id = id;
    // Only looping effects are remembered by id. Stopping a one-shot or unknown id is logged with
    // an empty path, so counting stopEffect by path finds looping effects only.
    auto it = looping_.find(id);
    if (it != looping_.end()) {
        c.path = it->second;
        looping_.erase(it);
    }
    calls_.push_back(c);
}

void RecordingAudioBackend::stopAllEffects() {
    calls_.emplace_back("stopAllEffects");
    looping_.clear();
}

void RecordingAudioBackend::pauseAllEffects() {
    calls_.emplace_back("pauseAllEffects");
}
void RecordingAudioBackend::resumeAllEffects() {
    calls_.emplace_back("resumeAllEffects");
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
    Call c("effectsVolume");
    c.volume = volume;
    calls_.push_back(c);
    effectsVolume_ = volume;
}

void RecordingAudioBackend::unloadEffect(const std::string& path) {
    calls_.emplace_back("unloadEffect", path);
}

int RecordingAudioBackend::count(const std::string& op, const std::string& path) const {
    int n = 0;
    for (const auto& c : calls_) {
        // An empty path acts as a wildcard and counts every call of that kind.
        if (c.op == op && (path.empty() || c.path == path)) {
            ++n;
        }
    }
    return n;
}

std::vector<std::string> RecordingAudioBackend::paths(const std::string& op) const {
    std::vector<std::string> out;
    for (const auto& c : calls_) {
        if (c.op == op) {
            // Repeated calls give repeated entries, in call order, and calls without a file
            // contribute an empty string.
            out.push_back(c.path);
        }
    }
    return out;
}

} // namespace ke
