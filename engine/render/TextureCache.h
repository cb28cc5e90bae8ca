// render: the texture cache: one texture per content path (PNG through FileUtils and libpng) or per key
// (pictures made in code, such as glyph atlases). The cache holds a reference to each of its textures;
// removeUnusedTextures() lets go of every texture nobody else holds. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace ke {

class Texture2D;

class TextureCache {
public:
    static TextureCache* getInstance();

    // The texture of a content file, loaded on first use. A missing or unreadable file is logged with its
    // path and the reason, and gives nullptr.
    Texture2D* addImage(const std::string& contentPath);
    // A texture made from straight-alpha RGBA8 pixels under `key`; an existing key gets the new pixels
    // (same texture object, size may change).
    Texture2D* addRGBA(const std::string& key, const uint8_t* rgba, int width, int height,
                       bool premultiplied = false);
    Texture2D* getTextureForKey(const std::string& key) const;

    // Frees every texture only the cache holds.
    void removeUnusedTextures();
    // Drops the cache's reference to every texture (textures still in use live on, uncached).
    void removeAllTextures();
    void removeTextureForKey(const std::string& key);
    std::size_t getTextureCount() const { return textures_.size(); }

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache();

private:
    TextureCache() = default;
    std::map<std::string, Texture2D*> textures_;
};

} // namespace ke
