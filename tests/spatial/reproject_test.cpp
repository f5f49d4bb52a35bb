// The WGS84 transform on its own: what it makes of each kind of .prj, the texts it knows
// without reading them through PROJ, and when it asks for PROJ at all.
#include "spatial/reproject.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/fixed6.h"
#include "spatial/detail/knownsystems.h"
#include "spatial/detail/prjtext.h"
#include "spatial/detail/projlib.h"
#include "tests/support/prjtexts.h"
#include "tests/support/testdir.h"
#include "tools/shapewriter.h"

namespace {

// The British National Grid as ESRI writes it: OSGB 1936, whose way to WGS 84 PROJ chooses
// point by point among several; known by its text, with the way PROJ takes in Great Britain.
const char* const kBritishGridPrj =
    "PROJCS[\"British_National_Grid\",GEOGCS[\"GCS_OSGB_1936\",DATUM[\"D_OSGB_1936\",SPHEROID[\"Airy_1830\","
    "6377563.396,299.3249646]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION["
    "\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",400000.0],PARAMETER[\"False_Northing\",-100000.0],"
    "PARAMETER[\"Central_Meridian\",-2.0],PARAMETER[\"Scale_Factor\",0.9996012717],PARAMETER["
    "\"Latitude_Of_Origin\",49.0],UNIT[\"Meter\",1.0]]";

// The same grid with whole numbers written without a decimal point: not a text that is known,
// so PROJ reads it through its database, and chooses its way to WGS 84 point by point.
const std::string kBritishGridIntegers = [] {
    std::string text = kBritishGridPrj;
    const std::string from = "400000.0", to = "400000";
    text.replace(text.find(from), from.size(), to);
    return text;
}();
const char* const kBritishGridIntegersPrj = kBritishGridIntegers.c_str();

// ETRS89 LAEA Europe with whole numbers written without a decimal point, read through PROJ's
// database: PROJ chooses between ETRS89 to WGS 84 (1) and a ballpark way, both the very same
// pipeline, so the cells answer.
const char* const kLaeaEuropeIntegersPrj =
    "PROJCS[\"ETRS_1989_LAEA\",GEOGCS[\"GCS_ETRS_1989\",DATUM[\"D_ETRS_1989\",SPHEROID[\"GRS_1980\",6378137,"
    "298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION["
    "\"Lambert_Azimuthal_Equal_Area\"],PARAMETER[\"False_Easting\",4321000],PARAMETER[\"False_Northing\",3210000],"
    "PARAMETER[\"Central_Meridian\",10],PARAMETER[\"Latitude_Of_Origin\",52],UNIT[\"Meter\",1]]";

// WGS 84 as GDAL writes OGC WKT, with the authority and latitude-first axes.
const char* const kOgcWgs84Prj =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\","
    "\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AXIS[\"Latitude\",NORTH],"
    "AXIS[\"Longitude\",EAST],AUTHORITY[\"EPSG\",\"4326\"]]";

TEST(Reproject, TransformNamesTheSystemAndTellsWgs84Apart) {
    TestDir dir;
    struct Case {
        const char* prj;
        PrjVerdict verdict;
        const char* name;
    };
    for (const Case& c :
         {Case{kUtm33nPrj, PrjVerdict::Transformed, "WGS 84 / UTM zone 33N"},
          Case{shapewriter::kWgs84Prj, PrjVerdict::Wgs84, "WGS 84"}, Case{"nonsense", PrjVerdict::NotUnderstood, ""}}) {
        ASSERT_TRUE(shapewriter::WriteText(dir.File("x.prj"), c.prj));
        CWgs84Transform transform;
        EXPECT_EQ(transform.Open(dir.File("x.prj")), c.verdict) << c.prj;
        EXPECT_EQ(transform.SystemName(), c.name) << c.prj;
        EXPECT_EQ(transform.Active(), c.verdict == PrjVerdict::Transformed) << c.prj;
    }
    CWgs84Transform none;
    EXPECT_EQ(none.Open(""), PrjVerdict::None);
    EXPECT_FALSE(none.Active());
}

// Points spread over a few hundred kilometres around (x0, y0), and one far outside any
// projection's reach last.
void SpreadPoints(double x0, double y0, std::vector<double>& x, std::vector<double>& y) {
    x.clear();
    y.clear();
    for (int i = 0; i < 2000; ++i) {
        x.push_back(x0 + (i % 40) * 7919.3 - 150000.0);
        y.push_back(y0 + (i / 40) * 6007.7 - 150000.0);
    }
    x.push_back(1e30);
    y.push_back(1e30);
}

TEST(Reproject, ACopyOnAnotherThreadGivesTheOriginalsNumbersAndOutlivesIt) {
    struct Case {
        const char* prj;
        double x0, y0;
    };
    for (const Case& c : {Case{kUtm33nPrj, 600000, 5340000}, Case{kBritishGridPrj, 450000, 300000}}) {
        TestDir dir;
        ASSERT_TRUE(shapewriter::WriteText(dir.File("x.prj"), c.prj));
        auto original = std::make_unique<CWgs84Transform>();
        ASSERT_EQ(original->Open(dir.File("x.prj")), PrjVerdict::Transformed) << c.prj;
        std::unique_ptr<CWgs84Transform> copy = original->Clone();
        ASSERT_NE(copy, nullptr) << c.prj;
        EXPECT_TRUE(copy->Active());
        EXPECT_EQ(copy->SystemName(), original->SystemName());

        std::vector<double> x, y;
        SpreadPoints(c.x0, c.y0, x, y);
        const std::size_t good = x.size() - 1;
        std::vector<double> wantX = x, wantY = y;
        ASSERT_TRUE(original->Transform(wantX.data(), wantY.data(), good)) << c.prj;
        EXPECT_FALSE(original->Transform(wantX.data() + good, wantY.data() + good, 1)) << c.prj;
        // The original is gone before the copy transforms a point, on a thread of its own.
        original.reset();
        std::vector<double> gotX = x, gotY = y;
        bool transformed = false, farOneFails = false;
        std::thread([&] {
            transformed = copy->Transform(gotX.data(), gotY.data(), good);
            farOneFails = !copy->Transform(gotX.data() + good, gotY.data() + good, 1);
        }).join();
        EXPECT_TRUE(transformed) << c.prj;
        EXPECT_TRUE(farOneFails) << c.prj;
        // Bit for bit, not nearly: the document's digits come from these numbers.
        EXPECT_EQ(std::memcmp(gotX.data(), wantX.data(), good * sizeof(double)), 0) << c.prj;
        EXPECT_EQ(std::memcmp(gotY.data(), wantY.data(), good * sizeof(double)), 0) << c.prj;
        EXPECT_NE(gotX[0], x[0]) << "the copy transformed nothing";
    }
}

// A transform opened while PROJ is still being loaded for it on another thread waits for the
// load and is the one opened without it; a .prj that needs no PROJ, or none at all, starts
// nothing and holds nothing up.
TEST(Reproject, ATransformOpenedWhileProjLoadsIsTheSame) {
    struct Case {
        const char* prj;  // null: no .prj
        PrjVerdict verdict;
    };
    for (const Case& c : {Case{kBritishGridPrj, PrjVerdict::Transformed}, Case{kUtm33nPrj, PrjVerdict::Transformed},
                          Case{shapewriter::kWgs84Prj, PrjVerdict::Wgs84},
                          Case{"not a system", PrjVerdict::NotUnderstood}, Case{nullptr, PrjVerdict::None}}) {
        TestDir dir;
        const std::string prj = c.prj ? dir.File("x.prj") : std::string();
        if (c.prj) {
            ASSERT_TRUE(shapewriter::WriteText(prj, c.prj));
        }
        CWgs84Transform alone;
        ASSERT_EQ(alone.Open(prj), c.verdict) << (c.prj ? c.prj : "no .prj");
        CWgs84Transform beside;
        {
            CProjPreload preload(prj);
            EXPECT_EQ(beside.Open(prj), c.verdict) << (c.prj ? c.prj : "no .prj");
        }
        EXPECT_EQ(beside.SystemName(), alone.SystemName());
        if (c.verdict != PrjVerdict::Transformed) continue;
        std::vector<double> x{450000, 600000}, y{300000, 5340000}, x2 = x, y2 = y;
        ASSERT_TRUE(alone.Transform(x.data(), y.data(), 1));
        ASSERT_TRUE(beside.Transform(x2.data(), y2.data(), 1));
        EXPECT_EQ(x2[0], x[0]);
        EXPECT_EQ(y2[0], y[0]);
    }
}

TEST(Reproject, OnlyAnActiveTransformHasACopy) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteText(dir.File("x.prj"), shapewriter::kWgs84Prj));
    CWgs84Transform wgs84;
    ASSERT_EQ(wgs84.Open(dir.File("x.prj")), PrjVerdict::Wgs84);
    EXPECT_EQ(wgs84.Clone(), nullptr);
    CWgs84Transform none;
    EXPECT_EQ(none.Clone(), nullptr);
}

