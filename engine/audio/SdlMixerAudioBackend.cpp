/*
 * Plays music and effects through SDL_mixer and can keep the mix in step with the game. Files are
 * resolved to full paths, checked by their headers, decoded once and cached under the full path.
 * Effect ids map to mixer channels through channelOwner_. On the audio thread postMix limits the
 * mix, counts its frames and may wait; the game side steers it with holdMix, releaseMix and
 * waitForMix, sharing state under mixMutex_. Without a device the calls still keep flags, volumes
 * and ids, so the game sees consistent answers.
 */
#include "audio/SdlMixerAudioBackend.h"

#include "base/Log.h"
#include "io/FileUtils.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace ke {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkSize = 1024;
constexpr int kInitialMixChannels = 16;
constexpr int kMaxMixChannels = 256;

float clampVolume(float v) {
    if (std::isnan(v)) {
        return 0.f;
    }
    return std::min(1.f, std::max(0.f, v));
}

// A volume on the mixer's scale, after the headroom every sound is mixed with.
int toMixVolume(float v) {
    // With a headroom of 0.25, a volume of 0.5 gives 0.5 * 0.25 * 128 = 16.
    return static_cast<int>(
        std::lround(clampVolume(v) * SdlMixerAudioBackend::kMixHeadroom * MIX_MAX_VOLUME));
}

// SDL_mixer tells formats apart by their first 12 bytes, and a shorter file leaks inside it; a file that
// starts like no sound format it decodes is not handed over either.
constexpr std::size_t kSoundHeaderBytes = 12;

// A WAV file's chunks up to its samples ("data"), each within the file: SDL's reader allocates whatever
// size a chunk claims before it reads a byte of it. "" when they fit; otherwise why not.
std::string refuseWavChunks(FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return "cannot be read to its end";
    }
    const long fileSize = std::ftell(file);
    // The first chunk follows the 12 bytes of "RIFF", the RIFF size and "WAVE".
    long offset = 12;
    // At most 64 chunks are looked at, and fewer than 8 bytes left over are not read as a chunk
    // header. Ending the loop without meeting "data" refuses nothing here; the decoder then
    // decides.
    for (int chunks = 0; chunks < 64 && offset + 8 <= fileSize; ++chunks) {
        unsigned char head[8] = {};
        if (std::fseek(file, offset, SEEK_SET) != 0 ||
            std::fread(head, 1, sizeof head, file) != sizeof head) {
            return "cannot be read";
        }
        // Chunk sizes are little-endian: bytes 24 08 00 00 (hex) make 0x824, which is 2084.
        const unsigned long size =
            static_cast<unsigned long>(head[4]) | (static_cast<unsigned long>(head[5]) << 8) |
            (static_cast<unsigned long>(head[6]) << 16) | (static_cast<unsigned long>(head[7]) << 24);
        // The loop condition keeps the right-hand side from going negative, so the cast cannot
        // wrap.
        if (size > static_cast<unsigned long>(fileSize - offset - 8)) {
            return "a WAV file whose chunk \"" + std::string(reinterpret_cast<const char*>(head), 4) +
                   "\" claims " + std::to_string(size) + " bytes, more than the file's " +
                   std::to_string(fileSize) + " bytes hold";
        }
        if (std::memcmp(head, "data", 4) == 0) {
            return std::string();
        }
        // Chunks are padded to an even length. A 5-byte chunk at offset 12 puts the next one at 12
        // + 8 + 5 + 1 = 26.
        offset += 8 + static_cast<long>(size) + static_cast<long>(size & 1);
    }
    return std::string();
}

