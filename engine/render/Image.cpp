/*
 * Converts between PNG data and RGBA8 pixels with libpng, and between straight and premultiplied
 * alpha. decodePNG() checks the signature, sets up libpng and leaves the work to
 * decodeWithLibpng(); writePNG() encodes to a temporary file and renames it. In both, a libpng
 * error goes to pngErrorHandler(), which stores the message and jumps back to the active setjmp,
 * where the function returns false. The libpng structs are destroyed on success and failure alike.
 */
#include "render/Image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace ke {

namespace {

// A view of the caller's bytes, not a copy, so they must outlive the decode.
struct ReadCursor {
    const uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (cursor->offset + length > cursor->size) {
        // png_error() does not return, so the copy below never runs past the end of the data.
        png_error(png, "truncated data");
    }
    std::memcpy(out, cursor->data + cursor->offset, length);
    cursor->offset += length;
}

void pngErrorHandler(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) {
        *error = message ? message : "libpng error";
    }
    // libpng requires an error handler not to return; the message is stored first because the jump
    // abandons the calls in between.
    png_longjmp(png, 1);
}

// Warnings are dropped; without a handler libpng would print them to stderr.
void pngWarningHandler(png_structp, png_const_charp) {}

// Everything a decode owns lives here, outside the function that calls setjmp, so a longjmp out of libpng
// never leaves a C++ object half-changed in that function's frame.
struct DecodeState {
    ReadCursor cursor;
    Image image;
    // Pointers into image.rgba, valid only while that vector is not resized.
    std::vector<png_bytep> rows;
    std::string* error;
};

// Deflate expands at most 1032 : 1; the raw rows of a W x H picture cannot come from fewer compressed bytes
// than their size / 1032. A header asking for more than the whole file could hold is refused before any
// pixel memory is taken.
constexpr png_uint_32 kMaxSide = 16384;
constexpr std::size_t kMaxDeflateRatio = 1032;

bool decodeWithLibpng(png_structp png, png_infop info, DecodeState* state) {
    // Zero on the first pass; a libpng error raised further down comes back here with a nonzero
    // value. The caller destroys the structs.
    if (setjmp(png_jmpbuf(png))) {
        if (state->error->empty()) {
            *state->error = "corrupt PNG data";
        }
        return false;
    }
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_read_fn(png, &state->cursor, readFromMemory);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        png_error(png, "image size out of range");
    }
    int colorType = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    // The rows as stored (before our conversions), one filter byte each.
    const std::size_t rawRow =
        (static_cast<std::size_t>(width) * png_get_channels(png, info) * static_cast<std::size_t>(depth) +
         7) /
            8 +
        1;
    // A 100 x 100 RGBA image at 8 bits has rows of 401 bytes, 40100 in all, and so needs a file of
    // at least 39 bytes. The whole file size is used, headers included, so the test errs towards
    // accepting.
    if (rawRow * height > state->cursor.size * kMaxDeflateRatio) {
        *state->error = "a " + std::to_string(width) + " x " + std::to_string(height) +
                        " image cannot come from " + std::to_string(state->cursor.size) +
                        " bytes of data (truncated or corrupt)";
        return false;
    }
    // The conversions from here on bring every colour type to four 8-bit channels, the layout that
    // Image stores.
    if (depth == 16) {
        png_set_strip_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // An opaque alpha byte is added only where neither an alpha channel nor transparency data
    // supplies one; otherwise a row would have five channels.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Applies the requested conversions to info, so the row size read next is that of the
    // converted rows.
    png_read_update_info(png, info);
    // The buffer below holds exactly four bytes a pixel, and a longer row would be written past
    // its end.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
        png_error(png, "unsupported pixel layout");
    }
    state->image.width = static_cast<int>(width);
    state->image.height = static_cast<int>(height);
    state->image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    state->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        state->rows[y] = state->image.rgba.data() + static_cast<std::size_t>(y) * width * 4;
    }
    png_read_image(png, state->rows.data());
    // Reads the chunks after the pixels too, so an error there also fails the decode.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool decodePNG(const uint8_t* data, std::size_t size, Image& out, std::string& error) {
    error.clear();
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, pngErrorHandler, pngWarningHandler);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    // The cursor starts at 0 because the signature check did not consume anything; libpng reads
    // those 8 bytes again itself.
    DecodeState state{ReadCursor{data, size, 0}, Image(), {}, &error};
    bool ok = decodeWithLibpng(png, info, &state);
    png_destroy_read_struct(&png, &info, nullptr);
    if (ok) {
        // Only a complete decode reaches the caller's image; on failure it keeps its old content.
        out = std::move(state.image);
    }
    return ok;
}

bool writePNG(const std::string& path, const Image& image, std::string& error) {
    if (image.empty() || image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        error = "empty image";
        return false;
    }
    // Writing beside the target keeps an existing file intact until the new one is complete.
    std::string temp = path + ".tmp";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        error = std::string("cannot open for writing: ") + std::strerror(errno);
        return false;
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, pngErrorHandler, pngWarningHandler);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        std::remove(temp.c_str());
        error = "out of memory";
        return false;
    }
    // Built before setjmp, so an error jump does not skip its construction and it is still
    // destroyed on return.
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(temp.c_str());
        if (error.empty()) {
            error = "PNG encoding failed";
        }
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A low level, trading some file size for faster encoding.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        // libpng takes non-const rows but does not write through them.
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.pixel(0, y));
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fflush hands the data to the system and fsync pushes it to storage, both before the rename,
    // so the final name does not appear ahead of its content.
    bool flushed = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    // fclose comes first in the condition so that the file is closed even when the flush failed.
    if (std::fclose(file) != 0 || !flushed) {
        std::remove(temp.c_str());
        error = std::string("write failed: ") + std::strerror(errno);
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::string("cannot rename into place: ") + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

void premultiplyAlpha(uint8_t* rgba, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        unsigned a = rgba[3];
        if (a == 255) {
            continue;
        }
        // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255, which is 100.
        rgba[0] = static_cast<uint8_t>((rgba[0] * a + 127) / 255);
        rgba[1] = static_cast<uint8_t>((rgba[1] * a + 127) / 255);
        rgba[2] = static_cast<uint8_t>((rgba[2] * a + 127) / 255);
    }
}

void unpremultiplyAlpha(uint8_t* rgba, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        unsigned a = rgba[3];
        if (a == 255) {
            continue;
        }
        if (a == 0) {
            rgba[0] = rgba[1] = rgba[2] = 0;
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            // Half the alpha is added for rounding: 100 at alpha 128 gives 25564 / 128, which is
            // 199, so a round trip can lose a step. A colour above its alpha, such as 200 at 100,
            // gives 510 and is capped at 255.
            unsigned v = (rgba[c] * 255u + a / 2) / a;
            rgba[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

} // namespace ke
