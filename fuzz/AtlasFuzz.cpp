// The texture cache's atlas index on arbitrary bytes: "atlas/atlas.json" is read from a content folder
// holding two real pictures and a real page, and the pictures are looked up through it, as sprites do. A
// broken index or entry must leave each picture loading on its own, never a rectangle off its page.
#include "FuzzSupport.h"
#include "io/FileUtils.h"
#include "render/Image.h"
#include "render/Texture2D.h"
#include "render/TextureCache.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace {

void writePicture(const std::string& path, int width, int height) {
    ke::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 200);
    std::string why;
    if (!ke::writePNG(path, image, why)) {
        std::fprintf(stderr, "fuzz-atlas: cannot write %s: %s\n", path.c_str(), why.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::quietLog();
    const std::string& dir = kf::scratchDir();
    ::mkdir((dir + "image").c_str(), 0755);
    ::mkdir((dir + "atlas").c_str(), 0755);
    writePicture(dir + "image/a.png", 4, 4);
    writePicture(dir + "image/b.png", 8, 2);
    writePicture(dir + "atlas/atlas_0.png", 16, 16);
    ke::FileUtils::getInstance()->setSearchPaths({dir});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kf::writeFile(kf::scratchDir() + ke::TextureCache::ATLAS_INDEX, data, size);
    ke::TextureCache* cache = ke::TextureCache::getInstance();
    for (const char* picture : {"image/a.png", "image/b.png", "image/missing.png"}) {
        ke::TextureRegion region = cache->addImageRegion(picture);
        if (region.texture) {
            const float w = static_cast<float>(region.texture->getPixelsWide());
            const float h = static_cast<float>(region.texture->getPixelsHigh());
            const ke::Rect& r = region.rect;
            if (r.origin.x < 0 || r.origin.y < 0 || r.size.width < 0 || r.size.height < 0 ||
                r.origin.x + r.size.width > w || r.origin.y + r.size.height > h) {
                __builtin_trap(); // a rectangle off its texture would draw other pictures' pixels
            }
        }
    }
    cache->removeAllTextures(); // and the index: the next input is read afresh
    kf::drainPool();
    return 0;
}
