#pragma once
// KML coordinates are WGS84 longitude and latitude. A shapefile in another coordinate system
// says so in the .prj beside it; this turns its coordinates into longitude and latitude with
// PROJ, offline and quietly (no network, no grid download, no log output). PROJ is loaded only
// for a .prj that needs it (app/projlib.h).
#include <cstddef>
#include <string>
#include <vector>

struct pj_ctx;
struct PJconsts;
struct ProjLibrary;

// Gives PROJ's functions, or null when PROJ cannot be loaded.
using ProjLoader = const ProjLibrary* (*)();

// The .prj beside a shapefile: the path without its extension followed by ".prj", or by
// ".PRJ" when only that exists. Empty when there is neither.
std::string FindPrjFile(const std::string& shpPath);

// The WGS84 longitude/latitude texts recognised without asking PROJ.
std::vector<std::string> KnownWgs84Texts();

// What the .prj says, as far as the conversion is concerned.
enum class PrjVerdict {
    None,            // no .prj: coordinates are written as stored
    Wgs84,           // WGS84 longitude/latitude already: written as stored
    Transformed,     // another system: every vertex is transformed to WGS84 lon/lat
    NotUnderstood,   // PROJ cannot read it as a coordinate system
    NoTransformation,  // PROJ reads it but knows no way from it to WGS84, or PROJ is missing
};

// One conversion's way from the .prj's system to WGS84 longitude, latitude (in that order).
// Owns its PROJ context and objects; copying is disabled.
class CWgs84Transform {
public:
    CWgs84Transform() = default;
    ~CWgs84Transform();
    CWgs84Transform(const CWgs84Transform&) = delete;
    CWgs84Transform& operator=(const CWgs84Transform&) = delete;

    // Reads the .prj at prjPath (an empty path means there is none) and, when it names a
    // system other than WGS84 lon/lat, prepares the transformation.
    PrjVerdict Open(const std::string& prjPath);
    // The same, asking loadProj for PROJ once PROJ is needed: not for an empty path, an
    // unreadable file or a WGS84 text recognised without it.
    PrjVerdict Open(const std::string& prjPath, ProjLoader loadProj);

    // True after Open gave Transformed.
    bool Active() const { return m_transform != nullptr; }
    // PROJ's name of the .prj's system ("WGS 84 / UTM zone 33N"); empty without one.
    const std::string& SystemName() const { return m_systemName; }

    // Transforms count points in place, x to longitude and y to latitude in degrees. False
    // when any point does not transform (the arrays then hold partial results).
    bool Transform(double* x, double* y, std::size_t count) const;

private:
    void Release();

    const ProjLibrary* m_proj = nullptr;  // set with m_context
    pj_ctx* m_context = nullptr;
    PJconsts* m_transform = nullptr;
    std::string m_systemName;
};