// "" when the file starts like a sound file; otherwise why it is refused.
std::string refuseSoundFile(const std::string& full) {
    // Zeroed, so the signature checks below read zeros, not garbage, when the file is shorter than
    // 12 bytes.
    unsigned char b[kSoundHeaderBytes] = {};
    std::size_t got = 0;
    std::string wavProblem;
    if (FILE* file = std::fopen(full.c_str(), "rb")) {
        got = std::fread(b, 1, sizeof b, file);
        if (got == kSoundHeaderBytes && std::memcmp(b, "RIFF", 4) == 0 &&
            std::memcmp(b + 8, "WAVE", 4) == 0) {
            wavProblem = refuseWavChunks(file);
        }
        std::fclose(file);
    } else {
        return std::string("cannot be opened (") + std::strerror(errno) + ")";
    }
    if (!wavProblem.empty()) {
        return wavProblem;
    }
    // A FLAC stream opens with its 34-byte STREAMINFO block; the decoder leaks on a stream that does not.
    if (std::memcmp(b, "fLaC", 4) == 0 && ((b[4] & 0x7f) != 0 || b[5] != 0 || b[6] != 0 || b[7] != 34)) {
        // The low seven bits of b[4] are the block type, 0 for STREAMINFO, and b[5] to b[7] hold
        // its length, high byte first. A file cut off right after "fLaC" also ends up here, since
        // its length bytes read as 0.
        return "a FLAC file that does not open with its stream information";
    }
    if (got < kSoundHeaderBytes) {
        return std::to_string(got) + " bytes long, too short to be a sound file";
    }
    const auto at = [&](std::size_t offset, const char* magic) {
        return std::memcmp(b + offset, magic, std::strlen(magic)) == 0;
    };
    // An MP3 without an ID3 tag starts directly with a frame, whose first eleven bits are all set:
    // FF FB passes, as FB & E0 is E0.
    const bool mp3Frame = b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
    if ((at(0, "RIFF") && at(8, "WAVE")) || at(0, "OggS") || at(0, "fLaC") || at(0, "ID3") || mp3Frame ||
        (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) || at(0, "MThd")) {
        return std::string();
    }
    return "not a sound file (no WAV, OGG, MP3, FLAC, AIFF or MIDI header)";
}

} // namespace

// Each step that fails leaves open_ false, and later calls then skip the mixer.
// initedAudioSubsystem_, mixInitFlags_ and open_ record how far the setup got, so the destructor
// undoes just that much.
SdlMixerAudioBackend::SdlMixerAudioBackend() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        KE_LOG_ERROR("audio: cannot start SDL audio (%s); sound is off", SDL_GetError());
        return;
    }
    initedAudioSubsystem_ = true;

    const int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
    mixInitFlags_ = Mix_Init(wanted);
    // A missing decoder is not fatal: files in the other formats can still play.
    if ((mixInitFlags_ & wanted) != wanted) {
        KE_LOG_WARN("audio: decoders missing (%s%s): %s", (mixInitFlags_ & MIX_INIT_MP3) ? "" : "mp3 ",
                    (mixInitFlags_ & MIX_INIT_OGG) ? "" : "ogg ", Mix_GetError());
    }

    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkSize) != 0) {
        KE_LOG_ERROR("audio: cannot open the audio device (%s); sound is off", Mix_GetError());
        return;
    }
    open_ = true;
    int frequency = kFrequency, channels = kChannels;
    Uint16 format = MIX_DEFAULT_FORMAT;
    // The device may run with another spec than the one asked for; the limiter and the frame
    // counting need the real one.
    Mix_QuerySpec(&frequency, &format, &channels);
    if (SDL_AUDIO_BITSIZE(format) == 16 && SDL_AUDIO_ISSIGNED(format) && !SDL_AUDIO_ISFLOAT(format) &&
        channels > 0 && frequency > 0) {
        frequency_ = frequency;
        // Two bytes a sample, so a stereo frame takes 4 bytes.
        frameBytes_ = 2 * channels;
        limiter_ = std::make_unique<MixLimiter>(1.f / kMixHeadroom, kMixCeiling, frequency);
    } else {
        KE_LOG_WARN("audio: the device mixes in format 0x%x; sounds play at their own level, without the "
                    "mix's headroom",
                    static_cast<unsigned>(format));
    }
    // From here on the audio thread may call postMix, which reads limiter_ and frameBytes_ without
    // a lock, so both have to be set before this line.
    Mix_SetPostMix(&SdlMixerAudioBackend::postMix, this);
    // The mixer does not say which of SDL's devices it opened; it is the one playing (this process opens
    // no other).
    for (SDL_AudioDeviceID id = 1; id < 64 && device_ == 0; ++id) {
        // If no id up to 63 is playing, device_ stays 0 and holdMix and releaseMix do nothing.
        if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) {
            device_ = id;
        }
    }
    int allocated = Mix_AllocateChannels(kInitialMixChannels);
    // Indexed by mixer channel; each entry is the id of the effect last started there, or 0 for
    // none.
    channelOwner_.assign(static_cast<size_t>(allocated), 0);
    Mix_Volume(-1, toMixVolume(effectsVolume_));
    Mix_VolumeMusic(toMixVolume(musicVolume_));
    const char* driver = SDL_GetCurrentAudioDriver();
    KE_LOG_INFO("audio: device open (driver %s, %d channels)", driver ? driver : "?", allocated);
}

