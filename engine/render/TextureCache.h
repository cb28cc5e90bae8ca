// render: the texture cache: one texture per content path (PNG through FileUtils and libpng) or per key
// (pictures made in code, such as glyph atlases). The cache holds a reference to each of its textures;
// removeUnusedTextures() lets go of every texture nobody else holds. Main thread only.
//
// Atlases: a content folder may hold an atlas index, "atlas/atlas.json", written at build time by
// tools/atlas-pack (its header gives the format), that lists pictures packed onto shared pages. The game
// still names a picture by its path: a path that the search paths find in a folder whose index lists it is
// shown from its page, at its rectangle there (addImageRegion). A path the index does not list, one found
// first in another folder, and an absolute path load their own file as before. Content may leave out the
// loose file of a picture on a page (the web page's download does): a path no search folder holds is
// looked up in each search folder's index before it counts as missing. A bad index is logged and
// left unused, a bad entry or page is logged and its pictures load on their own: a broken atlas never
// costs a picture. Pages are cached under their full path, and a picture's path names its page too
// (getTextureForKey), so a page lives while any of its pictures is in use.
//
// Preloading: preload() starts decoding, on worker threads, the files a screen's pictures come from (their
// pages, or their own files), so that building the screen later finds them decoded. A decode that finished
// becomes a texture at the next update() (once a frame, from the director), or at once when a picture of
// it is asked for (waiting for the worker if it is still at it); with a renderer drawing every frame,
// update() also uploads one preloaded texture a frame, so a new screen's first frame has nothing left to
// decode or upload. isLoaded() tells when all of it is done.
//
// Content on its way (FileUtils::isArriving, the web page's later download): a page or file that has not
// arrived is neither decoded nor logged as missing; preload() leaves it out, isLoaded() is false until it
// has come, and a picture asked for meanwhile gives no texture (logged at debug level only) and is
// looked for again when next asked.
#pragma once

#include "base/Geometry.h"
#include "render/DecodeQueue.h"
#include "render/Image.h"
#include "render/PictureOutline.h"

#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ke {

class Renderer;
class Texture2D;

// Where a picture is: the texture holding it and its rectangle there (pixels, origin top-left), and its
// outline when its atlas index gives one.
struct TextureRegion {
    Texture2D* texture = nullptr;
    Rect rect;
    PictureOutline outline;
};

class TextureCache {
public:
    static constexpr const char* ATLAS_INDEX = "atlas/atlas.json";

    static TextureCache* getInstance();

    // The picture of a content file, loaded on first use: its atlas page and rectangle, or the whole
    // texture of its own file. A missing or unreadable file is logged with its path and the reason, and
    // gives no texture.
    TextureRegion addImageRegion(const std::string& contentPath);
    // The texture holding a content file's picture (its atlas page, or its own texture); nullptr as above.
    Texture2D* addImage(const std::string& contentPath);
    // A texture made from straight-alpha RGBA8 pixels under `key`; an existing key gets the new pixels
    // (same texture object, size may change).
    Texture2D* addRGBA(const std::string& key, const uint8_t* rgba, int width, int height,
                       bool premultiplied = false);
    // The cached texture of a key, or of a picture's path (its page); nullptr when not cached.
    Texture2D* getTextureForKey(const std::string& key) const;

    // Starts decoding what the pictures at these content paths are shown from; a path ending in "/" names
    // every atlas page that holds a picture of that folder. What is cached or on its way is left alone; a
    // path that names nothing is skipped (it is logged when a picture of it is asked for).
    void preload(const std::vector<std::string>& paths);
    // Whether nothing those paths name is still decoding or (see update) waiting for its upload.
    bool isLoaded(const std::vector<std::string>& paths);
    // Once a frame: finished decodes become textures; with a renderer, one of them is uploaded.
    void update(Renderer* renderer);
    // What those paths name (as preload takes them) stays cached through removeUnusedTextures, until
    // removeAllTextures.
    void keep(const std::vector<std::string>& paths);

    // Frees every texture only the cache holds (and not kept).
    void removeUnusedTextures();
    // Drops the cache's reference to every texture (textures still in use live on, uncached) and forgets
    // the atlas indexes read.
    void removeAllTextures();
    // Drops the texture cached under exactly this key (a picture's path does not name its shared page here).
    void removeTextureForKey(const std::string& key);
    std::size_t getTextureCount() const { return textures_.size(); }

    // A PNG file decoded to premultiplied RGBA8. Reads no state of the cache.
    static bool decodeFile(const std::string& fullPath, Image& premultiplied, std::string& error);

    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache();

private:
    struct AtlasPage {
        std::string path; // full path of the page file
        int width = 0, height = 0;
    };
    struct AtlasPicture {
        int page = 0;
        Rect rect;
        PictureOutline outline;
    };
    struct AtlasIndex {
        std::vector<AtlasPage> pages;
        std::map<std::string, AtlasPicture> pictures;
    };
    struct Placed {
        std::string pageKey;
        int width = 0, height = 0; // the page's stated size
        Rect rect;
        PictureOutline outline;
    };

    TextureCache() = default;
    // Forgets the atlas look-ups when the search paths changed since they were made.
    void checkSearchPaths();
    // The index of a content folder (read on first use); nullptr when it has none or a bad one.
    const AtlasIndex* indexFor(const std::string& folder);
    // The picture on its page of the atlas of `folder` (remembered as placed); empty when it is on none.
    TextureRegion fromAtlas(const std::string& folder, const std::string& contentPath);
    std::unique_ptr<AtlasIndex> readIndex(const std::string& path) const;
    // A page, loaded on first use; nullptr (logged once) when it cannot be loaded or is not its stated size.
    Texture2D* loadPage(const Placed& placed);
    Texture2D* loadFile(const std::string& contentPath, const std::string& fullPath);

    // What a file gives: a page (its stated size) or a picture's own file (size 0).
    struct Source {
        std::string key; // the cache key: a page's full path, or the picture's content path
        std::string fullPath;
        int width = 0, height = 0;
    };
    struct Pending {
        Source source;
        std::future<DecodeQueue::Result> result;
    };
    // The sources of content paths (as preload takes them), each once. A source whose file is still on its
    // way (FileUtils::isArriving) is left out and sets `arriving`.
    std::vector<Source> resolve(const std::vector<std::string>& paths, bool* arriving = nullptr);
    // The page of a search folder's atlas that lists a picture (the first folder's that does); nullptr
    // when none does.
    const AtlasPage* pageHolding(const std::string& contentPath);
    // Whether a picture's file, or the atlas page it is on, is still on its way.
    bool onItsWay(const std::string& contentPath);
    // Makes the texture of a finished (or still running: waited for) decode.
    void claim(const std::string& key);

    std::map<std::string, Texture2D*> textures_;
    std::map<std::string, Pending> pending_; // decoding on a worker, by key
    std::deque<std::string> awaitingUpload_; // preloaded textures not uploaded yet, by key
    std::set<std::string> kept_;             // not removed as unused
    DecodeQueue decoder_{2};
    std::map<std::string, std::unique_ptr<AtlasIndex>> indexes_; // by content folder; null: none
    std::map<std::string, Placed> placed_;                       // pictures found on a page
    std::set<std::string> badPages_;
    std::vector<std::string> indexedSearchPaths_;
};

} // namespace ke
