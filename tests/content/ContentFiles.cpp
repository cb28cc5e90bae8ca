// Readers for the content tests: MP3 frame walking, PNG decoding, BMFont text parsing.
#include "ContentFiles.h"

#include <png.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace kc {

// True only for a regular file: stat follows symbolic links, so a link to a file counts, while a
// directory or a missing path gives false.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Binary mode keeps the bytes exactly as stored. A file that cannot be opened comes back as an
// empty string, the same as an empty file, which is why probeMp3 reports both in one message.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Walks from frame header to frame header, each frame's computed length giving the place of the
// next, and adds up samples to get the duration. Stray bytes between frames stop the walk with an
// error, since it never searches ahead for the next header. The fields may be partly filled on
// failure, so check ok first.
Mp3Info probeMp3(const std::string& path) {
    Mp3Info info;
    const std::string data = readAll(path);
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    if (size == 0) {
        info.error = "empty or missing file";
        return info;
    }
    std::size_t pos = 0;
    if (size >= 10 && data.compare(0, 3, "ID3") == 0) {
        // The tag size has 7 useful bits per byte: 00 00 02 01 is 2 x 128 + 1 = 257, so the audio
        // starts at byte 267. The 10 header bytes are not part of that size, nor is the optional
        // 10-byte footer. A size reaching past the end of the file skips the loop and ends as "no
        // frames".
        const std::size_t tag =
            (static_cast<std::size_t>(b[6] & 0x7F) << 21) | (static_cast<std::size_t>(b[7] & 0x7F) << 14) |
            (static_cast<std::size_t>(b[8] & 0x7F) << 7) | static_cast<std::size_t>(b[9] & 0x7F);
        pos = 10 + tag + ((b[5] & 0x10) ? 10 : 0);
    }
    static const int kBitrate1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kBitrate2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kRate[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    long long samples = 0;
    while (pos < size) {
        // An ID3v1 tag is exactly the last 128 bytes, so "TAG" is accepted only there.
        if (size - pos == 128 && data.compare(pos, 3, "TAG") == 0) {
            break;
        }
        // The length test comes first, so that the four header bytes can be read without running
        // past the data.
        if (size - pos < 4 || b[pos] != 0xFF || (b[pos + 1] & 0xE0) != 0xE0) {
            info.error = "no frame header at byte " + std::to_string(pos);
            return info;
        }
        const int version = (b[pos + 1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int layer = (b[pos + 1] >> 1) & 3;   // 1 Layer III
        const int bitrateIndex = b[pos + 2] >> 4;
        const int rateIndex = (b[pos + 2] >> 2) & 3;
        const int padding = (b[pos + 2] >> 1) & 1;
        // Rate index 3 lies outside kRate, and bitrate indices 0 and 15 map to 0 kbps, which would
        // give a length of 0 or 1 and no usable step to the next frame.
        if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) {
            info.error = "bad frame header at byte " + std::to_string(pos);
            return info;
        }
        const bool mpeg1 = version == 3;
        const int rate = kRate[mpeg1 ? 0 : (version == 2 ? 1 : 2)][rateIndex];
        const int kbps = mpeg1 ? kBitrate1[bitrateIndex] : kBitrate2[bitrateIndex];
        // Integer division drops the fraction: 128 kbps at 44100 Hz gives 417 bytes, or 418 with
        // the padding byte.
        const std::size_t length = static_cast<std::size_t>((mpeg1 ? 144000 : 72000) * kbps / rate + padding);
        if (info.frames == 0) {
            info.sampleRate = rate;
            // Channel mode 3 is mono; the other three modes all carry two channels. Only the first
            // frame is asked.
            info.channels = ((b[pos + 3] >> 6) == 3) ? 1 : 2;
        } else if (rate != info.sampleRate) {
            // The nine rates in kRate all differ, so this also catches a change of MPEG version.
            // The duration below relies on one rate for the whole file.
            info.error = "sample rate changes at byte " + std::to_string(pos);
            return info;
        }
        if (pos + length > size) {
            info.error = "truncated frame at byte " + std::to_string(pos);
            return info;
        }
        samples += mpeg1 ? 1152 : 576;
        ++info.frames;
        pos += length;
    }
    if (info.frames == 0) {
        info.error = "no frames";
        return info;
    }
    // For example, 100 MPEG-1 frames at 44100 Hz are 115200 samples, about 2.61 seconds.
    info.seconds = static_cast<double>(samples) / info.sampleRate;
    info.ok = true;
    return info;
}

Png readPng(const std::string& path) {
    Png out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        out.error = image.message;
        return out;
    }
    // Must be read before the next line replaces the file's own format with the requested one.
    // PNG_IMAGE_SIZE depends on that format too, so the buffer is sized after the change, at four
    // bytes per pixel.
    out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        out.error = image.message;
        png_image_free(&image);
        return out;
    }
    out.ok = true;
    return out;
}

