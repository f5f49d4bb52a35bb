#pragma once
// What the conversion says about a number typed as text. Every text becomes a number by the
// one rule of common/fileutil.h (the full stop is the decimal point in every locale); a text
// that is more than a plain number is read as its longest leading number, and the user is
// told what it was read as.
#include <optional>
#include <string>
#include <string_view>

// True when the whole text is one plain decimal number: blanks around it allowed, then an
// optional sign, digits with at most one full stop among or around them (at least one
// digit), and an optional exponent (e or E, an optional sign, digits).
bool IsPlainNumber(std::string_view text);

// The advice for a text that is not a plain number, naming what (for example "height" or
// "factor") and the number the text is read as: "the factor 0,5 is read as 0; use a full
// stop for decimals" (the last part only for a text with a comma). Empty for a plain number
// and for a text that is empty or blank, which is read as 0 as the user expects.
std::string NumberReadingWarning(std::string_view what, std::string_view text);
// The same for a text already read: value is TextToNumber(text).
std::string NumberReadingWarning(std::string_view what, std::string_view text, double value);

// What a text that is not a plain number is read as, for a front end that words it its own
// way: the text without the blanks around it, and the number it is read as, written as the
// advice writes it ("0,5" and "0"). Nothing for a plain number and for a blank text.
struct NumberTextReading {
    std::string text;
    std::string value;
};
std::optional<NumberTextReading> ReadNumberText(std::string_view text);
