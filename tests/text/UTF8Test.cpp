// UTF-8 decoding on valid and broken input.
#include "text/UTF8.h"

#include <gtest/gtest.h>

namespace {

using ke::decodeUTF8;

// Feeds a table of valid and broken byte strings to the decoder and the validity check, then tests
// encoding on its own. One expected string serves both table checks, so the two functions must
// agree on what is malformed.
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u32string expected;
};

TEST(UTF8, DecodesValidTextAndReplacesEachBadPieceWithOneReplacementCharacter) {
    const char32_t R = ke::kReplacementCharacter;
    // A cut-off but valid beginning counts as one bad piece: E4 B8 gives one replacement. In E0 80
    // AF the 80 may not follow E0, so each byte is replaced separately, giving three.
    const std::vector<Utf8Case> cases = {
        {"ascii", "Ab 1", U"Ab 1"},
        {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", U"\u00E9\u4E2D\U0001F600"},
        {"stray continuation",
         "a\x80"
         "b",
         {U'a', R, U'b'}},
        {"invalid lead bytes", "\xC0\xC1\xF5\xFF", {R, R, R, R}},
        {"truncated at the end", "a\xE4\xB8", {U'a', R}},
        {"truncated before ascii",
         "\xE4\xB8"
         "z",
         {R, U'z'}},
        {"truncated four-byte then valid", "\xF0\x9F\x98\xC3\xA9", {R, 0xE9}},
        {"overlong three-byte slash", "\xE0\x80\xAF", {R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"largest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"lone lead at the end", "\xF0", {R}},
        {"embedded nul", std::string("a\0b", 3), {U'a', 0, U'b'}},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(decodeUTF8(c.bytes), c.expected) << c.name;
        // Validity is derived from the expectation, so a valid text containing U+FFFD itself
        // cannot go in this table.
        const bool clean = c.expected.find(R) == std::u32string::npos;
        EXPECT_EQ(ke::isValidUTF8(c.bytes), clean) << c.name;
    }
}

TEST(UTF8, EncodingRoundTripsAndRefusesSurrogates) {
    const std::u32string text = U"a\u00E9\u4E2D\U0001F600";
    EXPECT_EQ(decodeUTF8(ke::encodeUTF8(text)), text);
    // Both values lie outside what UTF-8 may encode; each becomes EF BF BD, the encoding of
    // U+FFFD.
    EXPECT_EQ(ke::encodeUTF8({0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