TEST(Reproject, EveryWgs84TextKnownWithoutProjIsWgs84ToProjToo) {
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    PJ* wgs84 = proj_create(ctx, "EPSG:4326");
    ASSERT_NE(wgs84, nullptr);
    for (const std::string& text : KnownWgs84Texts()) {
        PJ* crs = proj_create(ctx, text.c_str());
        ASSERT_NE(crs, nullptr) << text;
        EXPECT_TRUE(proj_is_equivalent_to_with_ctx(ctx, crs, wgs84, PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))
            << text;
        EXPECT_STREQ(proj_get_name(crs), "WGS 84") << text;
        proj_destroy(crs);

        // Spread over lines and indented, as some tools write it, it is still recognised.
        TestDir dir;
        std::string spread = text;
        for (std::size_t at = spread.find(','); at != std::string::npos; at = spread.find(',', at + 3))
            spread.replace(at, 1, ",\r\n ");
        ASSERT_TRUE(shapewriter::WriteText(dir.File("x.prj"), spread));
        CWgs84Transform transform;
        EXPECT_EQ(transform.Open(dir.File("x.prj")), PrjVerdict::Wgs84) << spread;
        EXPECT_EQ(transform.SystemName(), "WGS 84");
    }
    proj_destroy(wgs84);
    proj_context_destroy(ctx);
}

// PROJ's own reading of a .prj text and its way from there to WGS84 longitude, latitude,
// through its database, as the transform takes it for any text it does not know.
struct ProjReading {
    std::string name, definition;
    PJ* transform = nullptr;  // owned by the reader's context
};

