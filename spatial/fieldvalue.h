#pragma once
// What a dBASE column holds and how its values read: the kind of a column from its type
// letter, and the rules every reader of a value shares (what is null, what a logical letter
// means, how a date is spelled).
#include <string>
#include <string_view>

// The kind of a column. Integer and Real are the numeric columns (N, F, and nothing else),
// told apart by their decimals; Other is a letter that is none of these (M, B, ...), read as
// text.
enum class FieldKind { Text, Integer, Real, Date, Logical, Other };

// The kind of a column with this type letter and decimal count.
FieldKind FieldKindOf(char letter, int decimals);

// True for the numeric kinds a height or a class can be read from (a date counts as one).
inline bool IsNumericKind(FieldKind kind) {
    return kind == FieldKind::Integer || kind == FieldKind::Real || kind == FieldKind::Date;
}

// True for the kinds a height can be read from: the numeric ones and logicals.
inline bool IsHeightKind(FieldKind kind) { return IsNumericKind(kind) || kind == FieldKind::Logical; }

// A logical value: T, t, Y, y are true, F, f, N, n false; anything else (blank, the '?' of
// an unknown) is null.
enum class Logical { Null, True, False };
Logical LogicalOf(std::string_view raw);

// A number that is blank or all '*' (the stars of an unknown number) is null.
bool IsNullNumber(std::string_view raw);

// A date that is blank or all '0' is null.
bool IsNullDate(std::string_view raw);

// True when raw is eight digits, read as YYYYMMDD (no check of the month or day).
bool IsEightDigitDate(std::string_view raw);

// The day of a date, counted from 1970-01-01 in the proleptic Gregorian calendar. A date is
// eight digits YYYYMMDD naming a day of the calendar; anything else (20240230, 20231340,
// "2024-1-1", the null date) is no date: false, day untouched. Every reader of a date value
// (classes, time, the text it is written as) goes by this one rule.
bool DayOfDate(std::string_view raw, long& day);
// True for a date that names a day of the calendar, as DayOfDate reads it.
bool IsCalendarDate(std::string_view raw);

// Appends an eight-digit date as YYYY-MM-DD.
void AppendIsoDate(std::string_view raw, std::string& out);

// How a value reads as text by its kind's rules: as none (a null number, date or logical,
// blank text), as a text the rules make of it ("true" or "false", a day of the calendar as
// YYYY-MM-DD), or as the text the table holds (a number, text, a date that is no day of the
// calendar), which a reader decodes in the table's encoding.
enum class ValueText { None, Made, Stored };
// Appends the made text to out when it answers Made; out is left alone otherwise.
ValueText ReadValueText(std::string_view raw, FieldKind kind, std::string& out);
