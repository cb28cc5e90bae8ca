/*
 * Makes textures and rewrites their CPU pixels, which stay premultiplied whichever form the caller
 * gives. The create functions return null for bad input and otherwise an autoreleased texture,
 * which a lasting holder must retain. Updates raise version_ once the new pixels are in place. A
 * render target has a size but no pixels, so alphaAt and both updates turn it away before touching
 * any.
 */
#include "render/Texture2D.h"

#include "base/Log.h"

#include <cstring>

namespace ke {

Texture2D::Texture2D() = default;
Texture2D::~Texture2D() = default;

Texture2D* Texture2D::createWithImage(Image image, bool premultiplied) {
    // Exactly four bytes a pixel: a 2 x 3 image needs 24. The cast makes the whole product size_t,
    // so large sides do not overflow int.
    if (image.empty() || image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        KE_LOG_ERROR("Texture2D: bad image (%d x %d, %zu bytes)", image.width, image.height,
                     image.rgba.size());
        return nullptr;
    }
    auto* texture = new Texture2D();
    if (!premultiplied) {
        premultiplyAlpha(image.rgba.data(), image.rgba.size() / 4);
    }
    texture->image_ = std::move(image);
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
    // Copies the pixels, so the caller's buffer may go once this returns.
    image.rgba.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
    return createWithImage(std::move(image), premultiplied);
}

Texture2D* Texture2D::createRenderTarget(int width, int height) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        KE_LOG_ERROR("Texture2D: bad render target size %d x %d", width, height);
        return nullptr;
    }
    auto* texture = new Texture2D();
    texture->image_.width = width;
    texture->image_.height = height;
    texture->renderTarget_ = true;
    texture->autorelease();
    return texture;
}

uint8_t Texture2D::alphaAt(int x, int y) const {
    if (renderTarget_ || x < 0 || y < 0 || x >= image_.width || y >= image_.height) {
        return 0;
    }
    return image_.pixel(x, y)[3];
}

bool Texture2D::updateRGBA(const uint8_t* rgba, int x, int y, int w, int h, bool premultiplied) {
    // All or nothing: no pixel is written unless the whole rectangle fits.
    if (renderTarget_ || !rgba || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > image_.width ||
        y + h > image_.height) {
        KE_LOG_WARN("Texture2D '%s': update of %d x %d at (%d, %d) does not fit %d x %d", key_.c_str(), w, h,
                    x, y, image_.width, image_.height);
        return false;
    }
    for (int row = 0; row < h; ++row) {
        uint8_t* dst = image_.pixel(x, y + row);
        std::memcpy(dst, rgba + static_cast<std::size_t>(row) * w * 4, static_cast<std::size_t>(w) * 4);
        // Multiplies only the w pixels just written; the rest of the row is premultiplied already
        // and would darken if done twice.
        if (!premultiplied) {
            premultiplyAlpha(dst, static_cast<std::size_t>(w));
        }
    }
    ++version_;
    return true;
}

bool Texture2D::updateRGBA(const uint8_t* rgba, int w, int h, bool premultiplied) {
    if (renderTarget_ || !rgba || w <= 0 || h <= 0) {
        KE_LOG_WARN("Texture2D '%s': bad whole update %d x %d", key_.c_str(), w, h);
        return false;
    }
    image_.width = w;
    image_.height = h;
    // Pixel pointers taken from getImage earlier may dangle after this. Sprites keep their
    // rectangle and fit its coordinates to the new size at their next quad.
    image_.rgba.assign(rgba, rgba + static_cast<std::size_t>(w) * h * 4);
    if (!premultiplied) {
        premultiplyAlpha(image_.rgba.data(), image_.rgba.size() / 4);
    }
    ++version_;
    return true;
}

void Texture2D::setDeviceData(std::unique_ptr<TextureDeviceData> data) {
    device_ = std::move(data);
}

} // namespace ke
