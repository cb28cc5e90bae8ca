// The sound reader on arbitrary bytes: a file that is too short or no sound is refused before SDL_mixer
// sees it, and whatever reaches the decoders (WAV, OGG, MP3, FLAC, AIFF, MIDI) must never crash them; the
// effect is loaded (or refused), played and unloaded on the dummy audio device.
#include "FuzzSupport.h"
#include "audio/SdlMixerAudioBackend.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
std::unique_ptr<ke::SdlMixerAudioBackend> g_backend;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::quietLog();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_backend = std::make_unique<ke::SdlMixerAudioBackend>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = kf::scratchDir() + "sound.bin";
    kf::writeFile(path, data, size);
    g_backend->preloadEffect(path);
    const unsigned int id = g_backend->playEffect(path, false);
    if (id != 0) {
        g_backend->stopEffect(id);
    }
    g_backend->unloadEffect(path);
    kf::drainPool();
    return 0;
}
