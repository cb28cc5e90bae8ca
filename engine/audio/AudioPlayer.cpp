/*
 * Hands sound requests to one replaceable backend and decides what happens to requests for files
 * still arriving. The backend sits in a function-local static that is never null, so backend() can
 * dereference it unchecked. Preloads wait in whenThere, music waits in awaitedMusic_ for a
 * callback, and effects are dropped instead of waiting.
 */
#include "audio/AudioPlayer.h"

#include "io/FileUtils.h"

namespace ke {

namespace {

// Plays nothing; used until the platform installs a real backend.
class SilentAudioBackend : public AudioBackend {
public:
    void preloadBackgroundMusic(const std::string&) override {}
    void playBackgroundMusic(const std::string&, bool) override { playing_ = true; }
    void stopBackgroundMusic() override { playing_ = false; }
    void pauseBackgroundMusic() override {}
    void resumeBackgroundMusic() override {}
    bool isBackgroundMusicPlaying() const override { return playing_; }
    void setBackgroundMusicVolume(float v) override { musicVolume_ = v; }
    float getBackgroundMusicVolume() const override { return musicVolume_; }
    void preloadEffect(const std::string&) override {}
    // Counts up before returning, so the first id is 1 and 0 keeps its meaning of "not played".
    unsigned int playEffect(const std::string&, bool) override { return ++nextId_; }
    void stopEffect(unsigned int) override {}
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void setEffectsVolume(float v) override { effectsVolume_ = v; }
    float getEffectsVolume() const override { return effectsVolume_; }
    void unloadEffect(const std::string&) override {}

private:
    bool playing_ = false;
    float musicVolume_ = 1.f;
    float effectsVolume_ = 1.f;
    unsigned int nextId_ = 0;
};

std::unique_ptr<AudioBackend>& installed() {
    static std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
    return backend;
}

} // namespace

AudioPlayer* AudioPlayer::getInstance() {
    static AudioPlayer player;
    return &player;
}

void AudioPlayer::setBackend(std::unique_ptr<AudioBackend> backend) {
    installed() = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
}

AudioBackend* AudioPlayer::getBackend() {
    return installed().get();
}

AudioBackend& AudioPlayer::backend() {
    return *installed();
}

void AudioPlayer::whenThere(const std::string& path, std::function<void()> then) {
    FileUtils* files = FileUtils::getInstance();
    if (files->isArriving(path)) {
        files->whenArrived(std::move(then));
    } else {
        then();
    }
}

void AudioPlayer::preloadBackgroundMusic(const std::string& path) {
    // The lambda copies the path because it may run after the caller's string is gone, and it
    // looks the backend up only then, so one installed meanwhile gets the call.
    whenThere(path, [path] { backend().preloadBackgroundMusic(path); });
}

void AudioPlayer::playBackgroundMusic(const std::string& path, bool loop) {
    if (!FileUtils::getInstance()->isArriving(path)) {
        // Forgets music asked for earlier, so its pending callback finds an empty name and starts
        // nothing.
        awaitedMusic_.clear();
        backend().playBackgroundMusic(path, loop);
        return;
    }
    // What was playing stops now, as it would for music that starts at once.
    backend().stopBackgroundMusic();
    // Must be read before the name is overwritten. If a.mp3 and then b.mp3 are asked for while
    // both are arriving, only a.mp3 registers a callback, and that callback plays b.mp3.
    bool firstWait = awaitedMusic_.empty();
    awaitedMusic_ = path;
    awaitedLoop_ = loop;
    if (firstWait) {
        FileUtils::getInstance()->whenArrived([this] {
            // A stop followed by a new request can leave two callbacks pending; the first to run
            // clears the name, so the second does nothing.
            if (!awaitedMusic_.empty()) {
                std::string music = std::move(awaitedMusic_);
                awaitedMusic_.clear();
                backend().playBackgroundMusic(music, awaitedLoop_);
            }
        });
    }
}

void AudioPlayer::stopBackgroundMusic() {
    awaitedMusic_.clear();
    backend().stopBackgroundMusic();
}

void AudioPlayer::preloadEffect(const std::string& path) {
    whenThere(path, [path] { backend().preloadEffect(path); });
}

unsigned int AudioPlayer::playEffect(const std::string& path, bool loop) {
    if (FileUtils::getInstance()->isArriving(path)) {
        return 0; // a sound heard late would be out of place: it is skipped
    }
    return backend().playEffect(path, loop);
}

} // namespace ke