class ProjReader {
public:
    ProjReader() : m_ctx(proj_context_create()), m_wgs84(nullptr) {
        proj_log_level(m_ctx, PJ_LOG_NONE);
        proj_context_set_enable_network(m_ctx, 0);
        m_wgs84 = proj_create(m_ctx, "EPSG:4326");
    }
    ~ProjReader() {
        for (PJ* pj : m_made) proj_destroy(pj);
        proj_destroy(m_wgs84);
        proj_context_destroy(m_ctx);
    }
    ProjReader(const ProjReader&) = delete;
    ProjReader& operator=(const ProjReader&) = delete;

    bool Read(const std::string& text, ProjReading& into) {
        PJ* crs = Keep(proj_create(m_ctx, text.c_str()));
        if (!crs || !m_wgs84) return false;
        into.name = proj_get_name(crs);
        PJ* operation = Keep(proj_create_crs_to_crs_from_pj(m_ctx, crs, m_wgs84, nullptr, nullptr));
        into.transform = operation ? Keep(proj_normalize_for_visualization(m_ctx, operation)) : nullptr;
        if (!into.transform) return false;
        const char* definition = proj_as_proj_string(m_ctx, into.transform, PJ_PROJ_5, nullptr);
        into.definition = definition ? definition : "";
        return true;
    }

private:
    PJ* Keep(PJ* pj) {
        if (pj) m_made.push_back(pj);
        return pj;
    }
    PJ_CONTEXT* m_ctx;
    PJ* m_wgs84;
    std::vector<PJ*> m_made;
};

// The operations PROJ chooses among, point by point, for a system it reads as a set of them:
// as proj_create_crs_to_crs lists them (offline, without operations whose grids are missing;
// with every grid counted, all the grids any of them could use).
struct Candidates {
    std::vector<std::string> definitions;
    std::vector<double> accuracies;
    std::vector<GeoRect> areas;  // of use, in degrees
    std::vector<std::string> grids;
};

