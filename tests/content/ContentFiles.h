// Readers for the built content the content tests inspect: MP3 frame headers, PNG pixels (via libpng),
// AngelCode BMFont text files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kc {

struct Mp3Info {
    bool ok = false;
    std::string error; // why the stream is not a clean MP3, when !ok
    int frames = 0;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
};

// Walks the MPEG audio frames of a file (after an optional ID3v2 tag, up to an optional ID3v1 tag).
Mp3Info probeMp3(const std::string& path);

struct Png {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;          // the file itself carries an alpha channel
    std::vector<std::uint8_t> rgba; // decoded to 8-bit RGBA
    std::uint8_t alphaAt(int x, int y) const {
        return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) *
                        4 +
                    3];
    }
};

Png readPng(const std::string& path);

struct FntChar {
    int id = 0, x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0, page = 0;
};

struct Fnt {
    bool ok = false;
    std::string error;
    std::map<std::string, std::map<std::string, std::string>> tags; // info, common (one each)
    std::map<int, std::string> pages;                               // id -> file
    int declaredChars = -1;
    int declaredKernings = -1;
    std::map<int, FntChar> chars;
    std::vector<std::vector<int>> kernings; // first, second, amount
    int intOf(const std::string& tag, const std::string& key) const;
};

Fnt readFnt(const std::string& path);

bool fileExists(const std::string& path);
std::string readAll(const std::string& path);

} // namespace kc
