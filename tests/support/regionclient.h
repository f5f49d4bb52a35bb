#pragma once
// A globe client of our own that follows KML 2.2's Region rules, to measure what a viewer
// loads and draws of a tiled archive from a given camera.
//
// The rules, as applied here:
// - A Region is active when its LatLonAltBox is in view and the square root of its area
//   projected on the screen, in pixels, is at least minLodPixels and, unless maxLodPixels is
//   -1, at most maxLodPixels. A Region is active only while the Regions of everything around
//   it are: a Document's or Folder's own Region governs all it holds, a NetworkLink's Region
//   governs the link.
// - The archive's root document (doc.kml, else its first .kml entry) is always loaded. A
//   NetworkLink that is active loads the document its href names, resolved against the
//   document that holds the link (the KML rule), or against the archive's root when asked
//   (as a client does that looks entries up by the name as written). A document is loaded
//   once however many links name it.
// - Held: every placemark of every loaded document, the root's included. Drawn: a placemark
//   of a loaded document whose governing Regions are all active and whose box is in view.
//   Missed: a placemark of any document of the archive whose box is in view and that is not
//   drawn. A placemark's box is the bounds of its coordinates as written.
//
// The geometry: a camera at altitude A metres over a point (longitude, latitude), looking
// straight down, north up, a screen of width x height pixels with a horizontal field of view
// F. The focal length is f = (width / 2) / tan(F / 2) pixels. The ground is the tangent
// plane at the camera's point: a longitude/latitude is east = R cos(lat0) (lon - lon0) and
// north = R (lat - lat0) metres (R the Earth's mean radius, longitudes taken the way round
// that lies nearer the camera), so the view on the ground is the rectangle of half-width
// A tan(F / 2) and half-height A (height / 2) / f around the camera's point, and a box in
// view is one that meets it (an edge counts). Every ground point is at depth A, so a box of
// area S square metres projects to S (f / A)^2 square pixels; S is the box's area on the
// sphere, R^2 (east - west) (sin north - sin south), whole, not cut to the screen. The plane
// is good for boxes small against the Earth; near the poles, and for boxes thousands of
// kilometres across, where a box meets the view is approximate, but such a box is then
// hundreds of pixels across and its size decides nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/kmlscan.h"

struct ZipDirectory;

struct Camera {
    double longitude = 0.0;
    double latitude = 0.0;
    double altitude = 1000.0;  // metres above the ground
};

enum class LinkBase { Document, ArchiveRoot };

struct ClientSettings {
    int width = 1920;
    int height = 1080;
    double horizontalFieldOfView = 60.0;  // degrees
    // A missed placemark at least this many pixels across on the screen (the square root of
    // its box's projected area) is counted as visibly missed.
    double visiblePixels = 4.0;
    LinkBase linkBase = LinkBase::Document;
};

// The archive's documents as read, with their links resolved both ways.
struct RegionArchive {
    std::size_t entries = 0;  // every entry of the archive, documents or not
    std::vector<std::string> paths;
    std::vector<KmlDocument> documents;
    int root = -1;
    // For every document, for each of its links, the document it names (-1 when none does).
    std::vector<std::vector<int>> targets;      // against the document holding the link
    std::vector<std::vector<int>> rootTargets;  // against the archive's root
    // For every document, the bounds of its placemarks' boxes (hasBox false when it has none).
    std::vector<KmlPlacemark> extents;
};

// Reads every .kml entry of the archive whose bytes are archive and whose directory is dir.
// Empty on success, otherwise what is wrong (with the entry's name).
std::string ReadRegionArchive(const std::string& archive, const ZipDirectory& dir, RegionArchive& out);
// The same from the archive's bytes alone.
std::string ReadRegionArchive(const std::string& archive, RegionArchive& out);
// An archive of the named documents, in that order (for hand-written ones).
std::string MakeRegionArchive(const std::vector<std::pair<std::string, std::string>>& documents, RegionArchive& out);

// What one camera sees.
struct RegionClientReport {
    std::size_t placemarksHeld = 0;
    std::size_t placemarksDrawn = 0;
    std::size_t placemarksMissed = 0;
    std::size_t missedVisible = 0;    // of the missed, those at least visiblePixels across
    std::size_t linksUnresolved = 0;  // active links that name no document of the archive
    int deepestLoaded = 0;            // links followed from the root to the deepest loaded one
    std::vector<std::string> loaded;  // the documents loaded, the root first
};

RegionClientReport Simulate(const RegionArchive& archive, const Camera& camera, const ClientSettings& settings = {});
// Reads the archive first; for one camera over a small archive.
RegionClientReport Simulate(const std::string& archive, const ZipDirectory& dir, const Camera& camera,
                            const ClientSettings& settings = {});

// The Region rules' pieces, for one camera.
bool BoxInView(const LatLonBox& box, const Camera& camera, const ClientSettings& settings);
// The square root of the box's projected area, in pixels.
double ProjectedPixels(const LatLonBox& box, const Camera& camera, const ClientSettings& settings);
bool RegionActive(const KmlRegion& region, const Camera& camera, const ClientSettings& settings);

// The archive's shape, with no camera.
struct RegionArchiveSummary {
    std::size_t entries = 0;
    std::size_t documents = 0;
    std::size_t reached = 0;  // documents reached from the root through links, the root included
    int depth = 0;            // links from the root to the deepest document reached
    std::size_t placemarks = 0;
    std::size_t rootPlacemarks = 0;
    std::size_t maxPlacemarksInDocument = 0;
    std::size_t emptyDocuments = 0;  // neither placemarks nor links
    // Documents with links that hold fewer placemarks than the fullest document: a tree whose
    // parents are filled to the tile size before they split has none, unless features were
    // counted into the tree that no placemark stands for.
    std::size_t underfullParents = 0;
    std::size_t regions = 0;
    std::size_t regionsWithoutArea = 0;  // north <= south or east == west
    std::size_t links = 0;
    std::size_t linksUnresolved = 0;
    // Links whose Region is not the Region of the document they load.
    std::size_t linkRegionsUnlikeDocument = 0;
    // Placemarks whose box is not inside the innermost Region that governs them, and by how
    // far the furthest one reaches out of it, in metres.
    std::size_t overhanging = 0;
    double maxOverhangMetres = 0.0;
    // What a client that resolves hrefs against the archive's root reaches.
    std::size_t reachedFromArchiveRoot = 0;
    std::size_t placemarksFromArchiveRoot = 0;
    // The bounds of every placemark's box (hasBox false when there is none).
    KmlPlacemark extent;
};

RegionArchiveSummary Summarize(const RegionArchive& archive);

// count cameras at altitude over the extent: its centre first, then points drawn evenly in
// longitude and latitude over it from seed (the same on every machine).
std::vector<Camera> CamerasOver(const LatLonBox& extent, double altitude, std::size_t count, std::uint64_t seed);