Candidates ListCandidates(PJ_CONTEXT* ctx, const std::string& text) {
    Candidates list;
    PJ* crs = proj_create(ctx, text.c_str());
    PJ* wgs84 = proj_create(ctx, "EPSG:4326");
    for (bool everyGrid : {false, true}) {
        PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(ctx, nullptr);
        proj_operation_factory_context_set_spatial_criterion(ctx, factory, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
        proj_operation_factory_context_set_grid_availability_use(
            ctx, factory,
            everyGrid ? PROJ_GRID_AVAILABILITY_IGNORED : PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID);
        PJ_OBJ_LIST* ops = proj_create_operations(ctx, crs, wgs84, factory);
        for (int i = 0; ops && i < proj_list_get_count(ops); ++i) {
            PJ* op = proj_list_get(ctx, ops, i);
            if (everyGrid) {
                for (int g = 0; g < proj_coordoperation_get_grid_used_count(ctx, op); ++g) {
                    const char* name = nullptr;
                    proj_coordoperation_get_grid_used(ctx, op, g, &name, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr);
                    list.grids.push_back(name);
                }
            } else {
                PJ* normal = proj_normalize_for_visualization(ctx, op);
                const char* definition = proj_as_proj_string(ctx, normal, PJ_PROJ_5, nullptr);
                list.definitions.push_back(definition ? definition : "");
                list.accuracies.push_back(proj_coordoperation_get_accuracy(ctx, op));
                GeoRect area;
                proj_get_area_of_use(ctx, op, &area.minX, &area.minY, &area.maxX, &area.maxY, nullptr);
                list.areas.push_back(area);
                proj_destroy(normal);
            }
            proj_destroy(op);
        }
        proj_list_destroy(ops);
        proj_operation_factory_context_destroy(factory);
    }
    proj_destroy(wgs84);
    proj_destroy(crs);
    return list;
}

// An area of use in degrees as PROJ puts it into a system's own coordinates to choose by:
// the bounds of 21 points along each side, projected on the system's own datum.
GeoRect InSystem(PJ_CONTEXT* ctx, const std::string& text, const GeoRect& degrees) {
    PJ* crs = proj_create(ctx, text.c_str());
    PJ* geodetic = proj_crs_get_geodetic_crs(ctx, crs);
    PJ* raw = proj_create_crs_to_crs_from_pj(ctx, geodetic, crs, nullptr, nullptr);
    PJ* projection = proj_normalize_for_visualization(ctx, raw);
    std::vector<double> x, y;
    for (int j = 0; j <= 20; ++j) {
        const double lon = degrees.minX + j * (degrees.maxX - degrees.minX) / 20;
        const double lat = degrees.minY + j * (degrees.maxY - degrees.minY) / 20;
        for (const GeoPoint& p : {GeoPoint{lon, degrees.minY}, GeoPoint{lon, degrees.maxY},
                                  GeoPoint{degrees.minX, lat}, GeoPoint{degrees.maxX, lat}}) {
            x.push_back(p.x);
            y.push_back(p.y);
        }
    }
    proj_trans_generic(projection, PJ_FWD, x.data(), sizeof(double), x.size(), y.data(), sizeof(double), y.size(),
                       nullptr, 0, 0, nullptr, 0, 0);
    proj_destroy(projection);
    proj_destroy(raw);
    proj_destroy(geodetic);
    proj_destroy(crs);
    return GeoRect{*std::min_element(x.begin(), x.end()), *std::min_element(y.begin(), y.end()),
                   *std::max_element(x.begin(), x.end()), *std::max_element(y.begin(), y.end())};
}

std::string SixDecimals(double v);

// A system known by its text is what PROJ reads in it: the same name, the same pipeline (or,
// where PROJ chooses point by point, the pipeline it chooses wherever the known system says it
// does), and, through the transform, the very numbers PROJ's own way gives, bit for bit, and
// its six-decimal texts through the cells.
TEST(Reproject, EveryProjectedTextKnownWithoutReadingItIsProjsOwnReading) {
    ProjReader reader;
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    proj_context_set_enable_network(ctx, 0);
    const std::vector<std::string> texts = KnownProjectedTexts();
    ASSERT_FALSE(texts.empty());
    std::size_t compared = 0;
    for (const std::string& text : texts) {
        KnownSystem known;
        ASSERT_TRUE(FindKnownSystem(text, known)) << text;
        ProjReading proj;
        ASSERT_TRUE(reader.Read(text, proj)) << text;
        EXPECT_EQ(known.name, proj.name) << text;
        const Candidates candidates = ListCandidates(ctx, text);
        ASSERT_FALSE(candidates.definitions.empty()) << text;
        for (const std::string& grid : candidates.grids) {
            EXPECT_NE(std::find(known.grids.begin(), known.grids.end(), grid), known.grids.end())
                << text << ": PROJ would choose another way with " << grid;
        }
        if (!proj.definition.empty()) {
            // One way, everywhere.
            EXPECT_EQ(known.definition, proj.definition) << text;
            EXPECT_FALSE(known.bounded) << text;
        } else if (!known.bounded) {
            // Several ways, all the same pipeline.
            for (const std::string& definition : candidates.definitions) EXPECT_EQ(definition, known.definition) << text;
        } else {
            // The first way where it applies, and none that would be taken over it there: every
            // other one less accurate, or of unknown accuracy.
            EXPECT_EQ(candidates.definitions[0], known.definition) << text;
            const GeoRect first = InSystem(ctx, text, candidates.areas[0]);
            const double spare = 1000 / known.metresPerUnit;
            EXPECT_GE(known.area.minX, first.minX + spare) << text;
            EXPECT_GE(known.area.minY, first.minY + spare) << text;
            EXPECT_LE(known.area.maxX, first.maxX - spare) << text;
            EXPECT_LE(known.area.maxY, first.maxY - spare) << text;
            ASSERT_GE(candidates.accuracies[0], 0.0) << text;
            for (std::size_t i = 1; i < candidates.accuracies.size(); ++i) {
                const double accuracy = candidates.accuracies[i];
                EXPECT_TRUE(accuracy < 0 || accuracy > candidates.accuracies[0]) << text << " way " << i;
            }
        }

        TestDir dir;
        ASSERT_TRUE(shapewriter::WriteText(dir.File("x.prj"), text));
        CWgs84Transform transform;
        ASSERT_EQ(transform.Open(dir.File("x.prj")), PrjVerdict::Transformed) << text;
        EXPECT_EQ(transform.SystemName(), proj.name) << text;
        // Around the middle of where the system is used, a few hundred kilometres across, and
        // a far point, which transforms or fails as it does through PROJ's own way; for a
        // system with an area, over all of it and 50 km beyond, every 10 km (or in some 200
        // steps across a wide one).
        const GeoRect use = candidates.areas[0];
        PJ_COORD middle = proj_trans(proj.transform, PJ_INV,
                                     proj_coord((use.minX + use.maxX) / 2, (use.minY + use.maxY) / 2, 0, 0));
        std::vector<double> x, y;
        SpreadPoints(middle.xy.x, middle.xy.y, x, y);
        if (known.bounded) {
            const GeoRect& a = known.area;
            const double beyond = 50000 / known.metresPerUnit;
            const double step = std::max({10000 / known.metresPerUnit, (a.maxX - a.minX) / 200, (a.maxY - a.minY) / 200});
            std::vector<double> gridX, gridY;
            for (double px = a.minX - beyond; px <= a.maxX + beyond; px += step) {
                for (double py = a.minY - beyond; py <= a.maxY + beyond; py += step) {
                    gridX.push_back(px);
                    gridY.push_back(py);
                }
            }
            x.insert(x.begin(), gridX.begin(), gridX.end());
            y.insert(y.begin(), gridY.begin(), gridY.end());
        }
        std::vector<double> wantX = x, wantY = y;
        proj_trans_generic(proj.transform, PJ_FWD, wantX.data(), sizeof(double), wantX.size(), wantY.data(),
                           sizeof(double), wantY.size(), nullptr, 0, 0, nullptr, 0, 0);
        const std::size_t good = x.size() - 1;
        std::vector<double> gotX = x, gotY = y;
        transform.Transform(gotX.data(), gotY.data(), good);
        EXPECT_EQ(transform.Transform(&gotX[good], &gotY[good], 1),
                  std::isfinite(wantX[good]) && std::isfinite(wantY[good]))
            << text;
        EXPECT_EQ(std::memcmp(gotX.data(), wantX.data(), x.size() * sizeof(double)), 0) << text;
        EXPECT_EQ(std::memcmp(gotY.data(), wantY.data(), y.size() * sizeof(double)), 0) << text;
        // Through the cells: PROJ's texts, wherever PROJ gives a number.
        std::vector<double> textX(good), textY(good);
        bool approximate = false;
        transform.TransformForText(x.data(), y.data(), textX.data(), textY.data(), good, approximate);
        for (std::size_t i = 0; i < good; ++i) {
            if (!std::isfinite(wantX[i]) || !std::isfinite(wantY[i])) continue;
            ASSERT_EQ(SixDecimals(textX[i]), SixDecimals(wantX[i])) << text << " point " << i;
            ASSERT_EQ(SixDecimals(textY[i]), SixDecimals(wantY[i])) << text << " point " << i;
            compared += 2;
        }
    }
    proj_context_destroy(ctx);
    RecordProperty("coordinate texts compared", static_cast<int>(compared));
}

// Texts a hair away from a known one are read by PROJ, whatever it makes of them.
// The web maps' Mercator as ESRI writes it.
const char* const kEsriWebMercatorPrj =
    "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
    "0.0174532925199433]],PROJECTION[\"Mercator_Auxiliary_Sphere\"],PARAMETER[\"False_Easting\",0.0],"
    "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",0.0],PARAMETER["
    "\"Standard_Parallel_1\",0.0],PARAMETER[\"Auxiliary_Sphere_Type\",0.0],UNIT[\"Meter\",1.0]]";

TEST(Reproject, TextsNearAKnownOneAreNotTakenForIt) {
    const std::string utm = kUtm33nPrj;
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string mercator = kEsriWebMercatorPrj;
    auto replacedInUtm = [&](const std::string& from, const std::string& to) { return replaced(utm, from, to); };
    const std::string texts[] = {
        // The Mercator on the ellipsoid, not on the sphere; and another central meridian.
        replaced(mercator, "Auxiliary_Sphere_Type\",0.0", "Auxiliary_Sphere_Type\",3.0"),
        replaced(mercator, "Central_Meridian\",0.0", "Central_Meridian\",10.0"),
        replacedInUtm("Central_Meridian\",15.0", "Central_Meridian\",21.0"),  // zone 34's meridian
        replacedInUtm("Zone_33N", "Zone_34N"),
        replacedInUtm("Zone_33N", "Zone_33"),
        replacedInUtm("Zone_33N", "Zone_0N"),
        replacedInUtm("Zone_33N", "Zone_033N"),
        replacedInUtm("Zone_33N", "zone_33N"),
        replacedInUtm("False_Northing\",0.0", "False_Northing\",10000000.0"),  // the south's, under the north's name
        replacedInUtm("0.9996", "0.9999"),
        replacedInUtm("D_WGS_1984", "D_North_American_1983"),
        replacedInUtm("6378137.0", "6378137"),  // one number of the other spelling among the first's
        replacedInUtm("UNIT[\"Meter\",1.0]", "UNIT[\"Foot_US\",0.3048006096012192]"),
        utm.substr(0, utm.size() - 1),
        utm + "]",
    };
    for (const std::string& text : texts) {
        KnownSystem known;
        EXPECT_FALSE(FindKnownSystem(text, known)) << text;
    }
    // Spread over lines and indented, as some tools write it, a known text is still known.
    std::string spread = utm;
    for (std::size_t at = spread.find(','); at != std::string::npos; at = spread.find(',', at + 3))
        spread.replace(at, 1, ",\r\n ");
    KnownSystem known;
    ASSERT_TRUE(FindKnownSystem(spread, known));
    EXPECT_EQ(known.name, "WGS 84 / UTM zone 33N");
    ASSERT_TRUE(FindKnownSystem(mercator, known));
    EXPECT_EQ(known.name, "WGS 84 / Pseudo-Mercator");
}

TEST(Reproject, ProjIsLoadedOnceWithEveryFunction) {
    const ProjLibrary* proj = LoadedProjLibrary();
    EXPECT_NE(proj, nullptr);
    EXPECT_EQ(LoadedProjLibrary(), proj);
}

TEST(Reproject, ALibraryThatIsNotThereOrIsNotProjDoesNotLoad) {
    // A name nothing answers to, and a library that is there but holds none of PROJ's functions.
    for (const char* name : {"libvantrel-no-such-proj.so.0", "libc.so.6"}) {
        ProjLibrary proj;
        EXPECT_FALSE(LoadProjLibrary(name, proj)) << name;
    }
}

// How often Open asked for PROJ, through the loaders below.
int g_projLoads = 0;
const ProjLibrary* MissingProj() {
    ++g_projLoads;
    return nullptr;
}
const ProjLibrary* InstalledProj() {
    ++g_projLoads;
    return LoadedProjLibrary();
}

TEST(Reproject, ProjIsAskedForOnlyWhenThePrjNeedsIt) {
    struct Case {
        const char* what;
        std::string prj;  // empty: no .prj
        ProjLoader loader;
        PrjVerdict verdict;
        int loads;
    };
    const Case cases[] = {
        {"no .prj", "", MissingProj, PrjVerdict::None, 0},
        {"a .prj too long to be one", std::string(70 * 1024, 'x'), MissingProj, PrjVerdict::NotUnderstood, 0},
        {"ESRI's WGS84", shapewriter::kWgs84Prj, MissingProj, PrjVerdict::Wgs84, 0},
        {"GDAL's WGS84", KnownWgs84Texts().back(), MissingProj, PrjVerdict::Wgs84, 0},
        // Without PROJ nothing transforms, and nothing tells a bad text from a good one.
        {"UTM without PROJ", kUtm33nPrj, MissingProj, PrjVerdict::NoTransformation, 1},
        {"WKT PROJ cannot read, without PROJ", "GEOGCS[nonsense]", MissingProj, PrjVerdict::NoTransformation, 1},
        // Only WKT goes to PROJ: anything else is refused before PROJ is asked.
        {"WGS84 by code without PROJ", "EPSG:4326", MissingProj, PrjVerdict::NotUnderstood, 0},
        {"garbage without PROJ", "nonsense", MissingProj, PrjVerdict::NotUnderstood, 0},
        {"UTM", kUtm33nPrj, InstalledProj, PrjVerdict::Transformed, 1},
        {"WGS84 by code", "EPSG:4326", InstalledProj, PrjVerdict::NotUnderstood, 0},
        {"a PROJ string", "+proj=longlat +datum=WGS84", InstalledProj, PrjVerdict::NotUnderstood, 0},
        {"nothing but blanks", " \r\n\t", InstalledProj, PrjVerdict::None, 0},
    };
    for (const Case& c : cases) {
        TestDir dir;
        std::string path;
        if (!c.prj.empty()) {
            path = dir.File("x.prj");
            ASSERT_TRUE(shapewriter::WriteText(path, c.prj));
        }
        g_projLoads = 0;
        CWgs84Transform transform;
        EXPECT_EQ(transform.Open(path, c.loader), c.verdict) << c.what;
        EXPECT_EQ(g_projLoads, c.loads) << c.what;
        EXPECT_EQ(transform.Active(), c.verdict == PrjVerdict::Transformed) << c.what;
        if (c.loader == MissingProj) {
            EXPECT_EQ(transform.SystemName(), c.verdict == PrjVerdict::Wgs84 ? "WGS 84" : "") << c.what;
            double x = 500000, y = 0;
            EXPECT_FALSE(transform.Transform(&x, &y, 1)) << c.what;
        }
    }
}

// WGS 84 / Pseudo-Mercator as GDAL writes it: WKT 1 with a PROJ4 extension that names
// PROJ's built-in null grid, not a file.
const char* const kGdalPseudoMercatorPrj =
    "PROJCS[\"WGS 84 / Pseudo-Mercator\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,"
    "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
    "AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Mercator_1SP\"],PARAMETER[\"central_meridian\",0],"
    "PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"X\",EAST],AXIS[\"Y\",NORTH],EXTENSION[\"PROJ4\","
    "\"+proj=merc +a=6378137 +b=6378137 +lat_ts=0.0 +lon_0=0.0 +x_0=0.0 +y_0=0 +k=1.0 +units=m "
    "+nadgrids=@null +wktext +no_defs\"],AUTHORITY[\"EPSG\",\"3857\"]]";

TEST(Reproject, OnlyWktThatNamesNoFileIsGivenToProj) {
    struct Case {
        const char* what;
        std::string text;
        bool wkt;
    };
    const Case cases[] = {
        {"ESRI's WKT 1", kUtm33nPrj, true},
        {"OGC's WKT 1", kOgcWgs84Prj, true},
        {"WKT 2",
         "GEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,"
         "298.257223563]],CS[ellipsoidal,2],AXIS[\"longitude\",east],AXIS[\"latitude\",north],"
         "ANGLEUNIT[\"degree\",0.0174532925199433]]",
         true},
        {"round brackets and blanks before them", "GEOGCS (\"x\", DATUM (\"y\", SPHEROID(\"z\", 1.5E+3, -2)))", true},
        {"a quote inside a name", "GEOGCS[\"the \"\"old\"\" grid / zone 1\"]", true},
        {"a PROJ4 extension naming PROJ's null grid", kGdalPseudoMercatorPrj, true},
        {"a PROJ string", "+proj=utm +zone=33 +datum=WGS84", false},
        {"an init file", "+init=/etc/passwd:x", false},
        {"a code", "EPSG:32633", false},
        {"a URN", "urn:ogc:def:crs:EPSG::32633", false},
        {"JSON", "{\"type\": \"GeographicCRS\"}", false},
        {"a keyword alone", "GEOGCS", false},
        {"text after the first node", "GEOGCS[\"x\"] +init=x", false},
        {"two nodes", "GEOGCS[\"x\"]GEOGCS[\"y\"]", false},
        {"unbalanced", "GEOGCS[\"x\"", false},
        {"a closing bracket too many", "GEOGCS[\"x\"]]", false},
        {"a quote left open", "GEOGCS[\"x]", false},
        {"a PROJ string inside", "GEOGCS[+proj=longlat]", false},
        {"a PROJ4 extension naming a file",
         "GEOGCS[\"x\",EXTENSION[\"PROJ4\",\"+proj=longlat +datum=WGS84 +nadgrids=/tmp/grid.gsb\"]]", false},
        {"a PROJ4 grid extension naming a file",
         "VERT_CS[\"x\",VERT_DATUM[\"y\",2005,EXTENSION[\"PROJ4_GRIDS\",\"../geoid.gtx\"]]]", false},
        {"a parameter file naming a file",
         "BOUNDCRS[SOURCECRS[GEOGCRS[\"a\"]],TARGETCRS[GEOGCRS[\"b\"]],ABRIDGEDTRANSFORMATION[\"c\","
         "METHOD[\"NTv2\"],PARAMETERFILE[\"Latitude and longitude difference file\",\"/tmp/x.gsb\"]]]",
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlainWkt(c.text), c.wkt) << c.what;
}

// Nothing that names a FIFO, and no FIFO as the .prj, makes the transform wait: none of them
// is WKT that PROJ may follow.
TEST(Reproject, FifosNamedOrOpenedAreNotUnderstoodAtOnce) {
    TestDir dir;
    const std::string fifo = dir.File("grid.gsb");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo.prj").c_str(), 0644), 0);
    const std::string texts[] = {
        "+proj=longlat +datum=WGS84 +nadgrids=" + fifo,
        "+init=" + fifo + ":1",
        "GEOGCS[\"x\",DATUM[\"y\",SPHEROID[\"WGS 84\",6378137,298.257223563]],EXTENSION[\"PROJ4\","
        "\"+proj=longlat +datum=WGS84 +nadgrids=" +
            fifo + "\"]]",
    };
    for (const std::string& text : texts) {
        ASSERT_TRUE(shapewriter::WriteText(dir.File("x.prj"), text));
        CWgs84Transform transform;
        EXPECT_EQ(transform.Open(dir.File("x.prj")), PrjVerdict::NotUnderstood) << text;
    }
    CWgs84Transform transform;
    EXPECT_EQ(transform.Open(dir.File("fifo.prj")), PrjVerdict::NotUnderstood);
    std::string text;
    EXPECT_EQ(ReadPrjFile(dir.File("fifo.prj"), text), PrjText::Unreadable);
}

TEST(Reproject, PseudoMercatorWithItsNullGridTransforms) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteText(dir.File("x.prj"), kGdalPseudoMercatorPrj));
    CWgs84Transform transform;
    ASSERT_EQ(transform.Open(dir.File("x.prj")), PrjVerdict::Transformed);
    // 10 E, 10 N on the sphere of radius 6378137.
    double x = 1113194.9079327357, y = 1118889.9748579594;
    ASSERT_TRUE(transform.Transform(&x, &y, 1));
    EXPECT_NEAR(x, 10.0, 1e-9);
    EXPECT_NEAR(y, 10.0, 1e-9) << "the sphere of the extension, not the ellipsoid of the datum";
}

}  // namespace

