// render: a texture: RGBA8 pixels with premultiplied alpha, uploaded to the GPU lazily by the backend that
// draws it. Until then the pixels live on the CPU side (headless runs that draw nothing never upload).
// Once the backend holds them, a texture that can make its pixels again (a pixel source: its file, or the
// owner of a picture made in code) lets its CPU copy go, so a picture costs its memory once, in the
// driver; it makes them again when asked (a lost GL context, a new renderer, a read of its pixels).
// A render-target texture has no CPU pixels: a backend draws into it (grid effects).
#pragma once

#include "base/Geometry.h"
#include "base/Ref.h"
#include "render/Image.h"

#include <cstdint>
#include <functional>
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
    // Makes the texture's premultiplied pixels again, at the texture's size; false (said in the log by the
    // source) when it cannot.
    using PixelSource = std::function<bool(Image& premultiplied)>;

    // From straight-alpha RGBA8 (premultiplied here), or from already premultiplied pixels.
    static Texture2D* createWithImage(Image image, bool premultiplied = false);
    static Texture2D* createWithRGBA(const uint8_t* rgba, int width, int height, bool premultiplied = false);
    // A texture a backend draws into; its pixels are the backend's, not readable here.
    static Texture2D* createRenderTarget(int width, int height);
    ~Texture2D() override;

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
    bool isRenderTarget() const { return renderTarget_; }

    // Where the pixels come from again once they were let go. Without one the CPU copy stays.
    void setPixelSource(PixelSource source) { source_ = std::move(source); }
    bool hasPixelSource() const { return static_cast<bool>(source_); }
    // Whether the pixels are on the CPU side now.
    bool hasPixels() const { return !pixels_.rgba.empty(); }
    // Premultiplied RGBA8, rows top first, made again from the source when they were let go; nullptr for
    // render targets and when the source fails. Made again, they stay until the next upload.
    const Image* getPixels();
    // The backend holds the pixels now: the CPU copy goes when the source can make it again.
    void uploaded();

    // Alpha at a pixel (x right, y down from the top row); 0 outside or for render targets. After an upload
    // this makes the pixels again (a decode): for tools and tests, not for every frame.
    uint8_t alphaAt(int x, int y);

    // Replaces a sub-rectangle (x, y from the top-left, in pixels) with w x h pixels. False when the
    // rectangle does not fit. Input is straight alpha unless `premultiplied`. Either update makes the
    // pixels the texture's own: the pixel source is dropped (its owner sets a new one if it has one).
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
    Image pixels_;
    PixelSource source_;
    std::unique_ptr<TextureDeviceData> device_;
    std::string key_;
    uint64_t version_ = 1;
    int width_ = 0;
    int height_ = 0;
    bool renderTarget_ = false;
    bool smooth_ = true;
};

} // namespace ke
