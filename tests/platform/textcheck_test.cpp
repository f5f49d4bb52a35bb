/*
 * Tries IsAscii with a high byte at each position of short texts, and IsValidUtf8 with well-formed
 * sequences and several kinds of malformed ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/textcheck.h"

// A byte of 0x80 or above anywhere, in the eight-byte words as in the tail, makes text not
// ASCII.
TEST(TextCheck, IsAsciiSeesAHighByteAtEveryPosition) {
    // Sizes up to 19 cover no, one and two full eight-byte words, with tails of zero to seven
    // bytes.
    for (std::size_t size = 0; size <= 19; ++size) {
        const std::string plain(size, 'a');
        EXPECT_TRUE(IsAscii(plain)) << size;
        for (std::size_t at = 0; at < size; ++at) {
            // The lowest and the highest byte with the top bit set.
            for (const char high : {'\x80', '\xFF'}) {
                std::string text = plain;
                text[at] = high;
                EXPECT_FALSE(IsAscii(text)) << size << " " << at;
            }
        }
    }
    // 0x7F is the highest ASCII byte, and the explicit length of 3 keeps the NUL from ending the
    // text early.
    EXPECT_TRUE(IsAscii(std::string("\x7F\x00\x01", 3)));
}

TEST(TextCheck, IsValidUtf8AcceptsWellFormedTextOnly) {
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII with a NUL", std::string("a\0b", 3), true},
        {"two, three and four bytes", "\xC3\xA9\xEC\xA7\x80\xF0\x9F\x8F\xA0", true},
        {"the highest code point", "\xF4\x8F\xBF\xBF", true},
        {"a lone continuation byte", "a\x80", false},
        {"a cut-short sequence", "\xEC\xA7", false},
        {"an overlong two-byte form", "\xC0\xAF", false},
        {"an overlong three-byte form", "\xE0\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a Latin-1 byte", "caf\xE9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.what;
}
