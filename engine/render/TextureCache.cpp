/*
 * Finds pictures by content path and keeps their textures under string keys, each held by one
 * reference of the cache. A picture comes either from its own file or from a rectangle of an atlas
 * page, described by a JSON index in a search folder; a page shares one texture among its pictures
 * and is keyed by its path. For loading ahead, preload hands files to the decoder, update turns
 * finished decodes into textures and passes them to the renderer, and isLoaded tells when nothing
 * is left to wait for. Indexes, placements and bad pages depend on the search paths, so
 * addImageRegion and resolve call checkSearchPaths first.
 */
#include "render/TextureCache.h"

#include "base/Log.h"
#include "io/FileUtils.h"
#include "render/Renderer.h"
#include "render/Texture2D.h"

#include <chrono>

#include <nlohmann/json.hpp>

namespace ke {

namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxIndexBytes = 4u << 20;
constexpr int kMaxPageSide = 16384;
constexpr int kMaxIndexDepth = 4; // index object, its maps, their entries

// A whole number within [low, high] in an index field.
bool intField(const json& object, const char* field, int low, int high, int& out) {
    auto it = object.find(field);
    if (it == object.end() || !it->is_number_integer()) {
        return false;
    }
    // The value is compared as 64 bits before it is narrowed. Cast to int first, 4294967297 would
    // typically become 1 and pass. An empty range, with high below low, refuses every value.
    const auto value = it->get<int64_t>();
    if (value < low || value > high) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// A picture's "outline": its corners as whole numbers, a convex polygon inside the picture. A field that is
// there but wrong is logged by the caller and the picture draws as its rectangle.
bool outlineField(const json& entry, int width, int height, PictureOutline& out, bool& bad) {
    auto it = entry.find("outline");
    // A missing outline is normal and leaves bad false; only a field that is present but unusable
    // sets it, so the caller logs just that case.
    bad = false;
    if (it == entry.end()) {
        return false;
    }
    if (!it->is_array() || it->size() != 2 * PictureOutline::kCorners) {
        bad = true;
        return false;
    }
    for (int k = 0; k < PictureOutline::kCorners; ++k) {
        // Corners are stored flat as x, y pairs: corner 2 is read from elements 4 and 5.
        const json& x = (*it)[static_cast<std::size_t>(2 * k)];
        const json& y = (*it)[static_cast<std::size_t>(2 * k + 1)];
        auto fits = [](const json& value) {
            return value.is_number_integer() && value.get<int64_t>() >= 0 &&
                   value.get<int64_t>() <= kMaxPageSide;
        };
        if (!fits(x) || !fits(y)) {
            bad = true;
            return false;
        }
        // The cast to int16_t cannot lose anything, since fits has limited the value to 16384 and
        // the type holds up to 32767.
        out.x[k] = static_cast<int16_t>(x.get<int64_t>());
        out.y[k] = static_cast<int16_t>(y.get<int64_t>());
    }
    out.present = true;
    if (!out.isValidFor(width, height)) {
        out = PictureOutline{};
        bad = true;
        return false;
    }
    return true;
}

// A page file: a relative path inside the content folder.
bool safeRelativePath(const std::string& path) {
    // Any ".." is refused wherever it stands, so a plain name such as "a..b.png" fails as well.
    return !path.empty() && path[0] != '/' && path.find("..") == std::string::npos &&
           path.find('\0') == std::string::npos;
}

} // namespace

TextureCache* TextureCache::getInstance() {
    static TextureCache* instance = new TextureCache();
    return instance;
}

TextureCache::~TextureCache() {
    removeAllTextures();
}

void TextureCache::checkSearchPaths() {
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    // Another search path can give the same content path a different file or atlas, so what was
    // worked out from the old paths is dropped. Loaded textures stay, as do decodes under way.
    if (paths != indexedSearchPaths_) {
        indexes_.clear();
        placed_.clear();
        badPages_.clear();
        indexedSearchPaths_ = paths;
    }
}

// Reads one index, losing as little as possible to errors: a fault in the document's frame returns
// null, while a bad page, picture or outline costs only itself.
std::unique_ptr<TextureCache::AtlasIndex> TextureCache::readIndex(const std::string& path) const {
    FileUtils* files = FileUtils::getInstance();
    std::string text = files->getStringFromFile(path);
    if (text.size() > kMaxIndexBytes) {
        KE_LOG_ERROR("TextureCache: atlas index '%s' is larger than %zu bytes; pictures load on their own",
                     path.c_str(), kMaxIndexBytes);
        return nullptr;
    }
    // Refusing a start event makes the parser discard that nested value, not the whole document.
    // The last argument of parse turns exceptions off, so broken text shows up as a discarded
    // result.
    json::parser_callback_t limitDepth = [](int depth, json::parse_event_t event, json&) {
        return !((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
                 depth > kMaxIndexDepth);
    };
    json doc = json::parse(text, limitDepth, false);
    if (doc.is_discarded() || !doc.is_object()) {
        KE_LOG_ERROR("TextureCache: atlas index '%s' is not a JSON object; pictures load on their own",
                     path.c_str());
        return nullptr;
    }
    int format = 0;
    if (!intField(doc, "format", 1, 1, format)) {
        KE_LOG_ERROR("TextureCache: atlas index '%s': field \"format\" is not 1; pictures load on their own",
                     path.c_str());
        return nullptr;
    }
    auto pages = doc.find("pages");
    auto pictures = doc.find("images");
    if (pages == doc.end() || !pages->is_array() || pictures == doc.end() || !pictures->is_object()) {
        KE_LOG_ERROR("TextureCache: atlas index '%s' needs a \"pages\" array and an \"images\" object; "
                     "pictures load on their own",
                     path.c_str());
        return nullptr;
    }
    // Page files are named relative to the index, so its folder, with the trailing slash, is the
    // path with the index name cut off the end.
    const std::string folder = path.substr(0, path.size() - std::string(ATLAS_INDEX).size());
    auto index = std::make_unique<AtlasIndex>();
    for (std::size_t i = 0; i < pages->size(); ++i) {
        const json& page = (*pages)[i];
        AtlasPage out;
        auto file = page.is_object() ? page.find("file") : page.end();
        if (!page.is_object() || file == page.end() || !file->is_string() ||
            !safeRelativePath(file->get<std::string>()) ||
            !intField(page, "width", 1, kMaxPageSide, out.width) ||
            !intField(page, "height", 1, kMaxPageSide, out.height)) {
            // Kept in place (so later page numbers still count right), never loaded.
            KE_LOG_ERROR("TextureCache: atlas index '%s': page %zu needs a relative \"file\" and a \"width\" "
                         "and \"height\" of 1 to %d; its pictures load on their own",
                         path.c_str(), i, kMaxPageSide);
            // The width may already have been read when the height failed, so both are reset. The
            // path stays empty, which is what makes the pictures naming this page fail their check
            // below.
            out.width = out.height = 0;
        } else {
            out.path = folder + file->get<std::string>();
        }
        index->pages.push_back(out);
    }
    for (auto it = pictures->begin(); it != pictures->end(); ++it) {
        const json& entry = it.value();
        AtlasPicture picture;
        int x = 0, y = 0, w = 0, h = 0;
        // With no pages the allowed range is 0 to -1, so each entry is refused and the pages
        // vector is not indexed.
        bool good = entry.is_object() &&
                    intField(entry, "page", 0, static_cast<int>(index->pages.size()) - 1, picture.page);
        const AtlasPage* page = good ? &index->pages[static_cast<std::size_t>(picture.page)] : nullptr;
        // The order matters: x and y must be read before the sizes, whose upper limits depend on
        // them. On a page 1024 wide with x = 1000, a width of 1 to 24 passes and 25 is refused.
        // The page pointer is null when good is already false, and the short circuit keeps it from
        // being used.
        good = good && !page->path.empty() && intField(entry, "x", 0, page->width - 1, x) &&
               intField(entry, "y", 0, page->height - 1, y) &&
               intField(entry, "width", 1, page->width - x, w) &&
               intField(entry, "height", 1, page->height - y, h);
        if (!good) {
            KE_LOG_ERROR("TextureCache: atlas index '%s': image '%s' needs a \"page\" of the index and an "
                         "\"x\", \"y\", \"width\" and \"height\" inside it; it loads on its own",
                         path.c_str(), it.key().c_str());
            continue;
        }
        picture.rect =
            Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
        bool badOutline = false;
        outlineField(entry, w, h, picture.outline, badOutline);
        if (badOutline) {
            KE_LOG_ERROR("TextureCache: atlas index '%s': image '%s' has an \"outline\" that is not %d whole "
                         "numbers making a convex polygon inside it; it draws as its rectangle",
                         path.c_str(), it.key().c_str(), 2 * PictureOutline::kCorners);
        }
        index->pictures[it.key()] = picture;
    }
    return index;
}

// Gives an empty region when the folder has no usable index, the picture is not in it or its page
// cannot be had now; the caller then tries something else.
TextureRegion TextureCache::fromAtlas(const std::string& folder, const std::string& contentPath) {
    const AtlasIndex* index = indexFor(folder);
    if (!index) {
        return {};
    }
    auto picture = index->pictures.find(contentPath);
    if (picture == index->pictures.end()) {
        return {};
    }
    const AtlasPage& page = index->pages[static_cast<std::size_t>(picture->second.page)];
    Placed where{page.path, page.width, page.height, picture->second.rect, picture->second.outline};
    Texture2D* texture = loadPage(where);
    if (!texture) {
        return {};
    }
    // Recorded only once the page has loaded, so that the next request goes straight to the page
    // without searching the indexes.
    placed_[contentPath] = where;
    return {texture, where.rect, where.outline};
}

const TextureCache::AtlasIndex* TextureCache::indexFor(const std::string& folder) {
    auto it = indexes_.find(folder);
    if (it == indexes_.end()) {
        const std::string path = folder + ATLAS_INDEX;
        std::unique_ptr<AtlasIndex> index;
        if (FileUtils::getInstance()->isFileExist(path)) {
            index = readIndex(path);
        }
        // A null index is stored too, so a folder without one, or with a broken one, is not read
        // again on later lookups. The returned pointer holds until indexes_ is cleared.
        it = indexes_.emplace(folder, std::move(index)).first;
    }
    return it->second.get();
}

bool TextureCache::decodeFile(const std::string& fullPath, Image& premultiplied, std::string& error) {
    DecodeQueue::Result result = DecodeQueue::decode(fullPath);
    premultiplied = std::move(result.image);
    error = std::move(result.error);
    return result.ok;
}

// Makes a texture from a file and stores it under its content path. It takes over a preloaded
// decode if there is one and otherwise decodes on the spot.
Texture2D* TextureCache::loadFile(const std::string& contentPath, const std::string& fullPath) {
    Image image;
    std::string error;
    bool decoded = false;
    auto pending = pending_.find(contentPath);
    if (pending != pending_.end()) { // preloaded: its worker has it, or had it
        // get blocks until the worker is done, so asking for a picture early costs the rest of its
        // decode at most. The result can be taken once, hence the entry is erased right after.
        DecodeQueue::Result result = pending->second.result.get();
        pending_.erase(pending);
        decoded = result.ok;
        image = std::move(result.image);
        error = std::move(result.error);
    } else {
        decoded = decodeFile(fullPath, image, error);
    }
    if (!decoded) {
        KE_LOG_ERROR("TextureCache: cannot load image '%s' (%s): %s", contentPath.c_str(), fullPath.c_str(),
                     error.c_str());
        return nullptr;
    }
    Texture2D* texture = Texture2D::createWithImage(std::move(image), true);
    if (!texture) {
        return nullptr;
    }
    // Once on the GPU the pixels are let go; the file makes them again when they are needed.
    texture->setPixelSource([contentPath, fullPath](Image& out) {
        // The source may run long after this call, so it holds copies of both paths and does not
        // touch the cache object.
        std::string why;
        if (!decodeFile(fullPath, out, why)) {
            KE_LOG_ERROR("TextureCache: cannot load image '%s' again (%s): %s", contentPath.c_str(),
                         fullPath.c_str(), why.c_str());
            return false;
        }
        return true;
    });
    texture->setKey(contentPath);
    // The cache's own reference, apart from the one the autorelease pool will drop. It is given
    // back by the removal methods.
    texture->retain();
    textures_[contentPath] = texture;
    return texture;
}

Texture2D* TextureCache::loadPage(const Placed& placed) {
    // A cached page is returned before any other check. The page's path serves as both its key and
    // its file name, so a preloaded page is found in pending_ by the same string.
    auto it = textures_.find(placed.pageKey);
    if (it != textures_.end()) {
        return it->second;
    }
    // A page that failed once is not tried again, or each of its pictures would repeat the decode
    // and the error message.
    if (badPages_.count(placed.pageKey)) {
        return nullptr;
    }
    if (FileUtils::getInstance()->isArriving(placed.pageKey)) {
        return nullptr; // not bad: it is asked for again once it has come
    }
    if (!FileUtils::getInstance()->isFileExist(placed.pageKey)) {
        KE_LOG_ERROR("TextureCache: atlas page '%s' not found; its pictures load on their own",
                     placed.pageKey.c_str());
        badPages_.insert(placed.pageKey);
        return nullptr;
    }
    Texture2D* page = loadFile(placed.pageKey, placed.pageKey);
    // The picture rectangles were checked against the size in the index. On an image of another
    // size they could show the wrong pixels or reach outside, so the page is thrown out of the
    // cache and marked bad.
    if (page && (page->getPixelsWide() != placed.width || page->getPixelsHigh() != placed.height)) {
        KE_LOG_ERROR("TextureCache: atlas page '%s' is %d x %d, not the %d x %d its index says; its pictures "
                     "load on their own",
                     placed.pageKey.c_str(), page->getPixelsWide(), page->getPixelsHigh(), placed.width,
                     placed.height);
        removeTextureForKey(placed.pageKey);
        page = nullptr;
    }
    if (!page) {
        badPages_.insert(placed.pageKey);
    }
    return page;
}

// Tries the cheapest answer first: a known place on a page, then a texture stored under this path,
// then the atlas, then the picture's own file. A failure gives an empty region, whose texture is
// null.
TextureRegion TextureCache::addImageRegion(const std::string& contentPath) {
    if (contentPath.empty()) {
        KE_LOG_ERROR("TextureCache: empty image path");
        return {};
    }
    checkSearchPaths();
    auto placed = placed_.find(contentPath);
    if (placed != placed_.end()) {
        if (Texture2D* page = loadPage(placed->second)) {
            return {page, placed->second.rect, placed->second.outline};
        }
        placed_.erase(placed); // its page is bad: the picture loads on its own
    }
    auto own = textures_.find(contentPath);
    if (own != textures_.end()) {
        return {own->second, Rect(Vec2::ZERO, own->second->getContentSize()), PictureOutline{}};
    }
    FileUtils* files = FileUtils::getInstance();
    std::string fullPath = files->fullPathForFilename(contentPath);
    if (fullPath.empty()) {
        // Content may ship a picture on its atlas page only (the web page's download leaves the loose
        // copies out): each search folder's atlas is asked before the picture counts as missing.
        for (const std::string& folder :
             contentPath[0] != '/' ? files->getSearchPaths() : std::vector<std::string>{}) {
            TextureRegion region = fromAtlas(folder, contentPath);
            if (region.texture) {
                return region;
            }
        }
        if (onItsWay(contentPath)) {
            KE_LOG_DEBUG("TextureCache: image '%s' has not arrived yet", contentPath.c_str());
            return {};
        }
        KE_LOG_ERROR("TextureCache: image '%s' not found", contentPath.c_str());
        return {};
    }
    // Cutting the content path off the full path leaves the search folder: "/game/res/ui/a.png"
    // for "ui/a.png" gives "/game/res/". Only the atlas in the folder where the file was found is
    // asked, so another folder's atlas cannot replace this file. The length test keeps the
    // subtraction from wrapping.
    if (contentPath[0] != '/' && fullPath.size() > contentPath.size()) {
        TextureRegion region =
            fromAtlas(fullPath.substr(0, fullPath.size() - contentPath.size()), contentPath);
        if (region.texture) {
            return region;
        }
    }
    Texture2D* texture = loadFile(contentPath, fullPath);
    return texture ? TextureRegion{texture, Rect(Vec2::ZERO, texture->getContentSize()), PictureOutline{}}
                   : TextureRegion{};
}

Texture2D* TextureCache::addImage(const std::string& contentPath) {
    // For a picture on an atlas this is the whole page, and the rectangle is lost; callers that
    // need only the picture must use addImageRegion.
    return addImageRegion(contentPath).texture;
}

Texture2D* TextureCache::addRGBA(const std::string& key, const uint8_t* rgba, int width, int height,
                                 bool premultiplied) {
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        // An existing texture is updated in place, so those already holding it see the new pixels
        // through the same pointer. When the input is refused they keep the old ones and the
        // caller gets null.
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
    if (it != textures_.end()) {
        return it->second;
    }
    // Only looks things up and loads nothing: a placed picture whose page has since been removed
    // gives null.
    auto placed = placed_.find(key);
    if (placed != placed_.end()) {
        auto page = textures_.find(placed->second.pageKey);
        return page == textures_.end() ? nullptr : page->second;
    }
    return nullptr;
}

const TextureCache::AtlasPage* TextureCache::pageHolding(const std::string& contentPath) {
    if (contentPath.empty() || contentPath[0] == '/') {
        return nullptr;
    }
    // The first search folder whose index lists the picture wins. This may read index files, but
    // it does not load a page image.
    for (const std::string& folder : FileUtils::getInstance()->getSearchPaths()) {
        const AtlasIndex* index = indexFor(folder);
        if (!index) {
            continue;
        }
        auto picture = index->pictures.find(contentPath);
        if (picture != index->pictures.end()) {
            return &index->pages[static_cast<std::size_t>(picture->second.page)];
        }
    }
    return nullptr;
}

bool TextureCache::onItsWay(const std::string& contentPath) {
    FileUtils* files = FileUtils::getInstance();
    // The cheap test comes first, so with no file on its way the indexes are not searched.
    if (!files->isAnythingArriving()) {
        return false;
    }
    const AtlasPage* page = pageHolding(contentPath);
    return files->isArriving(contentPath) || (page && files->isArriving(page->path));
}

// Turns content paths into the distinct image files that must be decoded, following the same
// choice between atlas and own file as addImageRegion. Files still arriving are left out; arriving
// is only ever set to true here, so the caller must start it at false.
std::vector<TextureCache::Source> TextureCache::resolve(const std::vector<std::string>& paths,
                                                        bool* arriving) {
    checkSearchPaths();
    FileUtils* files = FileUtils::getInstance();
    std::vector<Source> sources;
    auto add = [&sources, files, arriving](Source source) {
        if (files->isArriving(source.fullPath)) { // left for when it has come
            if (arriving) {
                *arriving = true;
            }
            return;
        }
        // Pictures often share a page: ten paths on one page give a single source.
        for (const Source& s : sources) {
            if (s.key == source.key) {
                return;
            }
        }
        sources.push_back(std::move(source));
    };
    auto addPage = [&add](const AtlasPage& page) {
        if (!page.path.empty()) {
            add(Source{page.path, page.path, page.width, page.height});
        }
    };
    for (const std::string& path : paths) {
        if (path.empty()) {
            continue;
        }
        if (path.back() == '/') { // a folder: the pages of its pictures
            const std::string indexPath = files->fullPathForFilename(ATLAS_INDEX);
            if (indexPath.empty()) {
                continue;
            }
            const AtlasIndex* index =
                indexFor(indexPath.substr(0, indexPath.size() - std::string(ATLAS_INDEX).size()));
            if (!index) {
                continue;
            }
            // The pictures are sorted by path, so those of a folder stand together. For "ui/" the
            // walk starts at the first key not before "ui/", takes "ui/a.png" and "ui/b.png", and
            // stops at "uj/c.png".
            for (auto it = index->pictures.lower_bound(path);
                 it != index->pictures.end() && it->first.compare(0, path.size(), path) == 0; ++it) {
                addPage(index->pages[static_cast<std::size_t>(it->second.page)]);
            }
            continue;
        }
        auto placed = placed_.find(path);
        if (placed != placed_.end()) {
            add(Source{placed->second.pageKey, placed->second.pageKey, placed->second.width,
                       placed->second.height});
            continue;
        }
        const std::string fullPath = files->fullPathForFilename(path);
        if (fullPath.empty()) {
            // No file of its own: a picture on a page only, a file on its way, or nothing.
            if (const AtlasPage* page = pageHolding(path)) {
                addPage(*page);
            } else if (arriving && files->isArriving(path)) {
                *arriving = true;
            }
            continue;
        }
        bool onPage = false;
        if (path[0] != '/' && fullPath.size() > path.size()) {
            if (const AtlasIndex* index = indexFor(fullPath.substr(0, fullPath.size() - path.size()))) {
                auto picture = index->pictures.find(path);
                if (picture != index->pictures.end()) {
                    addPage(index->pages[static_cast<std::size_t>(picture->second.page)]);
                    onPage = true;
                }
            }
        }
        if (!onPage) {
            // The zero size marks a picture's own file, whose size is not known beforehand. claim
            // tells pages and files apart by it.
            add(Source{path, fullPath, 0, 0});
        }
    }
    return sources;
}

void TextureCache::preload(const std::vector<std::string>& paths) {
    for (Source& source : resolve(paths)) {
        // Files already loaded, already being decoded or known as bad pages are skipped, so
        // calling this again with the same paths starts no second decode of them.
        if (textures_.count(source.key) || pending_.count(source.key) || badPages_.count(source.key)) {
            continue;
        }
        Pending pending{source, {}};
        if (!decoder_.submit(source.fullPath, pending.result)) {
            return; // no worker here: pictures decode when they are asked for
        }
        pending_.emplace(source.key, std::move(pending));
    }
}

void TextureCache::claim(const std::string& key) {
    auto it = pending_.find(key);
    if (it == pending_.end()) {
        return;
    }
    // A copy, because loadPage and loadFile may erase the pending entry while the key is still
    // needed below.
    const Source source = it->second.source;
    Texture2D* texture = nullptr;
    // A page goes through loadPage so that its size is checked and a failure is remembered. The
    // empty rectangle does no harm, as loadPage uses only the key and the size.
    if (source.width > 0) {
        texture = loadPage(Placed{source.key, source.width, source.height, Rect(), PictureOutline{}});
    } else {
        texture = loadFile(source.key, source.fullPath);
    }
    pending_.erase(source.key); // loadPage may have found it cached and not taken the decode
    if (texture) {
        awaitingUpload_.push_back(source.key);
    }
}

void TextureCache::update(Renderer* renderer) {
    std::vector<std::string> ready;
    for (auto& entry : pending_) {
        // A wait of zero only asks whether the decode is done, so the frame is not held up. The
        // keys are gathered first because claim erases from pending_, which must not happen during
        // this loop.
        if (entry.second.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            ready.push_back(entry.first);
        }
    }
    for (const std::string& key : ready) {
        claim(key);
    }
    while (renderer && !awaitingUpload_.empty()) {
        const std::string key = awaitingUpload_.front();
        awaitingUpload_.pop_front();
        auto texture = textures_.find(key);
        // Textures removed meanwhile, or whose pixels were let go after an upload, are dropped
        // from the queue without using up the frame's turn. With no renderer the queue is left as
        // it is.
        if (texture != textures_.end() && texture->second->hasPixels()) {
            renderer->prepareTexture(texture->second);
            break; // one upload a frame
        }
    }
}

// True means that nothing is left to wait for, not that the pictures loaded: a path that failed or
// was never preloaded does not hold it back.
bool TextureCache::isLoaded(const std::vector<std::string>& paths) {
    bool arriving = false;
    std::vector<Source> sources = resolve(paths, &arriving);
    if (arriving) {
        return false;
    }
    for (const Source& source : sources) {
        if (pending_.count(source.key)) {
            return false;
        }
        for (const std::string& key : awaitingUpload_) {
            if (key == source.key) {
                auto texture = textures_.find(key);
                if (texture != textures_.end() && texture->second->hasPixels()) {
                    return false;
                }
            }
        }
    }
    return true;
}

void TextureCache::keep(const std::vector<std::string>& paths) {
    // What is kept is the key of the file or page, so keeping one picture keeps its whole page.
    // The texture need not be loaded yet, but a file still arriving is left out by resolve and
    // must be named again later.
    for (const Source& source : resolve(paths)) {
        kept_.insert(source.key);
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        Texture2D* texture = it->second;
        // Only the cache's reference left (a texture still in the autorelease pool has one more).
        if (texture->getReferenceCount() == 1 && !kept_.count(it->first)) {
            KE_LOG_DEBUG("TextureCache: removing unused texture '%s'", it->first.c_str());
            // The entry leaves the map before the release, which destroys the texture. Placements
            // on a removed page may stay, since loadPage loads the page again when one is asked
            // for.
            it = textures_.erase(it);
            texture->release();
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    for (auto& entry : pending_) {
        entry.second.result.wait(); // no worker reads a file of content that is going away
    }
    pending_.clear();
    awaitingUpload_.clear();
    kept_.clear();
    // The map is moved aside and emptied before the releases, so the cache holds no pointer to a
    // texture that is being destroyed.
    auto textures = std::move(textures_);
    textures_.clear();
    for (auto& entry : textures) {
        entry.second->release();
    }
    indexes_.clear();
    placed_.clear();
    badPages_.clear();
    indexedSearchPaths_.clear();
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        Texture2D* texture = it->second;
        textures_.erase(it);
        // Gives up only the cache's reference; a sprite or other holder with its own keeps the
        // texture alive, while the next request for the key makes a new one.
        texture->release();
    }
}

} // namespace ke
