#include "spatial/detail/knownsystems.h"

#include <iterator>
#include <string>

namespace {

// WGS84 longitude/latitude as desktop GIS tools write it into nearly every .prj: ESRI's text in
// its two spellings of the numbers, and GDAL's.
const char* const kEsriWgs84 =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
const char* const kEsriWgs84Integers =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.017453292519943295]]";
const char* const kGdalWgs84 =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
    "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,"
    "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\","
    "\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]]";
const char* const kWgs84Texts[] = {kEsriWgs84, kEsriWgs84Integers, kGdalWgs84};

// The two spellings of ESRI's numbers: with a decimal point throughout (ArcGIS, and GDAL
// when it writes a .prj), or whole numbers without one.
enum class Spelling { Decimal, Integers };

// UTM zone `zone` on WGS84 as ESRI writes it: a transverse Mercator with its central meridian
// in the middle of the zone, and a false northing of 10,000 km in the south.
std::string EsriUtmText(int zone, bool south, Spelling spelling) {
    const bool decimal = spelling == Spelling::Decimal;
    auto whole = [decimal](long value) { return std::to_string(value) + (decimal ? ".0" : ""); };
    return "PROJCS[\"WGS_1984_UTM_Zone_" + std::to_string(zone) + (south ? "S" : "N") + "\"," +
           (decimal ? kEsriWgs84 : kEsriWgs84Integers) +
           ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\"," + whole(500000) +
           "],PARAMETER[\"False_Northing\"," + whole(south ? 10000000 : 0) + "],PARAMETER[\"Central_Meridian\"," +
           whole(6L * zone - 183) + "],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\"," +
           whole(0) + "],UNIT[\"Meter\"," + whole(1) + "]]";
}

// WGS 84 / Pseudo-Mercator, the web maps' Mercator on the sphere, as ESRI writes it.
std::string EsriWebMercatorText(Spelling spelling) {
    const std::string zero = spelling == Spelling::Decimal ? "0.0" : "0";
    return std::string("PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",") +
           (spelling == Spelling::Decimal ? kEsriWgs84 : kEsriWgs84Integers) +
           ",PROJECTION[\"Mercator_Auxiliary_Sphere\"],PARAMETER[\"False_Easting\"," + zero +
           "],PARAMETER[\"False_Northing\"," + zero + "],PARAMETER[\"Central_Meridian\"," + zero +
           "],PARAMETER[\"Standard_Parallel_1\"," + zero + "],PARAMETER[\"Auxiliary_Sphere_Type\"," + zero +
           "],UNIT[\"Meter\"," + (spelling == Spelling::Decimal ? "1.0" : "1") + "]]";
}

KnownSystem WebMercator() {
    return {"WGS 84 / Pseudo-Mercator",
            "+proj=pipeline +step +inv +proj=webmerc +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84 +step "
            "+proj=unitconvert +xy_in=rad +xy_out=deg"};
}

KnownSystem Utm(int zone, bool south) {
    const std::string z = std::to_string(zone);
    return {"WGS 84 / UTM zone " + z + (south ? "S" : "N"),
            "+proj=pipeline +step +inv +proj=utm +zone=" + z + (south ? " +south" : "") +
                " +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg"};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

std::string WithoutBlanks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!IsBlank(c)) out.push_back(c);
    }
    return out;
}

// The zone and hemisphere a compact text names as ESRI's UTM on WGS84 ("...Zone_32N"), or false.
bool UtmZoneNamed(const std::string& compact, int& zone, bool& south) {
    static const char kPrefix[] = "PROJCS[\"WGS_1984_UTM_Zone_";
    const std::size_t prefix = sizeof kPrefix - 1;
    if (compact.compare(0, prefix, kPrefix) != 0) return false;
    std::size_t at = prefix;
    zone = 0;
    while (at < compact.size() && at < prefix + 2 && compact[at] >= '0' && compact[at] <= '9')
        zone = zone * 10 + (compact[at++] - '0');
    if (at == prefix || zone < 1 || zone > 60 || at >= compact.size()) return false;
    if (compact[at] != 'N' && compact[at] != 'S') return false;
    south = compact[at] == 'S';
    return true;
}

}  // namespace

bool FindKnownSystem(const std::string& text, KnownSystem& into) {
    const std::string compact = WithoutBlanks(text);
    for (const char* wgs84 : kWgs84Texts) {
        if (compact == WithoutBlanks(wgs84)) {
            into = {"WGS 84", ""};
            return true;
        }
    }
    int zone = 0;
    bool south = false;
    const bool utm = UtmZoneNamed(compact, zone, south);
    for (Spelling spelling : {Spelling::Decimal, Spelling::Integers}) {
        if (utm && compact == EsriUtmText(zone, south, spelling)) {
            into = Utm(zone, south);
            return true;
        }
        if (!utm && compact == EsriWebMercatorText(spelling)) {
            into = WebMercator();
            return true;
        }
    }
    return false;
}

std::vector<std::string> KnownWgs84Texts() { return {std::begin(kWgs84Texts), std::end(kWgs84Texts)}; }

std::vector<std::string> KnownProjectedTexts() {
    std::vector<std::string> texts;
    for (Spelling spelling : {Spelling::Decimal, Spelling::Integers}) {
        for (int zone = 1; zone <= 60; ++zone) {
            for (bool south : {false, true}) texts.push_back(EsriUtmText(zone, south, spelling));
        }
        texts.push_back(EsriWebMercatorText(spelling));
    }
    return texts;
}
