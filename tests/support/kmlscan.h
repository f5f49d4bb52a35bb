#pragma once
// One KML document read for what a Region-rules client needs: its containers (Document,
// Folder) with their Regions, its placemarks with the bounds of their coordinates, and its
// network links with their Region, href and refresh mode. A small scanner of XML, not a
// validating parser: it reads elements, attributes, comments, CDATA, processing instructions
// and the five named entities (and numeric ones in an href), and fails on tags that do not
// nest. Element names are taken without a namespace prefix (kml:Region is Region).
#include <string>
#include <string_view>
#include <vector>

// A longitude/latitude box in degrees; west may be greater than east for a box that crosses
// the antimeridian.
struct LatLonBox {
    double north = 0.0;
    double south = 0.0;
    double east = 0.0;
    double west = 0.0;
};

// A <Region>: its LatLonAltBox and Lod (altitudes are not read; the client works on the
// ground). maxLodPixels -1 is no upper limit.
struct KmlRegion {
    LatLonBox box;
    double minLodPixels = 0.0;
    double maxLodPixels = -1.0;
};

enum class KmlContainerKind { Document, Folder };

// parent: the index of the enclosing container, or -1 at the top of the document.
// region: an index into KmlDocument::regions, or -1 for none of its own.
struct KmlContainer {
    KmlContainerKind kind = KmlContainerKind::Document;
    int parent = -1;
    int region = -1;
};

// A placemark's box is the bounds of every coordinate it holds, as written; hasBox is false
// for a placemark without coordinates.
struct KmlPlacemark {
    int parent = -1;
    int region = -1;
    bool hasBox = false;
    LatLonBox box;
};

// href as written, entities decoded; refreshMode the text of viewRefreshMode ("" for none).
struct KmlLink {
    int parent = -1;
    int region = -1;
    std::string href;
    std::string refreshMode;
};

// A container comes before the containers and features inside it.
struct KmlDocument {
    std::vector<KmlContainer> containers;
    std::vector<KmlPlacemark> placemarks;
    std::vector<KmlLink> links;
    std::vector<KmlRegion> regions;
};

// Reads text into out (emptied first). Empty on success, otherwise what is wrong and where.
std::string ScanKml(std::string_view text, KmlDocument& out);