namespace {

std::string SixDecimals(double v) {
    char out[kFixed6MaxChars];
    return std::string(out, FormatFixed6(out, v));
}

// A smooth transformation is answered from cells of its own answers, and so is a set of ways
// that are all one pipeline; a transformation chosen point by point among others is not; either way every six-decimal text is PROJ's, and a copy answers the
// same numbers bit for bit.
TEST(Reproject, AnswersForTextWriteProjsOwnTexts) {
    struct Case {
        const char* prj;
        double x0, y0;
        bool approximate;
    };
    for (const Case& c : {Case{kUtm33nPrj, 600000, 5340000, true}, Case{kBritishGridPrj, 450000, 300000, true},
                          Case{kBritishGridIntegersPrj, 450000, 300000, false},
                          Case{kLaeaEuropeIntegersPrj, 4637181, 3005935, true},
                          Case{kGdalPseudoMercatorPrj, 1113194, 1118889, true}}) {
        TestDir dir;
        ASSERT_TRUE(shapewriter::WriteText(dir.File("x.prj"), c.prj));
        CWgs84Transform transform;
        ASSERT_EQ(transform.Open(dir.File("x.prj")), PrjVerdict::Transformed) << c.prj;
        std::vector<double> x, y;
        SpreadPoints(c.x0, c.y0, x, y);
        // Buildings of a few metres around each point, too: the cells' common case.
        const std::size_t spread = x.size() - 1;
        for (std::size_t i = 0; i < spread; ++i) {
            for (int k = 1; k <= 4; ++k) {
                x.insert(x.end() - 1, x[i] + k * 3.7);
                y.insert(y.end() - 1, y[i] - k * 2.9);
            }
        }
        const std::size_t good = x.size() - 1;
        std::vector<double> wantX = x, wantY = y;
        ASSERT_TRUE(transform.Transform(wantX.data(), wantY.data(), good));
        // Into other arrays; the copy below answers in place.
        const std::vector<double> sourceX = x, sourceY = y;
        std::vector<double> gotX(x.size(), NAN), gotY(y.size(), NAN);
        bool approximate = !c.approximate;
        ASSERT_TRUE(transform.TransformForText(x.data(), y.data(), gotX.data(), gotY.data(), good, approximate))
            << c.prj;
        EXPECT_TRUE(x == sourceX && y == sourceY) << c.prj << ": the input changed";
        EXPECT_EQ(approximate, c.approximate) << c.prj;
        for (std::size_t i = 0; i < good; ++i) {
            ASSERT_EQ(SixDecimals(gotX[i]), SixDecimals(wantX[i])) << c.prj << " point " << i;
            ASSERT_EQ(SixDecimals(gotY[i]), SixDecimals(wantY[i])) << c.prj << " point " << i;
            ASSERT_LE(std::fabs(gotX[i] - wantX[i]), CWgs84Transform::kTextTolerance);
            ASSERT_LE(std::fabs(gotY[i] - wantY[i]), CWgs84Transform::kTextTolerance);
        }
        // The far point fails as it fails PROJ (the Mercator takes it to a pole).
        double farX = x[good], farY = y[good];
        EXPECT_EQ(transform.TransformForText(&x[good], &y[good], &x[good], &y[good], 1, approximate),
                  transform.Transform(&farX, &farY, 1))
            << c.prj;

        std::unique_ptr<CWgs84Transform> copy = transform.Clone();
        ASSERT_NE(copy, nullptr);
        std::vector<double> copyX = x, copyY = y;
        ASSERT_TRUE(copy->TransformForText(copyX.data(), copyY.data(), copyX.data(), copyY.data(), good, approximate));
        EXPECT_EQ(std::memcmp(copyX.data(), gotX.data(), good * sizeof(double)), 0) << c.prj;
        EXPECT_EQ(std::memcmp(copyY.data(), gotY.data(), good * sizeof(double)), 0) << c.prj;
    }
}

}  // namespace

