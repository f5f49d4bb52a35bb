#pragma once
// The encoding a dBASE table's text is in. Tables do not say it in one agreed way: a .cpg
// beside the shapefile names a code page, the table's header may carry a language driver
// byte, and many tables say nothing at all.
#include <string>
#include <vector>

class CDbfTable;

struct TableEncoding {
    std::string name;    // as iconv knows it: "CP949", "UTF-8", "CP1252"
    std::string source;  // why, as a user reads it: "from the .cpg (949)"
    bool guessed = false;  // nothing in or beside the table said it
    // The .cpg's text (printable, cut short) when it names no encoding that is known; the
    // encoding is then worked out as without it, and source says so.
    std::string unknownCpg;
};

// The encoding a .cpg text or a user's name for one means ("UTF8", "65001", "949",
// "ANSI 1252", "88591", "SJIS", "Big5", ...), in iconv's spelling: one of a known list, by
// its usual spellings (case, blanks, dashes and underscores do not count); empty for any
// other name, whatever iconv would make of it.
std::string EncodingFromName(const std::string& text);
// Every encoding EncodingFromName gives, once each, in iconv's spelling ("UTF-8", "CP949").
std::vector<std::string> KnownEncodings();
// The code page a table's language driver byte names; empty for 0 and unknown ones.
std::string EncodingFromLanguageDriver(int id);

// The Windows code page of a locale's language ("ko_KR.UTF-8": CP949, "zh_TW": CP950,
// "ru_RU.UTF-8": CP1251, "sr_RS@latin": CP1250); empty for C, POSIX and the languages whose
// code page is Windows-1252.
std::string EncodingFromLocaleLanguage(const std::string& locale);

// Decides in this order: requested (the user's --encoding) when not empty; the .cpg at
// cpgPath; the table's language driver byte; the locale's codeset when it is a legacy one
// (neither UTF-8 nor ASCII); UTF-8 when every text value of the table is valid UTF-8; the
// Windows code page of the language of the locale named localeName; else Windows-1252. The
// last four are guesses. An unknown requested name gives an empty name; a .cpg that names
// none known is passed over, and unknownCpg and source say so.
TableEncoding ResolveTableEncoding(const std::string& requested, const std::string& cpgPath, CDbfTable* table,
                                   const std::string& localeCodeset, const std::string& localeName);
