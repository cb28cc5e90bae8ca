// atlas-pack: packs pictures of the built content into atlas pages and writes their index.
//
//   atlas-pack [--page-size N] [--padding N] [--max-side N] [--outline-saving PERCENT] [--outline-pixels N]
//              ROOT PATH... [+ PATH...]...
//
// PATH are content paths of PNG pictures under ROOT, in the order to place them; a "+" starts a new group
// (the pictures after it go on pages of their own). Pictures with a side longer than --max-side (default
// 1024) stay out of the atlas. A picture gets an outline when it leaves out at least --outline-saving
// percent of its rectangle (default 10; 101: no outlines) and at least --outline-pixels pixels (default
// 1024). Writes ROOT/atlas/atlas_<n>.png and ROOT/atlas/atlas.json (see AtlasPacker.h), and removes pages
// left from an earlier, larger atlas.
#include "AtlasPacker.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Appends to `out` without clearing it, so callers pass an empty vector.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        out.insert(out.end(), buffer, buffer + n);
    }
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it must be asked before the file is closed.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Accepts only a whole decimal number within low ... high: "12x", an empty text and a value too
// large for long are all refused, and `out` then keeps its value. errno is cleared first because
// strtol sets it on overflow but does not reset it on success.
bool number(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

// Returns 2 for a wrong command line, while main() returns 1 when the work itself fails.
int usage() {
    std::fputs("usage: atlas-pack [--page-size N] [--padding N] [--max-side N] [--outline-saving PERCENT] "
               "[--outline-pixels N] ROOT "
               "PATH... [+ PATH...]...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int pageSize = 2048, padding = 2, maxSide = 1024;
    // The share becomes a whole percentage; adding 0.5 rounds it, so that 0.10 gives 10 even if
    // the product falls slightly below.
    int outlineSaving = static_cast<int>(atlas::OutlineRule{}.minShare * 100.0 + 0.5);
    int outlinePixels = static_cast<int>(atlas::OutlineRule{}.minPixels);
    int i = 1;
    // Options come in pairs of name and value, and the first argument in a name's place that does
    // not begin with "--" ends them and is taken as ROOT. Options after it would be read as paths.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        if (i + 1 >= argc) {
            return usage();
        }
        const std::string option = argv[i];
        int* target = option == "--page-size"        ? &pageSize
                      : option == "--padding"        ? &padding
                      : option == "--max-side"       ? &maxSide
                      : option == "--outline-saving" ? &outlineSaving
                      : option == "--outline-pixels" ? &outlinePixels
                                                     : nullptr;
        // No border and no least saving are meaningful settings, but a page or side of 0 is not.
        // The common upper limit of 16384 also keeps the outline corners of accepted pictures
        // within 16 bits.
        const bool fromZero =
            option == "--padding" || option == "--outline-saving" || option == "--outline-pixels";
        if (!target || !number(argv[i + 1], fromZero ? 0 : 1, 16384, *target)) {
            std::fprintf(stderr, "atlas-pack: bad option %s %s\n", argv[i], argv[i + 1]);
            return usage();
        }
    }
    // Only ROOT is required. Without paths the run still succeeds: it writes an index with no
    // pages and removes numbered pages from atlas_0.png on.
    if (argc - i < 1) {
        return usage();
    }
    const std::string root = std::string(argv[i++]) + "/";

    // These three run in parallel: entry k of each is the same picture. One kept out of the atlas
    // must be missing from all of them.
    std::vector<atlas::Picture> pictures;
    std::vector<ke::Image> images;
    std::vector<ke::PictureOutline> outlines;
    int group = 0;
    for (; i < argc; ++i) {
        const std::string path = argv[i];
        if (path == "+") {
            // Only a difference between neighbours matters to pack(), so a leading or doubled "+"
            // just skips a number and opens no empty page.
            ++group;
            continue;
        }
        std::vector<uint8_t> data;
        ke::Image image;
        std::string error;
        // If reading fails, decodePNG() is not called and `error` stays empty, so the message
        // falls back on errno.
        if (!readFile(root + path, data) || !ke::decodePNG(data.data(), data.size(), image, error)) {
            std::fprintf(stderr, "atlas-pack: cannot read %s%s: %s\n", root.c_str(), path.c_str(),
                         error.empty() ? std::strerror(errno) : error.c_str());
            return 1;
        }
        if (image.width > maxSide || image.height > maxSide) {
            continue; // drawn alone anyway
        }
        pictures.push_back({path, image.width, image.height, group});
        // At 101 percent the share is 1.01, which makes the area an outline may keep negative, so
        // none passes. The outline is taken before the image is moved away in the next step.
        outlines.push_back(atlas::outline(image, {outlineSaving / 100.0, outlinePixels}));
        images.push_back(std::move(image));
    }

    const atlas::Layout layout = atlas::pack(pictures, pageSize, padding);
    std::vector<ke::Image> pages(layout.pageWidth.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        pages[p].width = layout.pageWidth[p];
        pages[p].height = layout.pageHeight[p];
        // Four bytes a pixel, all zero, so whatever no picture or border covers stays transparent.
        pages[p].rgba.assign(static_cast<std::size_t>(pages[p].width) * pages[p].height * 4, 0);
    }
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const atlas::Placement& at = layout.placements[k];
        // With a page size of 1024 and padding 2, a picture 1021 wide needs 1025 and ends the run
        // here, although --max-side lets it in. Nothing has been written yet at this point, so the
        // earlier atlas stays as it was.
        if (at.page < 0) {
            std::fprintf(stderr, "atlas-pack: %s (%d x %d) does not fit on a page\n",
                         pictures[k].path.c_str(), pictures[k].width, pictures[k].height);
            return 1;
        }
        atlas::blit(pages[static_cast<std::size_t>(at.page)], images[k], at.x, at.y, padding);
    }

    std::error_code fsError;
    // The result is not checked here: if the folder cannot be made, writing the first file into it
    // fails and reports that.
    std::filesystem::create_directories(root + "atlas", fsError);
    std::vector<std::string> pageFiles;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        pageFiles.push_back("atlas/atlas_" + std::to_string(p) + ".png");
        std::string error;
        if (!ke::writePNG(root + pageFiles.back(), pages[p], error)) {
            std::fprintf(stderr, "atlas-pack: cannot write %s%s: %s\n", root.c_str(),
                         pageFiles.back().c_str(), error.c_str());
            return 1;
        }
    }
    // Starts at the first number not written in this run and stops at the first that cannot be
    // removed, usually because it does not exist. After five pages and now three, it removes 3 and
    // 4 and ends at 5.
    for (std::size_t p = pages.size();; ++p) {
        const std::string stale = root + "atlas/atlas_" + std::to_string(p) + ".png";
        if (!std::filesystem::remove(stale, fsError)) {
            break;
        }
    }
    const std::string indexPath = root + "atlas/atlas.json";
    {
        // The index is written under a temporary name and then renamed, so a failed write leaves
        // the earlier index in place. The block closes the stream before the rename, and the flush
        // brings out write errors while they can still be reported.
        std::ofstream out(indexPath + ".tmp", std::ios::binary | std::ios::trunc);
        out << atlas::indexJson(pictures, layout, pageFiles, outlines);
        if (!out.flush()) {
            std::fprintf(stderr, "atlas-pack: cannot write %s\n", indexPath.c_str());
            return 1;
        }
    }
    std::filesystem::rename(indexPath + ".tmp", indexPath, fsError);
    // rename() sets or clears fsError itself, so a failure left by the removals above is not
    // mistaken for one here.
    if (fsError) {
        std::fprintf(stderr, "atlas-pack: cannot write %s: %s\n", indexPath.c_str(),
                     fsError.message().c_str());
        return 1;
    }
    // `used` leaves the borders out while `area` covers the whole cut-down pages, so padding alone
    // keeps the share below 100 %.
    long used = 0, area = 0;
    for (const atlas::Picture& picture : pictures) {
        used += static_cast<long>(picture.width) * picture.height;
    }
    for (const ke::Image& page : pages) {
        area += static_cast<long>(page.width) * page.height;
    }
    // Only pictures with an outline count here, so the second figure tells how much of those
    // rectangles is still drawn; with no outlines it is given as 100 %.
    long outlined = 0, kept = 0;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        if (outlines[k].present) {
            outlined += static_cast<long>(pictures[k].width) * pictures[k].height;
            kept += outlines[k].doubleArea() / 2;
        }
    }
    std::printf(
        "atlas-pack: %zu pictures on %zu page(s), %.0f %% of their area used; outlines draw %.0f %% of "
        "the outlined pictures' area\n",
        pictures.size(), pages.size(),
        area ? 100.0 * static_cast<double>(used) / static_cast<double>(area) : 0.0,
        outlined ? 100.0 * static_cast<double>(kept) / static_cast<double>(outlined) : 100.0);
    return 0;
}
