// text: UTF-8 decoding and encoding.
#include "text/UTF8.h"

#include <cstdint>

namespace ke {

namespace {

// Decodes one character at text[i]; advances i past what it consumed. Sets `valid` false for replacements.
char32_t decodeOne(const std::string& text, std::size_t& i, bool& valid) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    valid = true;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t cp = 0;
    // Allowed range of the second byte (excludes overlongs, surrogates and values past U+10FFFF).
    uint8_t lo = 0x80, hi = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms, so they fall to the last branch with stray
    // continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        // E0 9F BF would give U+07FF, which fits in two bytes, and ED A0 80 would give the
        // surrogate U+D800. Narrowing the second byte rejects both before the value is built.
        if (lead == 0xE0) {
            lo = 0xA0;
        } else if (lead == 0xED) {
            hi = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) {
            lo = 0x90;
        } else if (lead == 0xF4) {
            hi = 0x8F;
        }
    } else {
        valid = false;
        ++i;
        return kReplacementCharacter;
    }
    std::size_t k = i + 1;
    for (int n = 1; n < length; ++n, ++k) {
        const uint8_t allowedLo = n == 1 ? lo : 0x80;
        const uint8_t allowedHi = n == 1 ? hi : 0xBF;
        // The size is tested before the byte is read, so a sequence cut off by the end of the text
        // is handled here too. E2 82 41 gives one U+FFFD and then 'A'. Since k is at least i + 1,
        // callers always move forward.
        if (k >= text.size() || byte(k) < allowedLo || byte(k) > allowedHi) {
            // The maximal valid prefix becomes one replacement; the offending byte starts afresh.
            valid = false;
            i = k;
            return kReplacementCharacter;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    i = k;
    return cp;
}

} // namespace

std::u32string decodeUTF8(const std::string& text) {
    std::u32string out;
    // Each character uses at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    std::size_t i = 0;
    bool valid = true;
    while (i < text.size()) {
        out.push_back(decodeOne(text, i, valid));
    }
    return out;
}

// Relies on the flag and not on the decoded character, so a properly encoded U+FFFD in the text
// counts as valid.
bool isValidUTF8(const std::string& text) {
    std::size_t i = 0;
    bool valid = true;
    while (i < text.size()) {
        decodeOne(text, i, valid);
        if (!valid) {
            return false;
        }
    }
    return true;
}

std::string encodeUTF8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        // Replacing before the length is chosen sends U+FFFD through the three-byte branch, as EF
        // BF BD.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            cp = kReplacementCharacter;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace ke
