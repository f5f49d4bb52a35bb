/*
 * Holds FormatFixed6 to the exact text of printf("%.6f") in the C locale, down to signs, rounding
 * of ties, infinities and NaNs. A hand-written table covers the borders, and each of its rows is
 * also checked against printf itself. Random draws from several distributions then go through
 * ExpectAgreesWithPrintf, with fixed seeds so that a failure can be repeated. CLocaleFormatter
 * supplies printf's answer independently of the process locale, and the last test changes that
 * locale to show that FormatFixed6 ignores it.
 */
#include "common/fixed6.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <random>
#include <string>

namespace {

// The length comes from the returned end pointer, so nothing here depends on a terminating zero.
std::string Fixed6(double v) {
    char buffer[kFixed6MaxChars + 1];
    char* end = FormatFixed6(buffer, v);
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

// printf's answer in the C locale, for this thread only, whatever the process locale is.
class CLocaleFormatter {
public:
    // The initialisers run in the order the members are declared, so m_locale must stay declared
    // before m_previous: uselocale needs the new locale to exist.
    CLocaleFormatter()
        : m_locale(newlocale(LC_ALL_MASK, "C", nullptr)), m_previous(uselocale(m_locale)) {}
    ~CLocaleFormatter() {
        // The thread has to leave the locale before it is freed. Objects of this class must also
        // be destroyed on the thread that made them, since uselocale acts on the calling thread
        // alone.
        uselocale(m_previous);
        freelocale(m_locale);
    }
    // A copy would free the same locale twice.
    CLocaleFormatter(const CLocaleFormatter&) = delete;
    CLocaleFormatter& operator=(const CLocaleFormatter&) = delete;

    std::string Format(double v) const {
        char buffer[kFixed6MaxChars + 16];
        const int n = std::snprintf(buffer, sizeof buffer, "%.6f", v);
        return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    }

private:
    locale_t m_locale;
    locale_t m_previous;
};

double FromBits(std::uint64_t bits) {
    // Copying the bytes gives exactly the wanted bit pattern, including NaN payloads, with no
    // numeric conversion.
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Defined ahead of the table that uses it, because globals in one file are initialised from top to
// bottom.
const std::string kDblMaxDigits =
    "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
    "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
    "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
    "168738177180919299881250404026184124858368";

// Ties are easiest to follow in millionths: 0.0078125 is 7812.5 of them and goes to the even 7812,
// while 0.0234375 is 23437.5 and goes to the even 23438. The rows around the fast path's limit lie
// on either side of 2^63 millionths, about 9223372036854.78.
struct Case {
    const char* what;
    double value;
    std::string text;
};

// Each row's text is what glibc's printf("%.6f") writes; the test checks that too, so a
// wrong row cannot pass unnoticed.
const Case kCases[] = {
    {"zero", 0.0, "0.000000"},
    {"negative zero keeps its sign", -0.0, "-0.000000"},
    {"small negative rounding to zero keeps its sign", -4e-7, "-0.000000"},
    {"the double nearest 5e-7 lies below the tie", 5e-7, "0.000000"},
    {"the double nearest 1.5e-6 lies above the tie", 1.5e-6, "0.000002"},
    {"2.5e-7 rounds down", 2.5e-7, "0.000000"},
    {"just above half a millionth", 5.000001e-7, "0.000001"},
    {"exact tie rounds to even (down)", 0.0078125, "0.007812"},
    {"exact tie rounds to even (up)", 0.0234375, "0.023438"},
    {"exact tie with integer part", 1.0078125, "1.007812"},
    {"negative exact tie", -0.0390625, "-0.039062"},
    {"tie just above", std::nextafter(0.0078125, 1.0), "0.007813"},
    {"tie just below", std::nextafter(0.0234375, 0.0), "0.023437"},
    {"vertex x of the sample line", 127.5, "127.500000"},
    {"negative longitude", -122.084, "-122.084000"},
    {"latitude", 37.422, "37.422000"},
    {"height", 30.0, "30.000000"},
    {"rounding carries into the integer part", 0.9999996, "1.000000"},
    {"rounding carries across digits", 99.9999999, "100.000000"},
    {"ten digits", 1234567890.125, "1234567890.125000"},
    {"just below 2^-11, the shortest shift of 64", 0.00048828125 * (1 - 0x1p-53), "0.000488"},
    {"2^-11", 0.00048828125, "0.000488"},
    {"just below the fast path's limit", 9223372036854.5, "9223372036854.500000"},
    {"just above the fast path's limit", 9223372036855.5, "9223372036855.500000"},
    {"tie above the fast path's limit", 70000000000000.0078125, "70000000000000.007812"},
    {"above the 64-bit quotient limit", 18446744073710.5, "18446744073710.500000"},
    {"2^53", 9007199254740992.0, "9007199254740992.000000"},
    {"1e15", 1e15, "1000000000000000.000000"},
    {"2^63", 9223372036854775808.0, "9223372036854775808.000000"},
    {"largest double below 2^64", 18446744073709549568.0, "18446744073709549568.000000"},
    {"2^64", 18446744073709551616.0, "18446744073709551616.000000"},
    {"1e22", 1e22, "10000000000000000000000.000000"},
    {"1e23 is not exact", 1e23, "99999999999999991611392.000000"},
    {"largest double", std::numeric_limits<double>::max(), kDblMaxDigits + ".000000"},
    {"most negative double", -std::numeric_limits<double>::max(), "-" + kDblMaxDigits + ".000000"},
    {"smallest normal", std::numeric_limits<double>::min(), "0.000000"},
    {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "0.000000"},
    {"negative subnormal", -std::numeric_limits<double>::denorm_min(), "-0.000000"},
    {"largest subnormal", FromBits(0x000FFFFFFFFFFFFFull), "0.000000"},
    {"infinity", std::numeric_limits<double>::infinity(), "inf"},
    {"negative infinity", -std::numeric_limits<double>::infinity(), "-inf"},
    {"quiet NaN", FromBits(0x7FF8000000000000ull), "nan"},
    {"NaN with the sign bit", FromBits(0xFFF8000000000000ull), "-nan"},
    {"signalling NaN", FromBits(0x7FF0000000000001ull), "nan"},
};

TEST(FormatFixed6, WritesWhatPrintfWritesForTrickyValues) {
    const CLocaleFormatter printf6;
    for (const Case& c : kCases) {
        EXPECT_EQ(Fixed6(c.value), c.text) << c.what;
        EXPECT_EQ(printf6.Format(c.value), c.text) << "table row disagrees with printf: " << c.what;
    }
}

TEST(FormatFixed6, StaysWithinTheLongestText) {
    // A minus sign, 309 digits, the point and six decimals make 317 characters. Equality shows
    // that the constant is exactly large enough, with no slack.
    EXPECT_EQ(Fixed6(-std::numeric_limits<double>::max()).size(), kFixed6MaxChars);
}

// Every draw compared with printf; the first few differences are reported with their bits.
void ExpectAgreesWithPrintf(const char* what, int count, std::uint64_t seed,
                            double (*draw)(std::mt19937_64&)) {
    const CLocaleFormatter printf6;
    // The draw function is a plain pointer, so the lambdas passed in cannot capture anything; all
    // their randomness has to come from this generator.
    std::mt19937_64 rng(seed);
    int mismatches = 0;
    for (int i = 0; i < count; ++i) {
        const double v = draw(rng);
        const std::string ours = Fixed6(v);
        const std::string theirs = printf6.Format(v);
        // The counter rises only when the texts differ, because && skips it otherwise. It keeps
        // counting past five, so the last check reports the full number while the log stays short.
        if (ours != theirs && ++mismatches <= 5) {
            ADD_FAILURE() << what << ": " << std::hexfloat << v << " gives " << ours
                          << ", printf gives " << theirs;
        }
    }
    EXPECT_EQ(mismatches, 0) << what;
}

// Keeps 53 random bits, as many as a double's mantissa holds, and scales them to [0, 1). The
// largest result is 1 - 2^-53, and no rounding happens.
double Unit(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1p-53; }

TEST(FormatFixed6, AgreesWithPrintfOnLongitudesAndLatitudes) {
    ExpectAgreesWithPrintf("coordinates", 800000, 1, [](std::mt19937_64& rng) {
        return (Unit(rng) - 0.5) * 360.0;
    });
}

TEST(FormatFixed6, AgreesWithPrintfOnProjectedCoordinatesAndHeights) {
    // Metres in a projected system, up to the size of the earth, and heights of buildings.
    ExpectAgreesWithPrintf("projected", 400000, 2, [](std::mt19937_64& rng) {
        // One bit picks the range, so about half the draws are metres up to 20000 km and half are
        // heights under 300.
        return (rng() & 1) ? Unit(rng) * 2.0e7 : Unit(rng) * 300.0;
    });
}

TEST(FormatFixed6, AgreesWithPrintfNearRoundingTies) {
    // Exact ties are the odd multiples of 2^-7 (v * 10^6 ends in .5 exactly); the
    // neighbouring doubles and the decimal ties k + 0.5 millionths lie just beside one.
    ExpectAgreesWithPrintf("ties", 800000, 3, [](std::mt19937_64& rng) {
        // One draw decides the sign, the scale and the kind of value; the digits come from further
        // draws.
        const std::uint64_t r = rng();
        const double sign = (r & 1) ? -1.0 : 1.0;
        const int scale = static_cast<int>((r >> 1) % 40);  // ties of 2^-7 .. 2^-46 too
        // Setting the lowest bit makes the number odd. A million is 15625 * 2^6, so with scale 0
        // an odd multiple of 2^-7 becomes an odd number over 2 and ends in .5: 3 / 128 is 23437.5
        // millionths.
        const double odd = static_cast<double>(((rng() >> 12) | 1));
        double v;
        switch ((r >> 8) % 4) {
            case 0: v = std::ldexp(odd, -7 - scale); break;
            case 1: v = std::nextafter(std::ldexp(odd, -7 - scale), 0.0); break;
            // 1e300 serves only as a direction, upwards, for nextafter.
            case 2: v = std::nextafter(std::ldexp(odd, -7 - scale), 1e300); break;
            default: v = (static_cast<double>(rng() % 100000000000ull) + 0.5) / 1e6; break;
        }
        return sign * v;
    });
}

TEST(FormatFixed6, AgreesWithPrintfAcrossMagnitudes) {
    // A full mantissa at every binary exponent from 2^-120 to 2^120, both signs: the fast
    // path, its rounding to zero, and the fallback above it.
    ExpectAgreesWithPrintf("magnitudes", 500000, 4, [](std::mt19937_64& rng) {
        const std::uint64_t r = rng();
        // 1 + Unit lies between 1 and 2, so the exponent is the one drawn, from -120 to 120.
        const double v = std::ldexp(1.0 + Unit(rng), static_cast<int>(r % 241) - 120);
        // The sign is applied last, so negative values that round to zero must still print their
        // minus.
        return (r >> 63) ? -v : v;
    });
}

TEST(FormatFixed6, AgreesWithPrintfOnRandomBitPatterns) {
    // Every kind of double, NaNs and subnormals included; most are huge, and printf is slow
    // for those, so fewer draws.
    ExpectAgreesWithPrintf("bit patterns", 100000, 5,
                           [](std::mt19937_64& rng) { return FromBits(rng()); });
}

TEST(FormatFixed6, IgnoresTheProcessLocale) {
    // Copied into a string because later setlocale calls may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8")) {
        GTEST_SKIP() << "no German locale on this machine";
    }
    // Both texts are made while the German locale is active, one small and one beyond the fast
    // path's limit, since the two ways of formatting could differ in their decimal point. The
    // checks wait until the locale is restored.
    const std::string text = Fixed6(-122.084);
    const std::string big = Fixed6(1e22);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(text, "-122.084000");
    EXPECT_EQ(big, "10000000000000000000000.000000");
}

}  // namespace