// The waiting mix is released first because removing the post-mix hook needs the audio lock, which
// a callback stuck in postMix would hold forever. Playback is then halted before the chunks and
// music it reads are freed, and the device closes last.
SdlMixerAudioBackend::~SdlMixerAudioBackend() {
    if (open_) {
        {
            std::lock_guard<std::mutex> lock(mixMutex_);
            closing_ = true; // a mix waiting for the game goes on, so the device can close
        }
        mixed_.notify_all();
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& entry : chunks_) {
            Mix_FreeChunk(entry.second);
        }
        for (auto& entry : music_) {
            Mix_FreeMusic(entry.second);
        }
        Mix_CloseAudio();
    }
    if (initedAudioSubsystem_) {
        if (mixInitFlags_ != 0) {
            Mix_Quit();
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// On the audio thread, with the mix of every channel and the music in `stream`.
void SdlMixerAudioBackend::postMix(void* self, std::uint8_t* stream, int bytes) {
    auto* backend = static_cast<SdlMixerAudioBackend*>(self);
    // 4096 bytes of 16-bit stereo make 4096 / 4 = 1024 frames.
    const std::size_t frames = bytes > 0 ? static_cast<std::size_t>(bytes / backend->frameBytes_) : 0;
    // Runs before mixMutex_ is taken, so a game thread asking for levels does not wait for the
    // sample work.
    if (backend->limiter_) {
        backend->limiter_->process(reinterpret_cast<int16_t*>(stream), frames, backend->frameBytes_ / 2);
    }
    std::unique_lock<std::mutex> lock(backend->mixMutex_);
    // Publishes a copy of the totals under the lock; the limiter itself is touched only by the
    // audio thread once the hook is set.
    if (const MixLimiter* limiter = backend->limiter_.get()) {
        backend->levels_ =
            MixLevels{limiter->limitedFrames(), limiter->inputEnergy(), limiter->outputEnergy()};
    }
    backend->mixedFrames_.fetch_add(frames);
    backend->mixed_.notify_all();
    // In step with a game that waits for the mix (waitForMix): no further than the frame it waits for
    // until it takes the mixer for its next frame (holdMix), or the device closes.
    backend->mixed_.wait(lock, [backend] {
        // With target_ at 1500 and 1024 frames a callback, the first goes on and the second waits
        // at 2048, so the mix stops at the first buffer end that reaches the target.
        return backend->mixedFrames_.load() < backend->target_ || backend->holdWanted_ || backend->closing_;
    });
}

SdlMixerAudioBackend::MixLevels SdlMixerAudioBackend::mixLevels() {
    std::lock_guard<std::mutex> lock(mixMutex_);
    return levels_;
}

// On return the calling thread holds the device lock and no mix can run, so each call needs a
// releaseMix on the same thread.
void SdlMixerAudioBackend::holdMix() {
    if (device_ != 0) {
        {
            std::lock_guard<std::mutex> lock(mixMutex_);
            holdWanted_ = true; // a mix waiting for the game lets go of the device
        }
        mixed_.notify_all();
        // SDL holds this lock while a callback runs, postMix's wait included. Without setting
        // holdWanted_ and letting go of mixMutex_ first, this line could block for good.
        SDL_LockAudioDevice(device_);
        std::lock_guard<std::mutex> lock(mixMutex_);
        // Cleared only once the device is held: the waiting callback has left by then, and the
        // next one will wait for the game again.
        holdWanted_ = false;
    }
}

void SdlMixerAudioBackend::releaseMix() {
    if (device_ != 0) {
        SDL_UnlockAudioDevice(device_);
    }
}

double SdlMixerAudioBackend::mixedSeconds() const {
    // A position since the device opened, not a wall-clock time: 88200 frames at 44100 Hz are 2
    // seconds. The count is atomic, so no lock is needed.
    return static_cast<double>(mixedFrames_.load()) / frequency_;
}

void SdlMixerAudioBackend::stopWaitingForGame() {
    {
        std::lock_guard<std::mutex> lock(mixMutex_);
        // No frame count reaches this, so postMix stops waiting until another waitForMix sets a
        // real target.
        target_ = UINT64_MAX;
    }
    mixed_.notify_all();
}

// `seconds` is a position on the mixedSeconds scale, not a time from now: 0.5 at 44100 Hz waits
// for frame 22050 in total. Returns false with no device or when the timeout passes first; the
// target stays set after a timeout. Negative arguments count as 0.
bool SdlMixerAudioBackend::waitForMix(double seconds, double timeoutSeconds) {
    if (!open_) {
        return false;
    }
    const auto wanted = static_cast<std::uint64_t>(std::max(0.0, seconds) * frequency_);
    std::unique_lock<std::mutex> lock(mixMutex_);
    target_ = wanted; // from now on the mix goes no further than this until the next holdMix
    mixed_.notify_all();
    return mixed_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, timeoutSeconds)),
                           [&] { return mixedFrames_.load() >= wanted; });
}

