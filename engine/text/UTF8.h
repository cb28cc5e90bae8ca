// text: UTF-8 decoding and encoding. Decoding never fails: every malformed piece of input (a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate, a value past U+10FFFF) becomes one
// U+FFFD replacement character and decoding goes on with the next byte that can start a character.
#pragma once

#include <string>

namespace ke {

constexpr char32_t kReplacementCharacter = 0xFFFD;

std::u32string decodeUTF8(const std::string& text);
// False when `text` holds anything decodeUTF8 would replace.
bool isValidUTF8(const std::string& text);
// Code points outside the Unicode range or in the surrogate block are written as U+FFFD.
std::string encodeUTF8(const std::u32string& text);

} // namespace ke
