#include "render/TextureCache.h"

#include "base/Log.h"
#include "io/FileUtils.h"
#include "render/Texture2D.h"

namespace ke {

TextureCache* TextureCache::getInstance() {
    static TextureCache* instance = new TextureCache();
    return instance;
}

TextureCache::~TextureCache() {
    removeAllTextures();
}

Texture2D* TextureCache::addImage(const std::string& contentPath) {
    if (contentPath.empty()) {
        KE_LOG_ERROR("TextureCache: empty image path");
        return nullptr;
    }
    auto it = textures_.find(contentPath);
    if (it != textures_.end()) {
        return it->second;
    }
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(contentPath);
    if (fullPath.empty()) {
        KE_LOG_ERROR("TextureCache: image '%s' not found", contentPath.c_str());
        return nullptr;
    }
    std::vector<uint8_t> data = files->getDataFromFile(fullPath);
    Image image;
    std::string error;
    if (!decodePNG(data.data(), data.size(), image, error)) {
        KE_LOG_ERROR("TextureCache: cannot load image '%s' (%s): %s", contentPath.c_str(), fullPath.c_str(),
                     error.c_str());
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithImage(std::move(image));
    if (!texture) {
        return nullptr;
    }
    texture->setKey(contentPath);
    texture->retain();
    textures_[contentPath] = texture;
    return texture;
}

Texture2D* TextureCache::addRGBA(const std::string& key, const uint8_t* rgba, int width, int height,
                                 bool premultiplied) {
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        return it->second->updateRGBA(rgba, width, height, premultiplied) ? it->second : nullptr;
    }
    Texture2D* texture = Texture2D::createWithRGBA(rgba, width, height, premultiplied);
    if (!texture) {
        KE_LOG_ERROR("TextureCache: cannot make texture '%s'", key.c_str());
        return nullptr;
    }
    texture->setKey(key);
    texture->retain();
    textures_[key] = texture;
    return texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = textures_.find(key);
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        Texture2D* texture = it->second;
        // Only the cache's reference left (a texture still in the autorelease pool has one more).
        if (texture->getReferenceCount() == 1) {
            KE_LOG_DEBUG("TextureCache: removing unused texture '%s'", it->first.c_str());
            it = textures_.erase(it);
            texture->release();
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    auto textures = std::move(textures_);
    textures_.clear();
    for (auto& entry : textures) {
        entry.second->release();
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        Texture2D* texture = it->second;
        textures_.erase(it);
        texture->release();
    }
}

} // namespace ke
