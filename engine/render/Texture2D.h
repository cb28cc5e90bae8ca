// render: a texture: RGBA8 pixels with premultiplied alpha, kept on the CPU side (headless runs have no GL;
// alpha tests and hit tests may read them) and uploaded to the GPU lazily by the backend that draws it.
// A render-target texture has no CPU pixels: a backend draws into it (grid effects).
#pragma once

#include "base/Geometry.h"
#include "base/Ref.h"
#include "render/Image.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ke {

// What a backend keeps for a texture (GPU handles). Owned by the texture; GL-free here.
class TextureDeviceData {
public:
    virtual ~TextureDeviceData() = default;
};

class Texture2D : public Ref {
public:
    // From straight-alpha RGBA8 (premultiplied here), or from already premultiplied pixels.
    static Texture2D* createWithImage(Image image, bool premultiplied = false);
    static Texture2D* createWithRGBA(const uint8_t* rgba, int width, int height, bool premultiplied = false);
    // A texture a backend draws into; its pixels are the backend's, not readable here.
    static Texture2D* createRenderTarget(int width, int height);
    ~Texture2D() override;

    int getPixelsWide() const { return image_.width; }
    int getPixelsHigh() const { return image_.height; }
    Size getContentSize() const {
        return {static_cast<float>(image_.width), static_cast<float>(image_.height)};
    }
    bool isRenderTarget() const { return renderTarget_; }

    // Premultiplied RGBA8, rows top first (empty for render targets).
    const Image& getImage() const { return image_; }
    // Alpha at a pixel (x right, y down from the top row); 0 outside or for render targets.
    uint8_t alphaAt(int x, int y) const;

    // Replaces a sub-rectangle (x, y from the top-left, in pixels) with w x h pixels. False when the
    // rectangle does not fit. Input is straight alpha unless `premultiplied`.
    bool updateRGBA(const uint8_t* rgba, int x, int y, int w, int h, bool premultiplied = false);
    // Replaces the whole picture; the size may change.
    bool updateRGBA(const uint8_t* rgba, int w, int h, bool premultiplied = false);
    // Grows with every change of the pixels; backends re-upload when it moved.
    uint64_t getVersion() const { return version_; }

    // Linear filtering (the default) or nearest-pixel sampling.
    void setSmooth(bool smooth) { smooth_ = smooth; }
    bool isSmooth() const { return smooth_; }

    // The cache key (content path or the key given to TextureCache::addRGBA); "" for loose textures.
    const std::string& getKey() const { return key_; }
    void setKey(const std::string& key) { key_ = key; }

    TextureDeviceData* getDeviceData() const { return device_.get(); }
    void setDeviceData(std::unique_ptr<TextureDeviceData> data);

    Texture2D();

private:
    Image image_;
    std::unique_ptr<TextureDeviceData> device_;
    std::string key_;
    uint64_t version_ = 1;
    bool renderTarget_ = false;
    bool smooth_ = true;
};

} // namespace ke
