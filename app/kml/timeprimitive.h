#pragma once
// A placemark's place on the time line: the TimeStamp of one date, or the TimeSpan between
// two, from fields of its row. A date field gives its day; any other field's text is read as
// an ISO date of a year, a month or a day (YYYY, YYYY-MM, YYYY-MM-DD), as KML writes them.
#include <string>
#include <string_view>

#include "spatial/fieldvalue.h"

// What one value of a time field holds.
enum class TimeValue {
    Date,     // a date, appended as KML writes it
    Null,     // nothing: blank, or a date field's zeros
    NotDate,  // something that is no date (20240230, "spring", 1990-13)
};

// Reads raw, a value of a field of that kind, appending the date it holds to iso.
TimeValue ReadTimeValue(std::string_view raw, FieldKind kind, std::string& iso);

// Appends a placemark's time: a TimeStamp of begin alone (spanned false), or a TimeSpan of
// begin and end, either of which may be empty (a span open at that side). Nothing when both
// are empty.
void AppendTimePrimitive(std::string_view begin, std::string_view end, bool spanned, std::string& out);