namespace {

// An NTv2 grid of no shift at all over Great Britain, 1 degree a node, as PROJ reads one.
std::string FlatGridOverBritain() {
    std::string grid;
    auto record = [&grid](const char* key, const void* value) {
        grid.append(key, 8);
        grid.append(static_cast<const char*>(value), 8);
    };
    auto whole = [&record](const char* key, std::int32_t v) {
        char bytes[8] = {};
        std::memcpy(bytes, &v, 4);
        record(key, bytes);
    };
    auto number = [&record](const char* key, double v) { record(key, &v); };
    auto text = [&record](const char* key, const char* v) { record(key, v); };
    whole("NUM_OREC", 11);
    whole("NUM_SREC", 11);
    whole("NUM_FILE", 1);
    text("GS_TYPE ", "SECONDS ");
    text("VERSION ", "NTv2.0  ");
    text("SYSTEM_F", "OSGB36  ");
    text("SYSTEM_T", "ETRS89  ");
    for (const char* key : {"MAJOR_F ", "MINOR_F ", "MAJOR_T ", "MINOR_T "}) number(key, 6378137.0);
    text("SUB_NAME", "FLAT    ");
    text("PARENT  ", "NONE    ");
    text("CREATED ", "        ");
    text("UPDATED ", "        ");
    // Latitudes 49 to 61 N, longitudes 2 E to 9 W (positive west), in seconds.
    number("S_LAT   ", 49 * 3600.0);
    number("N_LAT   ", 61 * 3600.0);
    number("E_LONG  ", -2 * 3600.0);
    number("W_LONG  ", 9 * 3600.0);
    number("LAT_INC ", 3600.0);
    number("LONG_INC", 3600.0);
    whole("GS_COUNT", 13 * 12);
    grid.append(13 * 12 * 4 * sizeof(float), '\0');
    text("END     ", "        ");
    return grid;
}

// An environment variable set for one scope, then as it was.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        const char* before = std::getenv(name);
        m_had = before != nullptr;
        if (m_had) m_before = before;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_had) {
            setenv(m_name, m_before.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_before;
};

// With a grid installed that PROJ would take in Great Britain (OSTN15's, under its old name, in
// the folder PROJ looks in first), the known British grid gives way to PROJ's own reading
// through its database: the numbers are PROJ's with that grid, not the known pipeline's.
TEST(Reproject, AKnownSystemGivesWayToProjWhereAGridOfItsIsInstalled) {
    TestDir dir;
    ASSERT_TRUE(shapewriter::WriteText(dir.File("x.prj"), kBritishGridPrj));
    std::vector<double> x, y;
    SpreadPoints(450000, 300000, x, y);
    const std::size_t good = x.size() - 1;
    std::vector<double> knownX = x, knownY = y;
    {
        CWgs84Transform known;
        ASSERT_EQ(known.Open(dir.File("x.prj")), PrjVerdict::Transformed);
        ASSERT_TRUE(known.Transform(knownX.data(), knownY.data(), good));
    }

    TestDir data;
    ASSERT_EQ(mkdir(data.File("proj").c_str(), 0755), 0);
    ASSERT_TRUE(shapewriter::WriteText(data.File("proj/OSTN15_NTv2_OSGBtoETRS.gsb"), FlatGridOverBritain()));
    const ScopedEnvironment home("XDG_DATA_HOME", data.Path());
    ProjReader reader;
    ProjReading proj;
    ASSERT_TRUE(reader.Read(kBritishGridPrj, proj));
    std::vector<double> wantX = x, wantY = y;
    proj_trans_generic(proj.transform, PJ_FWD, wantX.data(), sizeof(double), good, wantY.data(), sizeof(double), good,
                       nullptr, 0, 0, nullptr, 0, 0);
    CWgs84Transform transform;
    ASSERT_EQ(transform.Open(dir.File("x.prj")), PrjVerdict::Transformed);
    EXPECT_EQ(transform.SystemName(), "OSGB36 / British National Grid");
    std::vector<double> gotX = x, gotY = y;
    bool approximate = true;
    ASSERT_TRUE(transform.TransformForText(x.data(), y.data(), gotX.data(), gotY.data(), good, approximate));
    EXPECT_FALSE(approximate) << "PROJ chooses point by point";
    EXPECT_EQ(std::memcmp(gotX.data(), wantX.data(), good * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(gotY.data(), wantY.data(), good * sizeof(double)), 0);
    EXPECT_GT(std::fabs(gotX[0] - knownX[0]), 1e-5) << "the grid was not taken";
}

}  // namespace