void SdlMixerAudioBackend::reportBadFile(const char* kind, const std::string& key,
                                         const std::string& message) {
    // The first failure of a file is a warning; the game asking for it again is only worth a debug line.
    if (badFiles_.insert(std::string(kind) + ":" + key).second) {
        KE_LOG_WARN("audio: %s", message.c_str());
    } else {
        KE_LOG_DEBUG("audio: %s", message.c_str());
    }
}

// ---- music ----------------------------------------------------------------------------------------------

Mix_Music* SdlMixerAudioBackend::loadMusic(const std::string& path) {
    // The path is resolved before open_ is checked, so a missing file is reported even when sound
    // is off.
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) {
        reportBadFile("music", path, "music file \"" + path + "\" not found");
        return nullptr;
    }
    if (!open_) {
        return nullptr;
    }
    // Keyed by the resolved path, so two names for the same file share one decoded copy, which
    // stays until the destructor frees it.
    auto it = music_.find(full);
    if (it != music_.end()) {
        return it->second;
    }
    // Not-found reports are filed under the path asked for, while this looks up the resolved one,
    // so a file that turns up later is still tried where the two differ.
    if (badFiles_.count("music:" + full) != 0) {
        KE_LOG_DEBUG("audio: music \"%s\" could not be decoded before; skipped", path.c_str());
        return nullptr;
    }
    std::string refused = refuseSoundFile(full);
    if (!refused.empty()) {
        reportBadFile("music", full, "music \"" + path + "\" (" + full + ") is " + refused + "; skipped");
        return nullptr;
    }
    Mix_Music* music = Mix_LoadMUS(full.c_str());
    if (!music) {
        reportBadFile("music", full,
                      "cannot decode music \"" + path + "\" (" + full + "): " + Mix_GetError());
        return nullptr;
    }
    music_.emplace(full, music);
    return music;
}

void SdlMixerAudioBackend::preloadBackgroundMusic(const std::string& path) {
    loadMusic(path);
}

void SdlMixerAudioBackend::playBackgroundMusic(const std::string& path, bool loop) {
    Mix_Music* music = loadMusic(path);
    if (open_) {
        if (!music) {
            return; // logged; whatever was playing goes on
        }
        // Music takes the number of plays, so 1 plays it once, whereas Mix_PlayChannel takes the
        // number of extra repeats, so playEffect passes 0. In both, -1 loops without end.
        if (Mix_PlayMusic(music, loop ? -1 : 1) != 0) {
            KE_LOG_WARN("audio: cannot play music \"%s\": %s", path.c_str(), Mix_GetError());
            return;
        }
    } else if (FileUtils::getInstance()->fullPathForFilename(path).empty()) {
        // With no device, music that exists is still recorded below as playing; a missing file
        // leaves the state as it was.
        return;
    }
    currentMusic_ = path;
    musicPlaying_ = true;
    musicLooping_ = loop;
    musicPaused_ = false;
}

