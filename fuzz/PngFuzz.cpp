// The PNG loader on arbitrary bytes: decoded to RGBA (never aborting, never allocating more than the data
// could hold), then premultiplied and back as textures and captures do.
#include "FuzzSupport.h"
#include "render/Image.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ke::Image image;
    std::string error;
    if (ke::decodePNG(data, size, image, error)) {
        const std::size_t pixels =
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
        if (image.rgba.size() != pixels * 4) {
            __builtin_trap();
        }
        ke::premultiplyAlpha(image.rgba.data(), pixels);
        ke::unpremultiplyAlpha(image.rgba.data(), pixels);
    } else if (error.empty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
