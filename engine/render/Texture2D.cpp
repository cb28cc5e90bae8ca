/*
 * Builds RGBA textures from decoded images, raw bytes or as empty render targets, and manages the
 * CPU copy of their pixels. The creators hand back an autoreleased texture or null on bad input.
 * Reads and partial updates go through getPixels, which refills a dropped copy from the pixel
 * source, while uploaded drops that copy. Both updateRGBA forms end by clearing the source and
 * raising the version, so a backend can see that its copy is old.
 */
#include "render/Texture2D.h"

#include "base/Log.h"

#include <cstring>

namespace ke {

Texture2D::Texture2D() = default;
Texture2D::~Texture2D() = default;

Texture2D* Texture2D::createWithImage(Image image, bool premultiplied) {
    // The multiplication is done in size_t so large sides cannot overflow int. The byte count must
    // match exactly, because later pixel access relies on width and height alone.
    if (image.empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        KE_LOG_ERROR("Texture2D: bad image (%d x %d, %zu bytes)", image.width, image.height,
                     image.rgba.size());
        return nullptr;
    }
    auto* texture = new Texture2D();
    if (!premultiplied) {
        premultiplyAlpha(image.rgba.data(), image.rgba.size() / 4);
    }
    texture->width_ = image.width;
    texture->height_ = image.height;
    texture->pixels_ = std::move(image);
    // The autorelease pool owns the new reference, so a caller that wants to keep the texture must
    // retain it.
    texture->autorelease();
    return texture;
}

Texture2D* Texture2D::createWithRGBA(const uint8_t* rgba, int width, int height, bool premultiplied) {
    if (!rgba || width <= 0 || height <= 0) {
        KE_LOG_ERROR("Texture2D: bad pixels (%d x %d)", width, height);
        return nullptr;
    }
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
    return createWithImage(std::move(image), premultiplied);
}

Texture2D* Texture2D::createRenderTarget(int width, int height) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        KE_LOG_ERROR("Texture2D: bad render target size %d x %d", width, height);
        return nullptr;
    }
    auto* texture = new Texture2D();
    texture->width_ = width;
    texture->height_ = height;
    texture->renderTarget_ = true;
    texture->autorelease();
    return texture;
}

const Image* Texture2D::getPixels() {
    if (renderTarget_) {
        return nullptr;
    }
    if (!hasPixels()) {
        Image made;
        if (!source_ || !source_(made)) {
            return nullptr;
        }
        // The source may read a file that has changed since. A picture of another size is refused,
        // because the texture's width and height are already in use by whoever drew or measured
        // it.
        if (made.width != width_ || made.height != height_ ||
            made.rgba.size() != static_cast<std::size_t>(width_) * height_ * 4) {
            KE_LOG_ERROR("Texture2D '%s': its pixels came back %d x %d, not %d x %d", key_.c_str(),
                         made.width, made.height, width_, height_);
            return nullptr;
        }
        pixels_ = std::move(made);
    }
    return &pixels_;
}

void Texture2D::uploaded() {
    if (source_) {
        pixels_ = Image();
    }
}

uint8_t Texture2D::alphaAt(int x, int y) {
    if (renderTarget_ || x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    const Image* pixels = getPixels();
    return pixels ? pixels->pixel(x, y)[3] : 0;
}

bool Texture2D::updateRGBA(const uint8_t* rgba, int x, int y, int w, int h, bool premultiplied) {
    if (renderTarget_ || !rgba || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width_ || y + h > height_) {
        KE_LOG_WARN("Texture2D '%s': update of %d x %d at (%d, %d) does not fit %d x %d", key_.c_str(), w, h,
                    x, y, width_, height_);
        return false;
    }
    // A partial update needs the full picture underneath: if the copy was let go, the rows around
    // the rectangle must come back first.
    if (!getPixels()) {
        KE_LOG_WARN("Texture2D '%s': its pixels cannot be had for an update", key_.c_str());
        return false;
    }
    for (int row = 0; row < h; ++row) {
        // The input rows are tightly packed at w * 4 bytes, whatever the texture's width. With w =
        // 3, row 2 starts at byte 24 of the input.
        uint8_t* dst = pixels_.pixel(x, y + row);
        std::memcpy(dst, rgba + static_cast<std::size_t>(row) * w * 4, static_cast<std::size_t>(w) * 4);
        if (!premultiplied) {
            premultiplyAlpha(dst, static_cast<std::size_t>(w));
        }
    }
    source_ = nullptr; // the pixels are the texture's own now
    ++version_;
    return true;
}

bool Texture2D::updateRGBA(const uint8_t* rgba, int w, int h, bool premultiplied) {
    if (renderTarget_ || !rgba || w <= 0 || h <= 0) {
        KE_LOG_WARN("Texture2D '%s': bad whole update %d x %d", key_.c_str(), w, h);
        return false;
    }
    // Nothing of the old picture survives, so it is not fetched back first. The image's own size
    // must change together with the texture's.
    width_ = pixels_.width = w;
    height_ = pixels_.height = h;
    pixels_.rgba.assign(rgba, rgba + static_cast<std::size_t>(w) * h * 4);
    if (!premultiplied) {
        premultiplyAlpha(pixels_.rgba.data(), pixels_.rgba.size() / 4);
    }
    source_ = nullptr;
    ++version_;
    return true;
}

void Texture2D::setDeviceData(std::unique_ptr<TextureDeviceData> data) {
    device_ = std::move(data);
}

} // namespace ke
