// The BMFont reader on arbitrary bytes: the .fnt file is read, and when it gives a font, a label lays
// out lines of text with it (glyph boxes, offsets, advances and kerning all come from the file).
#include "FuzzSupport.h"
#include "io/FileUtils.h"
#include "text/BMFont.h"
#include "text/Label.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::quietLog();
    ke::FileUtils::getInstance()->setSearchPaths({kf::scratchDir()});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Through the file, as the game loads fonts: the cache is emptied so every input is read afresh.
    kf::writeFile(kf::scratchDir() + "fuzz.fnt", data, size);
    ke::BMFont::clearCache();
    if (ke::BMFont::load("fuzz.fnt")) {
        if (ke::Label* label =
                ke::Label::createWithBMFont("fuzz.fnt", "0123456789 +-,.%:/x\nAbc\xe4\xb8\xad")) {
            label->setDimensions(120.f, 0.f);
            label->setString("1 000 000 coins, 12:30");
        }
    }
    kf::drainPool();
    return 0;
}