namespace {

// Splits "tag key=value key="quoted value" ..." into the tag and its pairs.
std::string parseLine(const std::string& line, std::map<std::string, std::string>& pairs) {
    // A line without a space is all tag: i is npos, substr takes everything and the loop is
    // skipped.
    std::size_t i = line.find(' ');
    const std::string tag = line.substr(0, i);
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') {
            ++i;
        }
        const std::size_t eq = line.find('=', i);
        if (eq == std::string::npos) {
            break;
        }
        const std::string key = line.substr(i, eq - i);
        std::string value;
        std::size_t end;
        // Quotes let a value hold spaces, as in file="a b.png". Without a closing quote the value
        // runs to the end of the line and parsing stops there.
        if (eq + 1 < line.size() && line[eq + 1] == '"') {
            end = line.find('"', eq + 2);
            value = line.substr(eq + 2, end == std::string::npos ? std::string::npos : end - eq - 2);
            end = end == std::string::npos ? end : end + 1;
        } else {
            end = line.find(' ', eq + 1);
            value = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
        }
        pairs[key] = value;
        i = end;
    }
    return tag;
}

// Only ever clears ok, so a caller can pass one flag through many calls and test it once at the
// end.
int toInt(const std::map<std::string, std::string>& pairs, const std::string& key, bool& ok) {
    const auto it = pairs.find(key);
    if (it == pairs.end()) {
        ok = false;
        return 0;
    }
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    // The empty test is needed because strtol leaves end at the terminator for "", which would
    // pass as 0. Trailing characters, as in "12a", are refused.
    if (it->second.empty() || *end != '\0') {
        ok = false;
    }
    return static_cast<int>(v);
}

} // namespace

// Returns -1 for an unknown tag, a missing key or a value that is not a number. readFnt stores
// only the info and common lines in tags.
int Fnt::intOf(const std::string& tag, const std::string& key) const {
    const auto t = tags.find(tag);
    if (t == tags.end()) {
        return -1;
    }
    bool valid = true;
    const int v = toInt(t->second, key, valid);
    return valid ? v : -1;
}

// Stops at the first bad line and returns what was read so far with ok left unset.
Fnt readFnt(const std::string& path) {
    Fnt fnt;
    std::ifstream in(path);
    if (!in) {
        fnt.error = "cannot open";
        return fnt;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // With CRLF line ends the last value would otherwise keep the '\r', and toInt would refuse
        // it.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        std::map<std::string, std::string> pairs;
        const std::string tag = parseLine(line, pairs);
        bool ok = true;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (tag == "info" || tag == "common") {
            // Kept as text, so values that are not plain numbers do not fail the file; intOf
            // converts them on request.
            fnt.tags[tag] = pairs;
        } else if (tag == "page") {
            fnt.pages[toInt(pairs, "id", ok)] = pairs["file"];
        } else if (tag == "chars") {
            // The declared counts are only recorded here, not compared with the entries read.
            fnt.declaredChars = toInt(pairs, "count", ok);
        } else if (tag == "char") {
            FntChar c;
            c.id = toInt(pairs, "id", ok);
            c.x = toInt(pairs, "x", ok);
            c.y = toInt(pairs, "y", ok);
            c.width = toInt(pairs, "width", ok);
            c.height = toInt(pairs, "height", ok);
            c.xoffset = toInt(pairs, "xoffset", ok);
            c.yoffset = toInt(pairs, "yoffset", ok);
            c.xadvance = toInt(pairs, "xadvance", ok);
            c.page = toInt(pairs, "page", ok);
            if (fnt.chars.count(c.id) != 0) {
                fnt.error = where + "character " + std::to_string(c.id) + " given twice";
                return fnt;
            }
            fnt.chars[c.id] = c;
        } else if (tag == "kernings") {
            fnt.declaredKernings = toInt(pairs, "count", ok);
        } else if (tag == "kerning") {
            fnt.kernings.push_back(
                {toInt(pairs, "first", ok), toInt(pairs, "second", ok), toInt(pairs, "amount", ok)});
        } else {
            fnt.error = where + "unknown line \"" + tag + "\"";
            return fnt;
        }
        if (!ok) {
            fnt.error = where + "missing or bad number in \"" + line + "\"";
            return fnt;
        }
    }
    fnt.ok = true;
    return fnt;
}

} // namespace kc