void SdlMixerAudioBackend::stopBackgroundMusic() {
    if (open_) {
        Mix_HaltMusic();
    }
    musicPlaying_ = false;
    musicPaused_ = false;
}

void SdlMixerAudioBackend::pauseBackgroundMusic() {
    if (open_) {
        Mix_PauseMusic();
    }
    // A pause with nothing started must not leave the paused flag set.
    if (musicPlaying_) {
        musicPaused_ = true;
    }
}

void SdlMixerAudioBackend::resumeBackgroundMusic() {
    if (open_) {
        Mix_ResumeMusic();
    }
    musicPaused_ = false;
}

bool SdlMixerAudioBackend::isBackgroundMusicPlaying() const {
    if (open_) {
        // The mixer knows when unlooped music has ended. Without a device nothing ends by itself,
        // so the flags below report it as playing until it is paused or stopped.
        return Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
    }
    return musicPlaying_ && !musicPaused_;
}

void SdlMixerAudioBackend::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume);
    if (open_) {
        Mix_VolumeMusic(toMixVolume(musicVolume_));
    }
}

bool SdlMixerAudioBackend::isMusicLoaded(const std::string& path) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    return !full.empty() && music_.count(full) != 0;
}

// ---- effects --------------------------------------------------------------------------------------------

Mix_Chunk* SdlMixerAudioBackend::loadEffect(const std::string& path) {
    // Follows the same steps as loadMusic, with its own cache and its own "effect:" keys, so a
    // failure as music does not block the file as an effect.
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (full.empty()) {
        reportBadFile("effect", path, "effect file \"" + path + "\" not found");
        return nullptr;
    }
    if (!open_) {
        return nullptr;
    }
    auto it = chunks_.find(full);
    if (it != chunks_.end()) {
        return it->second;
    }
    if (badFiles_.count("effect:" + full) != 0) {
        KE_LOG_DEBUG("audio: effect \"%s\" could not be decoded before; skipped", path.c_str());
        return nullptr;
    }
    std::string refused = refuseSoundFile(full);
    if (!refused.empty()) {
        reportBadFile("effect", full, "effect \"" + path + "\" (" + full + ") is " + refused + "; skipped");
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFile(full.c_str(), "rb");
    if (!rw) {
        reportBadFile("effect", full,
                      "cannot open effect \"" + path + "\" (" + full + "): " + SDL_GetError());
        return nullptr;
    }
    // The 1 makes the mixer close rw, also when decoding fails, so no path here has to.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk) {
        reportBadFile("effect", full,
                      "cannot decode effect \"" + path + "\" (" + full + "): " + Mix_GetError());
        return nullptr;
    }
    chunks_.emplace(full, chunk);
    return chunk;
}

void SdlMixerAudioBackend::preloadEffect(const std::string& path) {
    loadEffect(path);
}

// Doubles the channels, 16 to 32 and on up to 256, and returns false once the limit is reached or
// the mixer grants no more. Running effects keep their channels and ids.
bool SdlMixerAudioBackend::growChannels() {
    int have = static_cast<int>(channelOwner_.size());
    if (have >= kMaxMixChannels) {
        return false;
    }
    int want = std::min(kMaxMixChannels, std::max(kInitialMixChannels, have * 2));
    int got = Mix_AllocateChannels(want);
    if (got <= have) {
        return false;
    }
    channelOwner_.resize(static_cast<size_t>(got), 0);
    // New channels start at full volume; the effects volume applies to every channel.
    Mix_Volume(-1, toMixVolume(effectsVolume_));
    return true;
}

