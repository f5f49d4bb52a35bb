// A tile's .glb read back: a sound container (header, chunks, padding, 8-byte buffer views),
// accessors whose bounds are their data's, feature ids within the feature count, and every
// property column typed as its field, nulls as the column's no-data value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/tiles3d/glbwriter.h"
#include "tests/support/glbreader.h"

namespace {

TileMesh TwoTriangles() {
    TileMesh mesh;
    const float p[4][3] = {{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 2, -0.25f}, {0, 2, 0}};
    for (int i = 0; i < 4; ++i) {
        mesh.vertices.push_back(MeshVertex{{p[i][0], p[i][1], p[i][2]}, {0, 127, 0, 0}, i < 3 ? 0.0f : 1.0f});
        mesh.colours.push_back(VertexColour{255, 0, 0, 255});
    }
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

PropertyTable Attributes() {
    PropertyTable table;
    PropertyColumn name{"NAME", "NAME", PropertyType::String, {}, {}};
    name.Add("Hall", true);
    name.Add("", false);
    PropertyColumn floors{"FLOORS", "FLOORS", PropertyType::Integer, {}, {}};
    floors.Add("12", true);
    floors.Add("", false);
    PropertyColumn height{"HEIGHT", "HEIGHT", PropertyType::Double, {}, {}};
    height.Add("  36.50", true);
    height.Add("", false);
    PropertyColumn listed{"LISTED", "LISTED", PropertyType::Boolean, {}, {}};
    listed.Add("true", true);
    listed.Add("", false);
    table.columns = {name, floors, height, listed};
    table.count = 2;
    return table;
}

Glb Build(const TileMesh& mesh, const PropertyTable& table, const TileLook& look) {
    GlbBytes bytes;
    BuildGlb(mesh, 2, table, look, bytes);
    return ParseGlb(bytes.Joined());
}

TEST(GlbTest, TheContainerIsSoundAndItsViewsStartOnEightBytes) {
    const Glb glb = Build(TwoTriangles(), Attributes(), TileLook());
    ASSERT_EQ(glb.error, "");
    EXPECT_EQ(glb.json["asset"]["version"], "2.0");
    for (const auto& view : glb.json["bufferViews"]) {
        EXPECT_EQ(view.value("byteOffset", 0) % 8, 0);
        EXPECT_LE(view.value("byteOffset", 0) + view["byteLength"].get<int>(), static_cast<int>(glb.bin.size()));
        if (view.contains("byteStride")) {
            EXPECT_EQ(view["byteStride"].get<int>() % 4, 0);
        }
    }
    EXPECT_EQ(glb.json["buffers"][0]["byteLength"].get<std::size_t>(), glb.bin.size());
}

TEST(GlbTest, PositionsNormalsAndFeatureIdsReadBack) {
    const TileMesh mesh = TwoTriangles();
    const Glb glb = Build(mesh, Attributes(), TileLook());
    ASSERT_EQ(glb.error, "");
    const auto& primitive = glb.json["meshes"][0]["primitives"][0];
    const std::vector<double> positions = AccessorValues(glb, primitive["attributes"]["POSITION"]);
    ASSERT_EQ(positions.size(), 12u);
    EXPECT_EQ(positions[7], 2.0);
    EXPECT_EQ(positions[8], -0.25);
    const auto& accessor = glb.json["accessors"][primitive["attributes"]["POSITION"].get<std::size_t>()];
    EXPECT_EQ(accessor["min"], nlohmann::json::parse("[0,0,-0.25]"));
    EXPECT_EQ(accessor["max"], nlohmann::json::parse("[1.5,2,0]"));
    EXPECT_EQ(AccessorValues(glb, primitive["attributes"]["NORMAL"])[1], 1.0);
    EXPECT_EQ(AccessorValues(glb, primitive["indices"]), (std::vector<double>{0, 1, 2, 0, 2, 3}));
    EXPECT_FALSE(primitive["attributes"].contains("COLOR_0"));

    const auto& ids = primitive["extensions"]["EXT_mesh_features"]["featureIds"][0];
    EXPECT_EQ(ids["featureCount"], 2);
    EXPECT_EQ(ids["propertyTable"], 0);
    EXPECT_EQ(AccessorValues(glb, primitive["attributes"]["_FEATURE_ID_" + std::to_string(ids["attribute"].get<int>())]),
              (std::vector<double>{0, 0, 0, 1}));
}

TEST(GlbTest, PropertiesAreTypedAndNullsAreNoData) {
    const Glb glb = Build(TwoTriangles(), Attributes(), TileLook());
    ASSERT_EQ(glb.error, "");
    const auto& metadata = glb.json["extensions"]["EXT_structural_metadata"];
    const auto& properties = metadata["schema"]["classes"]["feature"]["properties"];
    EXPECT_EQ(properties["NAME"]["type"], "STRING");
    EXPECT_EQ(properties["FLOORS"]["componentType"], "INT32");
    EXPECT_EQ(properties["HEIGHT"]["componentType"], "FLOAT64");
    EXPECT_EQ(properties["LISTED"]["type"], "ENUM");
    EXPECT_EQ(metadata["propertyTables"][0]["count"], 2);

    EXPECT_EQ(StringColumn(glb, "NAME"), (std::vector<std::string>{"Hall", ""}));
    EXPECT_EQ(properties["NAME"]["noData"], "");
    const std::vector<double> floors = NumberColumn(glb, "FLOORS", "INT32");
    EXPECT_EQ(floors[0], 12);
    EXPECT_EQ(floors[1], properties["FLOORS"]["noData"].get<double>());
    const std::vector<double> height = NumberColumn(glb, "HEIGHT", "FLOAT64");
    EXPECT_EQ(height[0], 36.5);
    EXPECT_EQ(height[1], properties["HEIGHT"]["noData"].get<double>());
    // The enum's values: true is 1, and no data is the value named by noData.
    const auto& logical = metadata["schema"]["enums"][properties["LISTED"]["enumType"].get<std::string>()];
    int unknown = -1;
    for (const auto& value : logical["values"])
        if (value["name"] == properties["LISTED"]["noData"]) unknown = value["value"];
    EXPECT_EQ(NumberColumn(glb, "LISTED", "UINT8"), (std::vector<double>{1, static_cast<double>(unknown)}));
}

TEST(GlbTest, VertexColoursAndTranslucencyReachTheMaterial) {
    TileLook look;
    look.vertexColours = true;
    look.translucent = true;
    const Glb glb = Build(TwoTriangles(), PropertyTable(), look);
    ASSERT_EQ(glb.error, "");
    const auto& primitive = glb.json["meshes"][0]["primitives"][0];
    const std::vector<double> colours = AccessorValues(glb, primitive["attributes"]["COLOR_0"]);
    EXPECT_EQ(colours.size(), 16u);
    EXPECT_EQ(colours[0], 1.0);
    EXPECT_EQ(colours[1], 0.0);
    EXPECT_EQ(glb.json["materials"][0]["alphaMode"], "BLEND");
    EXPECT_FALSE(glb.json.contains("extensions"));  // no attributes, no property table
    EXPECT_FALSE(primitive["extensions"]["EXT_mesh_features"]["featureIds"][0].contains("propertyTable"));
}

TEST(GlbTest, AManyVertexTileHasFullIndices) {
    TileMesh mesh;
    for (int i = 0; i < 70000; ++i) mesh.vertices.push_back(MeshVertex{{float(i), 0, 0}, {0, 127, 0, 0}, 0});
    mesh.indices = {0, 1, 69999};
    GlbBytes bytes;
    BuildGlb(mesh, 1, PropertyTable(), TileLook(), bytes);
    const Glb glb = ParseGlb(bytes.Joined());
    ASSERT_EQ(glb.error, "");
    EXPECT_EQ(AccessorValues(glb, glb.json["meshes"][0]["primitives"][0]["indices"]), (std::vector<double>{0, 1, 69999}));
}

struct IdCase {
    const char* name;
    const char* id;
};

TEST(PropertyIdTest, FieldNamesBecomeUniqueIdentifiers) {
    const IdCase cases[] = {{"HEIGHT", "HEIGHT"}, {"2ND_ADDR", "_2ND_ADDR"}, {"ROOF TYPE", "ROOF_TYPE"},
                            {"\xEB\x86\x92\xEC\x9D\xB4", "______"}, {"ROOF_TYPE", "ROOF_TYPE_2"}, {"", "_"}};
    std::vector<std::string> taken;
    for (const IdCase& c : cases) EXPECT_EQ(PropertyIdFor(c.name, taken), c.id) << c.name;
}

}  // namespace
