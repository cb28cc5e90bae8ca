// text: finding font files for a family name: with fontconfig on the desktop, from a fixed map of bundled
// files in a web page.
//
// A family fontconfig knows gives its own file. A family it does not know (the game asks for "Arail") falls
// back to a font covering Chinese and English: fontconfig's best match for lang zh-cn. A family that names
// a .ttf/.otf/.ttc content file is that file.
#pragma once

#include <string>

namespace ke {

struct FontFile {
    std::string path; // empty when no font at all could be found
    int faceIndex = 0;
    std::string family; // the family of the file found
    bool fallback = false;
};

class FontLocator {
public:
    static FontFile find(const std::string& family);
    // The font used for unknown families and for characters the chosen font lacks.
    static FontFile fallback();
};

} // namespace ke