unsigned int SdlMixerAudioBackend::playEffect(const std::string& path, bool loop) {
    Mix_Chunk* chunk = loadEffect(path);
    if (!open_) {
        // Silent: the game still gets ids for the files that exist.
        if (FileUtils::getInstance()->fullPathForFilename(path).empty()) {
            return 0;
        }
        return nextId_++;
    }
    if (!chunk) {
        return 0;
    }
    // -1 asks for any free channel. When all are busy the call fails, and it is tried once more
    // after growing.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 && growChannels()) {
        channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    if (channel < 0 || channel >= static_cast<int>(channelOwner_.size())) {
        KE_LOG_WARN("audio: no free channel for effect \"%s\" (%d in use): %s", path.c_str(), channelCount(),
                    Mix_GetError());
        // A channel beyond the table could not be stopped by id later, so it is silenced and
        // reported as not played.
        if (channel >= 0) {
            Mix_HaltChannel(channel);
        }
        return 0;
    }
    unsigned int id = nextId_++;
    if (nextId_ == 0) {
        nextId_ = 1; // 0 means "not played"
    }
    // Overwrites the id of the effect that finished on this channel, so a late stopEffect for the
    // old id cannot cut off the new sound.
    channelOwner_[static_cast<size_t>(channel)] = id;
    return id;
}

int SdlMixerAudioBackend::channelOf(unsigned int id) const {
    // Unused entries hold 0, so looking up 0 would wrongly match one of them.
    if (id == 0) {
        return -1;
    }
    for (size_t ch = 0; ch < channelOwner_.size(); ++ch) {
        if (channelOwner_[ch] == id) {
            return static_cast<int>(ch);
        }
    }
    return -1;
}

void SdlMixerAudioBackend::stopEffect(unsigned int id) {
    int channel = channelOf(id);
    if (channel < 0) {
        return; // finished long ago, and its channel went to another effect since
    }
    Mix_HaltChannel(channel);
    channelOwner_[static_cast<size_t>(channel)] = 0;
}

bool SdlMixerAudioBackend::isEffectPlaying(unsigned int id) const {
    int channel = channelOf(id);
    // An entry keeps its id after the effect has ended, so the mixer has to be asked as well. A
    // paused effect still counts as playing.
    return channel >= 0 && Mix_Playing(channel) != 0;
}

void SdlMixerAudioBackend::stopAllEffects() {
    if (open_) {
        Mix_HaltChannel(-1);
    }
    // Clears the ids too, so none handed out before resolves to a channel any more.
    std::fill(channelOwner_.begin(), channelOwner_.end(), 0u);
}

void SdlMixerAudioBackend::pauseAllEffects() {
    if (open_) {
        Mix_Pause(-1);
    }
}

void SdlMixerAudioBackend::resumeAllEffects() {
    if (open_) {
        Mix_Resume(-1);
    }
}

void SdlMixerAudioBackend::setEffectsVolume(float volume) {
    // Kept even without a device, and applied again by growChannels to the channels it adds.
    effectsVolume_ = clampVolume(volume);
    if (open_) {
        Mix_Volume(-1, toMixVolume(effectsVolume_));
    }
}

void SdlMixerAudioBackend::unloadEffect(const std::string& path) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    // Both keys are needed: a file not found is recorded under the path asked for, one that failed
    // to decode under its full path.
    badFiles_.erase("effect:" + path); // a later load tries again
    badFiles_.erase("effect:" + full);
    auto it = chunks_.find(full);
    if (it == chunks_.end()) {
        return;
    }
    // Stops every channel using the chunk before its samples are freed. Mix_GetChunk also gives
    // the last chunk of a finished channel, so the ids left on those are cleared as well.
    for (size_t ch = 0; ch < channelOwner_.size(); ++ch) {
        if (Mix_GetChunk(static_cast<int>(ch)) == it->second) {
            Mix_HaltChannel(static_cast<int>(ch));
            channelOwner_[ch] = 0;
        }
    }
    Mix_FreeChunk(it->second);
    chunks_.erase(it);
}

bool SdlMixerAudioBackend::isEffectLoaded(const std::string& path) const {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    return !full.empty() && chunks_.count(full) != 0;
}

} // namespace ke
