#pragma once
// Coordinate systems told from their .prj text alone, without PROJ's database: WGS84
// longitude/latitude itself, and the systems projected straight from it (no datum to choose a
// transformation for), whose way back to WGS84 is the inverse of their projection and nothing
// else. Reading a .prj through PROJ opens its database, which costs more than converting a
// small layer; for these systems the answer never depended on the database.
#include <string>
#include <vector>

struct KnownSystem {
    std::string name;        // PROJ's name of the system ("WGS 84 / UTM zone 32N")
    std::string definition;  // PROJ's pipeline to WGS84 longitude, latitude; empty for WGS84 itself
};

// The system a .prj text spells, when it is one of the known ones. Blanks (line breaks,
// indentation, the blank in "WGS 84") do not count; anything else does.
bool FindKnownSystem(const std::string& text, KnownSystem& into);

// Every WGS84 longitude/latitude text that is known.
std::vector<std::string> KnownWgs84Texts();
// Every known projected text: each UTM zone, north and south, and the web maps' Mercator, in
// each spelling.
std::vector<std::string> KnownProjectedTexts();
