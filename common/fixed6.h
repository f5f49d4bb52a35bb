#pragma once
// Fixed notation with six decimals, exactly as printf("%.6f") writes it in the C locale, and
// fast enough to format every vertex of a city-wide layer.
//
// The usual value is a double v = m * 2^e with a 53-bit integer m and a negative e. Then
// v * 10^6 = (m * 10^6) * 2^e: the product m * 10^6 needs at most 73 bits, so in 128 bits it
// is exact, and shifting it right by -e gives the integer part of v * 10^6 with the bits
// shifted out as the exact remainder. Rounding that quotient half to even on the remainder
// is exactly what printf does with its default rounding. For |v| of 2^-11 or more the shift
// is below 64 and all of it is done on the two 64-bit halves of the product. Values whose
// quotient reaches 2^63 (|v| of about 9.2e12 or more) are left to std::to_chars, which is
// exact as well. Header-only so that the vertex writer gets it inlined.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The longest text FormatFixed6 writes: a sign, the 309 integer digits of DBL_MAX, the
// point and six decimals.
constexpr std::size_t kFixed6MaxChars = 1 + 309 + 1 + 6;

namespace fixed6_detail {

__extension__ typedef unsigned __int128 Uint128;

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void WritePair(char* out, unsigned pair) { std::memcpy(out, kDigitPairs + 2 * pair, 2); }

// Writes value in decimal without leading zeros; returns the end. Coordinates and heights
// mostly have one to three integer digits, so those come first.
inline char* WriteUnsigned(char* out, std::uint64_t value) {
    if (value < 10) {
        out[0] = static_cast<char>('0' + value);
        return out + 1;
    }
    if (value < 100) {
        WritePair(out, static_cast<unsigned>(value));
        return out + 2;
    }
    int digits = 3;
    for (std::uint64_t limit = 1000; digits < 20 && value >= limit; limit *= 10) ++digits;
    char* const end = out + digits;
    char* pos = end;
    while (value >= 100) {
        pos -= 2;
        WritePair(pos, static_cast<unsigned>(value % 100));
        value /= 100;
    }
    if (value >= 10) {
        WritePair(pos - 2, static_cast<unsigned>(value));
    } else {
        pos[-1] = static_cast<char>('0' + value);
    }
    return end;
}

// Writes "." and the six decimals of fraction (below 10^6); returns the end. The fraction
// times ceil(2^32 / 10^4) holds its first two digits above bit 32 and the rest as a binary
// fraction below, from which each further multiplication by 100 lifts two more digits; for
// every fraction below 10^6 the digits come out exact.
inline char* WriteFraction(char* out, std::uint32_t fraction) {
    std::uint64_t y = static_cast<std::uint64_t>(fraction) * 429497u;
    out[0] = '.';
    WritePair(out + 1, static_cast<unsigned>(y >> 32));
    y = (y & 0xFFFFFFFFu) * 100;
    WritePair(out + 3, static_cast<unsigned>(y >> 32));
    y = (y & 0xFFFFFFFFu) * 100;
    WritePair(out + 5, static_cast<unsigned>(y >> 32));
    return out + 7;
}

inline char* WriteText(char* out, const char* text, std::size_t size) {
    std::memcpy(out, text, size);
    return out + size;
}

}  // namespace fixed6_detail

// Writes v as printf("%.6f", v) does in the C locale, whatever the process locale: a '-'
// whenever the sign bit is set ("-0.000000" for negative zero and for negatives that round
// to zero), round half to even on exact ties, "nan", "-nan", "inf" and "-inf" as glibc
// prints them. Writes no NUL; out needs room for kFixed6MaxChars. Returns the end.
inline char* FormatFixed6(char* out, double v) {
    using namespace fixed6_detail;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);

    if (biased == 0x7FF) {
        if (mantissa != 0) return negative ? WriteText(out, "-nan", 4) : WriteText(out, "nan", 3);
        return negative ? WriteText(out, "-inf", 4) : WriteText(out, "inf", 3);
    }

    char* pos = out;
    if (negative) *pos++ = '-';
    // Zero and every subnormal (below 2.3e-308) round to zero.
    if (biased == 0) return WriteText(pos, "0.000000", 8);

    mantissa |= std::uint64_t{1} << 52;
    const int exponent = biased - 1075;  // v = mantissa * 2^exponent
    if (exponent >= 0) {
        // An integer; below 2^64 it is written directly, with no fraction to round.
        if (exponent > 11) return std::to_chars(out, out + kFixed6MaxChars, v,
                                                std::chars_format::fixed, 6).ptr;
        pos = WriteUnsigned(pos, mantissa << exponent);
        return WriteFraction(pos, 0);
    }

    const int shift = -exponent;
    const Uint128 product = static_cast<Uint128>(mantissa) * 1000000u;
    std::uint64_t scaled;
    if (shift < 64) {
        // Every value of 2^-11 or more: the product's two 64-bit halves shifted by one count.
        const std::uint64_t high = static_cast<std::uint64_t>(product >> 64);
        const std::uint64_t low = static_cast<std::uint64_t>(product);
        // From a quotient of 2^63 on (|v| about 9.2e12) std::to_chars takes over, so the
        // rounding below cannot overflow.
        if ((high >> (shift - 1)) != 0) {
            return std::to_chars(out, out + kFixed6MaxChars, v, std::chars_format::fixed, 6).ptr;
        }
        const std::uint64_t quotient = (high << (64 - shift)) | (low >> shift);
        const std::uint64_t remainder = low & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        // Up when above half, or at exactly half with an odd quotient; as one comparison,
        // since remainder and half are integers. Without a branch: the remainder is noise to
        // the branch predictor.
        scaled = quotient + static_cast<std::uint64_t>(remainder + (quotient & 1) > half);
    } else {
        // mantissa * 10^6 < 2^73, so from a shift of 74 on the quotient is 0 and the
        // remainder below half: the value rounds to zero.
        if (shift >= 74) return WriteText(pos, "0.000000", 8);
        const Uint128 quotient = product >> shift;
        const Uint128 remainder = product - (quotient << shift);
        const Uint128 half = static_cast<Uint128>(1) << (shift - 1);
        scaled = static_cast<std::uint64_t>(quotient) +
                 static_cast<std::uint64_t>(remainder + (quotient & 1) > half);
    }
    pos = WriteUnsigned(pos, scaled / 1000000);
    return WriteFraction(pos, static_cast<std::uint32_t>(scaled % 1000000));
}
