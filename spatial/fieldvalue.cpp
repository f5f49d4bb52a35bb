#include "spatial/fieldvalue.h"

FieldKind FieldKindOf(char letter, int decimals) {
    switch (letter) {
        case 'C': return FieldKind::Text;
        case 'N':
        case 'F': return decimals > 0 ? FieldKind::Real : FieldKind::Integer;
        case 'D': return FieldKind::Date;
        case 'L': return FieldKind::Logical;
        default: return FieldKind::Other;
    }
}

Logical LogicalOf(std::string_view raw) {
    if (raw.size() != 1) return Logical::Null;
    switch (raw[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y': return Logical::True;
        case 'F':
        case 'f':
        case 'N':
        case 'n': return Logical::False;
        default: return Logical::Null;
    }
}

bool IsNullNumber(std::string_view raw) { return raw.find_first_not_of('*') == std::string_view::npos; }

bool IsNullDate(std::string_view raw) { return raw.find_first_not_of('0') == std::string_view::npos; }

bool IsEightDigitDate(std::string_view raw) {
    return raw.size() == 8 && raw.find_first_not_of("0123456789") == std::string_view::npos;
}

void AppendIsoDate(std::string_view raw, std::string& out) {
    out.append(raw.substr(0, 4));
    out += '-';
    out.append(raw.substr(4, 2));
    out += '-';
    out.append(raw.substr(6, 2));
}
