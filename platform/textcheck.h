#pragma once
// What a byte string is, asked before it is converted: plain ASCII, or well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// True when no byte of text is 0x80 or above. Eight bytes at a time: every document text
// passes through it on its way out.
inline bool IsAscii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t bits = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        bits |= word;
    }
    for (; n > 0; ++p, --n) bits |= static_cast<unsigned char>(*p);
    return (bits & 0x8080808080808080ull) == 0;
}

// The length of the well-formed UTF-8 sequence at p (at most n bytes, n > 0), or 0 when none
// starts there. Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t n);

// True when text is well-formed UTF-8 throughout.
bool IsValidUtf8(std::string_view text);
