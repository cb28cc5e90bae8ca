// Test fixtures of the text suite: a small bitmap font written into a temp dir.
#include "TextFixtures.h"

#include "render/Image.h"

#include <stdexcept>

namespace kt {

// Writes a three-character font description and, unless told not to, the PNG page it names, then
// returns the description's path. With withPage false the description still refers to test_0.png,
// which gives a font whose page is missing.
std::string writeTestBMFont(const TempDir& dir, bool withPage) {
    const std::string fnt = dir.file("test.fnt");
    writeFile(fnt, "info face=\"Test Face\" size=16 bold=0 italic=0 padding=0,0,0,0 spacing=1,1\n"
                   "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1 packed=0\n"
                   "page id=0 file=\"test_0.png\"\n"
                   "chars count=3\n"
                   "char id=65 x=0 y=0 width=8 height=12 xoffset=1 yoffset=4 xadvance=10 page=0 chnl=15\n"
                   "char id=66 x=10 y=0 width=10 height=12 xoffset=0 yoffset=4 xadvance=12 page=0 chnl=15\n"
                   "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"
                   "kernings count=1\n"
                   "kerning first=65 second=66 amount=-2\n");
    if (withPage) {
        ke::Image page;
        page.width = page.height = 64;
        page.rgba.assign(64 * 64 * 4, 0);
        // One opaque block, 20 by 12, covers A (x 0 to 7) and B (x 10 to 19) along with the gap
        // between them; the rest of the page stays transparent.
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 20; ++x) {
                uint8_t* p = page.pixel(x, y);
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
        std::string error;
        // Throws because gtest's ASSERT macros need a function returning void.
        if (!ke::writePNG(dir.file("test_0.png"), page, error)) {
            throw std::runtime_error("cannot write the test page: " + error);
        }
    }
    return fnt;
}

} // namespace kt
