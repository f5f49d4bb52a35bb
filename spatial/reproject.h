#pragma once
// KML coordinates are WGS84 longitude and latitude. A shapefile in another coordinate system
// says so in the .prj beside it; this turns its coordinates into longitude and latitude with
// PROJ, offline and quietly (no network, no grid download, no log output). PROJ is loaded only
// for a .prj that needs it, and the commonest systems are known by their text
// (spatial/detail/knownsystems.h) rather than read through PROJ's database.
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "common/geotypes.h"

// PROJ's functions as the library loaded them; the library's own.
struct ProjLibrary;
// A system known by its .prj text.
struct KnownSystem;

// Gives PROJ's functions, or null when PROJ cannot be loaded.
using ProjLoader = const ProjLibrary* (*)();

// True when the bounds could be longitude and latitude (within -180..180, -90..90).
bool LooksLikeLongitudeLatitude(const GeoRect& bounds);

// What the .prj says, as far as the conversion is concerned.
enum class PrjVerdict {
    None,              // no .prj: coordinates are written as stored
    Wgs84,             // WGS84 longitude/latitude already: written as stored
    Transformed,       // another system: every vertex is transformed to WGS84 lon/lat
    NotUnderstood,     // not a WKT coordinate system that PROJ reads
    NoTransformation,  // PROJ reads it but knows no way from it to WGS84, or PROJ is missing
};

// One conversion's way from the .prj's system to WGS84 longitude, latitude (in that order).
// Owns its PROJ context and objects; copying is disabled.
class CWgs84Transform {
public:
    CWgs84Transform();
    ~CWgs84Transform();
    CWgs84Transform(const CWgs84Transform&) = delete;
    CWgs84Transform& operator=(const CWgs84Transform&) = delete;

    // Reads the .prj at prjPath (an empty path, or a file of nothing but blanks, means there
    // is none) and, when it names a system other than WGS84 lon/lat, prepares the
    // transformation. Only a WKT text that names no file is given to PROJ: a PROJ string, a
    // code such as "EPSG:4326", a URN or anything else is NotUnderstood, as is a file that
    // is not a regular file. Throws std::bad_alloc when memory runs out, in PROJ too.
    PrjVerdict Open(const std::string& prjPath);
    // The same, asking loadProj for PROJ once PROJ is needed: not for an empty path, an
    // unreadable file or a WGS84 text recognised without it.
    PrjVerdict Open(const std::string& prjPath, ProjLoader loadProj);

    // An independent copy of an active transform, for another thread: a PROJ context and a
    // transformation of its own that give the very numbers this one gives. Made on the thread
    // that owns this one; the copy then belongs to whichever thread uses it, one at a time.
    // Null when this one is not active or PROJ cannot copy it.
    std::unique_ptr<CWgs84Transform> Clone() const;

    // True after Open gave Transformed.
    bool Active() const;
    // PROJ's name of the .prj's system ("WGS 84 / UTM zone 33N"); empty without one.
    const std::string& SystemName() const { return m_systemName; }

    // Transforms count points in place, x to longitude and y to latitude in degrees. False
    // when any point does not transform (the arrays then hold partial results). Not const:
    // PROJ keeps state of its own in the transformation, and a known system whose pipeline
    // holds only within an area reads the .prj through PROJ for the first point beyond it.
    bool Transform(double* x, double* y, std::size_t count);

    // How far from PROJ's numbers TransformForText may answer, in degrees.
    static constexpr double kTextTolerance = 1e-9;

    // Transforms count points from (inX, inY) into (outX, outY), which may be the same arrays,
    // as Transform does, for numbers that are written with six decimals (printf
    // "%.6f"): a point may come back within kTextTolerance of PROJ's numbers rather than on
    // them, but never where any number that close has another six-decimal text than PROJ's.
    // For a smooth transformation (no grids, one operation everywhere) most points are
    // answered from bicubic polynomials over cells of a few kilometres, built from PROJ's
    // own answers, many times faster than PROJ; every other point goes to PROJ. approximate
    // says whether any point may have been answered so. Fills a cache of cells as it goes:
    // one thread at a time, as the transform itself.
    bool TransformForText(const double* inX, const double* inY, double* outX, double* outY, std::size_t count,
                          bool& approximate);

private:
    struct Proj;  // PROJ's context and transformation
    // A new context of PROJ's for Open, quiet and offline; withoutDatabase, it never opens proj.db.
    void Begin(const ProjLibrary& proj, bool withoutDatabase);
    // The transformation of a system known by its text; false when PROJ did not make it.
    bool OpenKnown(const ProjLibrary& proj, const KnownSystem& known, const std::string& text);
    // PROJ's reading of the text and its way from there to WGS84.
    PrjVerdict OpenThroughProj(const ProjLibrary& proj, const std::string& text);
    // PROJ's answers, without a look at the numbers.
    void TransformThroughProj(double* x, double* y, std::size_t count);
    // A known system with an area: its pipeline within it, PROJ's reading of the text beyond.
    bool TransformKnownOrBeyond(double* x, double* y, std::size_t count);
    std::unique_ptr<Proj> m_proj;
    std::string m_systemName;
};

// Loads PROJ's library on a thread of its own while a run opens and reads its layer, when the
// .prj at prjPath names a system to be transformed: loading PROJ and the libraries it needs
// takes some ten milliseconds, which CWgs84Transform::Open then no longer waits for (it waits
// only for what is left of the load). Nothing is started for a missing, unreadable or WGS84
// .prj, or when the system gives no thread. The destructor waits for the load to end.
class CProjPreload {
public:
    explicit CProjPreload(const std::string& prjPath);
    ~CProjPreload();
    CProjPreload(const CProjPreload&) = delete;
    CProjPreload& operator=(const CProjPreload&) = delete;

private:
    std::thread m_thread;
};
