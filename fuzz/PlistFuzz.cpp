// The property-list reader on arbitrary bytes, and what the particle system makes of the dictionary: the
// description is read, a system is built from it and run for a few frames. Nothing may crash or hang.
#include "FuzzSupport.h"
#include "particles/ParticleSystem.h"
#include "particles/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ke::PropertyList plist;
    if (plist.parse(std::string(reinterpret_cast<const char*>(data), size), "particle/fuzz.plist")) {
        plist.getInt("maxParticles");
        plist.getString("textureFileName");
        const ke::ParticleConfig config = ke::ParticleConfig::fromPropertyList(plist, "particle/fuzz.plist");
        if (ke::ParticleSystem* system = ke::ParticleSystem::createWithConfig(config)) {
            system->setRandomSeed(1);
            for (int frame = 0; frame < 3; ++frame) {
                system->update(0.2f);
            }
        }
    }
    kf::drainPool();
    return 0;
}
