// render: RGBA8 pictures on the CPU side and their PNG encoding (libpng). Textures keep their pixels in
// this form so headless runs, alpha tests and screen captures need no GL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ke {

// An RGBA8 picture, rows top first, 4 bytes a pixel.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    uint8_t* pixel(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Decodes a PNG of any colour type and depth to straight RGBA8. On failure returns false and says why.
bool decodePNG(const uint8_t* data, std::size_t size, Image& out, std::string& error);
// Writes straight RGBA8 as a PNG (through a temporary file and a rename). On failure says why.
bool writePNG(const std::string& path, const Image& image, std::string& error);

// Straight <-> premultiplied alpha, in place.
void premultiplyAlpha(uint8_t* rgba, std::size_t pixelCount);
void unpremultiplyAlpha(uint8_t* rgba, std::size_t pixelCount);

} // namespace ke
