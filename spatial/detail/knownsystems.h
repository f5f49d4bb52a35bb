#pragma once
// Coordinate systems told from their .prj text alone, without PROJ's database: WGS84
// longitude/latitude itself, the systems projected straight from it (no datum to choose a
// transformation for), whose way back to WGS84 is the inverse of their projection and nothing
// else, and a few common national and continental systems, each with the pipeline PROJ's
// database gives for it (a datum step included) and where PROJ takes that pipeline. Reading
// a .prj through PROJ opens its database, which costs more than converting a small layer.
#include <string>
#include <vector>

#include "common/geotypes.h"

struct KnownSystem {
    std::string name;        // PROJ's name of the system ("WGS 84 / UTM zone 32N")
    std::string definition;  // PROJ's pipeline to WGS84 longitude, latitude; empty for WGS84 itself
    double metresPerUnit = 1.0;  // of the system's coordinates
    // Where PROJ takes that pipeline, in the system's coordinates, when it chooses among
    // several point by point; beyond it PROJ's own choice through its database stands.
    bool bounded = false;
    GeoRect area;
    // Grids PROJ would choose another way with, once installed where it finds them; with any
    // of them there, the system is read through the database.
    std::vector<std::string> grids;
};

// The system a .prj text spells, when it is one of the known ones. Blanks (line breaks,
// indentation, the blank in "WGS 84") do not count; anything else does.
bool FindKnownSystem(const std::string& text, KnownSystem& into);

// Every WGS84 longitude/latitude text that is known.
std::vector<std::string> KnownWgs84Texts();
// Every known projected text: each UTM zone, north and south, and the web maps' Mercator, in
// each spelling, and the other systems as GDAL writes them.
std::vector<std::string> KnownProjectedTexts();
