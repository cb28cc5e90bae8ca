// audio: the simple audio player the game talks to, and the backend interface under it.
//
// AudioPlayer forwards every call to the installed AudioBackend: the SDL_mixer backend in the program,
// a RecordingAudioBackend in tests, a silent backend until one is installed. Paths are content paths
// ("sound/click.mp3") resolved through FileUtils by the backend.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ke {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual void preloadBackgroundMusic(const std::string& path) = 0;
    virtual void playBackgroundMusic(const std::string& path, bool loop) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0; // 0 .. 1
    virtual float getBackgroundMusicVolume() const = 0;

    virtual void preloadEffect(const std::string& path) = 0;
    // Returns an id for stopEffect; 0 when the effect could not be played.
    virtual unsigned int playEffect(const std::string& path, bool loop) = 0;
    virtual void stopEffect(unsigned int id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0; // 0 .. 1
    virtual float getEffectsVolume() const = 0;
    virtual void unloadEffect(const std::string& path) = 0;
};

class AudioPlayer {
public:
    static AudioPlayer* getInstance();
    // Installs a backend (the previous one is destroyed); nullptr installs the silent backend.
    static void setBackend(std::unique_ptr<AudioBackend> backend);
    static AudioBackend* getBackend();

    // A file still on its way (FileUtils::isArriving) is preloaded once it has come; music asked for
    // meanwhile starts then, unless other music or a stop was asked for first; an effect on its way does
    // not play (0). None of them is logged as missing.
    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop = false);
    void stopBackgroundMusic();
    void pauseBackgroundMusic() { backend().pauseBackgroundMusic(); }
    void resumeBackgroundMusic() { backend().resumeBackgroundMusic(); }
    bool isBackgroundMusicPlaying() { return backend().isBackgroundMusicPlaying(); }
    void setBackgroundMusicVolume(float v) { backend().setBackgroundMusicVolume(v); }
    float getBackgroundMusicVolume() { return backend().getBackgroundMusicVolume(); }

    void preloadEffect(const std::string& path);
    unsigned int playEffect(const std::string& path, bool loop = false);
    void stopEffect(unsigned int id) { backend().stopEffect(id); }
    void stopAllEffects() { backend().stopAllEffects(); }
    void pauseAllEffects() { backend().pauseAllEffects(); }
    void resumeAllEffects() { backend().resumeAllEffects(); }
    void setEffectsVolume(float v) { backend().setEffectsVolume(v); }
    float getEffectsVolume() { return backend().getEffectsVolume(); }
    void unloadEffect(const std::string& path) { backend().unloadEffect(path); }

private:
    static AudioBackend& backend();
    // Runs `then` once the file has come (now, when it is not on its way).
    static void whenThere(const std::string& path, std::function<void()> then);

    std::string awaitedMusic_; // asked to play before its file had come; "" when none
    bool awaitedLoop_ = false;
};

} // namespace ke
