/*
 * Writes a tile's mesh, with its property table if there is one, as a binary glTF in three pieces:
 * a head holding the file header, the JSON and the binary chunk's header, then the vertices, then
 * a tail with the rest of the binary chunk. The vertices are not copied, so the mesh must stay
 * alive and unchanged until the pieces are written out, in that order. BuildGlb first adds the
 * buffer views and accessors, whose indexes the JSON refers to, and then assembles the JSON. The
 * head comes last, as it needs the final sizes.
 */
#include "app/tiles3d/glbwriter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "app/tiles3d/jsontext.h"

namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kChunkJson = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kChunkBin = 0x004E4942;   // "BIN\0"
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;
constexpr int kByte = 5120, kUnsignedByte = 5121, kUnsignedShort = 5123, kUnsignedInt = 5125, kFloat = 5126;

void AppendU32(std::string& out, std::uint32_t value) {
    char bytes[4];
    // The bytes go out in the machine's own order; GLB is little-endian, so this relies on a
    // little-endian machine.
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

// The binary chunk and the JSON of its buffer views, put together view by view: a first view
// whose bytes the caller writes itself, then views in bin.
class CBinaryChunk {
public:
    // before: the first view's size, at offset 0.
    CBinaryChunk(std::string& bin, std::size_t before, int target, std::size_t stride) : m_bin(bin), m_before(before) {
        // The first view is described in the JSON but its bytes never enter bin; Size adds them
        // back, so later offsets count from the start of the whole chunk.
        m_bin.clear();
        AddViewJson(0, before, target, stride);
    }
    // Makes room for a view of size bytes, starting on 8 bytes, for the caller to fill at
    // out; its index. target 0: none.
    int AddView(std::size_t size, int target, char*& out, std::size_t stride = 0) {
        // With 20 bytes so far 4 zeros are added, with 24 none. The padding belongs to no view.
        m_bin.append((8 - Size() % 8) % 8, '\0');
        // Before the resize, while Size is still the offset at which the view starts.
        AddViewJson(Size(), size, target, stride);
        m_bin.resize(m_bin.size() + size);
        // Points into m_bin, so it holds only until the next view or the final padding, which may
        // move the string's memory.
        out = m_bin.data() + m_bin.size() - size;
        // AddViewJson has already counted this view, hence the 1 taken off.
        return m_count - 1;
    }
    int AddView(const void* data, std::size_t size, int target) {
        char* out = nullptr;
        const int view = AddView(size, target, out);
        // An empty vector may give a null pointer, which memcpy must not be handed even for 0
        // bytes.
        if (size > 0) std::memcpy(out, data, size);
        return view;
    }
    int AddView(const std::string& bytes, int target) { return AddView(bytes.data(), bytes.size(), target); }
    // A view of 16-bit indices, narrowed from 32 bits as they are put in.
    int AddShortView(const MeshIndices& indices, int target) {
        char* out = nullptr;
        const int view = AddView(indices.size() * 2, target, out);
        for (const std::uint32_t index : indices) {
            // The cast would silently drop the upper bits, so the caller has to make sure that the
            // indices fit; BuildGlb does so by the vertex count.
            const std::uint16_t narrow = static_cast<std::uint16_t>(index);
            std::memcpy(out, &narrow, 2);
            out += 2;
        }
        return view;
    }
    // Pads the chunk to 4 bytes; its whole size.
    std::size_t Finish() {
        m_bin.append((4 - Size() % 4) % 4, '\0');
        return Size();
    }
    // The bracket is closed on a copy, which leaves m_views open for further views.
    std::string ViewsJson() const { return m_views + ']'; }

private:
    std::size_t Size() const { return m_before + m_bin.size(); }
    void AddViewJson(std::size_t offset, std::size_t size, int target, std::size_t stride) {
        // Longer than the opening bracket means that a view is already there.
        if (m_views.size() > 1) m_views += ',';
        m_views += "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(size);
        if (stride != 0) m_views += ",\"byteStride\":" + std::to_string(stride);
        if (target != 0) m_views += ",\"target\":" + std::to_string(target);
        m_views += '}';
        ++m_count;
    }

    std::string& m_bin;
    std::size_t m_before;
    std::string m_views = "[";
    int m_count = 0;
};

// Accessors as JSON, one after another.
class CAccessors {
public:
    int Add(int view, int componentType, std::size_t count, const char* type, bool normalized = false,
            const std::string& minMax = std::string(), std::size_t offset = 0) {
        if (m_json.size() > 1) m_json += ',';
        m_json += "{\"bufferView\":" + std::to_string(view);
        // Left out at 0, which is glTF's default.
        if (offset != 0) m_json += ",\"byteOffset\":" + std::to_string(offset);
        m_json += ",\"componentType\":" + std::to_string(componentType) +
                  ",\"count\":" + std::to_string(count) + ",\"type\":\"" + type + "\"";
        if (normalized) m_json += ",\"normalized\":true";
        // A ready piece of JSON that brings its own leading comma, or nothing.
        m_json += minMax;
        m_json += '}';
        return m_count++;
    }
    std::string Json() const { return m_json + ']'; }

private:
    std::string m_json = "[";
    int m_count = 0;
};

// ",\"min\":[..],\"max\":[..]" of the positions, as the floats they are.
std::string PositionBounds(const MeshVertices& vertices) {
    // Starting from the opposite extremes lets the first vertex set both bounds. glTF requires min
    // and max on the POSITION accessor.
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                   std::numeric_limits<float>::lowest()};
    for (const MeshVertex& v : vertices) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v.position[k]);
            hi[k] = std::max(hi[k], v.position[k]);
        }
    }
    std::string json = ",\"min\":[";
    for (int k = 0; k < 3; ++k) {
        if (k > 0) json += ',';
        // A float widens to a double exactly, so the bound is the stored value and not a rounded
        // neighbour.
        AppendJsonNumber(json, static_cast<double>(lo[k]));
    }
    json += "],\"max\":[";
    for (int k = 0; k < 3; ++k) {
        if (k > 0) json += ',';
        AppendJsonNumber(json, static_cast<double>(hi[k]));
    }
    json += ']';
    return json;
}

// The material's base colour as glTF wants it: linear, 0..1.
std::string ColourFactor(const TileLook& look) {
    std::string json = "[";
    for (int k = 0; k < 4; ++k) {
        if (k > 0) json += ',';
        // glTF multiplies the base colour by COLOR_0, so with vertex colours the factor is white
        // and leaves them as they are.
        const double byte = look.vertexColours && k < 3 ? 255.0 : look.colour[k];
        double value = byte / 255.0;
        // The sRGB curve undone: a byte of 128 is 0.502 and becomes about 0.216. Alpha is linear
        // already and is only divided by 255.
        if (k < 3 && !look.vertexColours)
            value = value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        // The vertices carry the alpha too; applying it here as well would multiply it in twice.
        if (look.vertexColours && k == 3) value = 1.0;
        AppendJsonNumber(json, value);
    }
    return json + ']';
}

// The property table's JSON and its buffer views; the class's in classJson.
std::string PropertyTableJson(const PropertyTable& properties, std::size_t count, CBinaryChunk& chunk,
                              std::string& classJson, bool& logical) {
    std::string table = "{\"class\":\"feature\",\"count\":" + std::to_string(count) + ",\"properties\":{";
    classJson = "{\"feature\":{\"properties\":{";
    std::string values, offsets;
    logical = false;
    for (std::size_t c = 0; c < properties.columns.size(); ++c) {
        const PropertyColumn& column = properties.columns[c];
        EncodeColumn(column, values, offsets);
        if (c > 0) {
            table += ',';
            classJson += ',';
        }
        AppendJsonString(table, column.id);
        // The view copies the bytes at once, so values and offsets can serve the next column
        // again.
        table += ":{\"values\":" + std::to_string(chunk.AddView(values, 0));
        if (column.type == PropertyType::String)
            table += ",\"stringOffsets\":" + std::to_string(chunk.AddView(offsets, 0)) +
                     ",\"stringOffsetType\":\"UINT32\"";
        table += '}';
        AppendJsonString(classJson, column.id);
        classJson += ':';
        classJson += ClassPropertyJson(column);
        // Tells the caller to put the enum for logical values into the schema.
        if (column.type == PropertyType::Boolean) logical = true;
    }
    classJson += "}}}";
    return table + "}}";
}

}  // namespace

std::uint8_t LinearFromSrgb(std::uint8_t value) {
    const double v = value / 255.0;
    const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    // Rounded to the nearest byte: 128 gives 55 and 255 stays 255, while the darkest values, 0 to
    // 6, all become 0.
    return static_cast<std::uint8_t>(std::lround(linear * 255.0));
}

void BuildGlb(const TileMesh& mesh, std::size_t featureCount, const PropertyTable& properties, const TileLook& look,
              GlbBytes& glb) {
    const std::size_t vertices = mesh.VertexCount();
    // The vertices interleaved in the first view, as the mesh holds them: position (3 floats),
    // normal (3 signed bytes, read as -1..1 through KHR_mesh_quantization, and a byte of
    // padding) and feature id (a float).
    static_assert(offsetof(MeshVertex, normal) == 12 && offsetof(MeshVertex, featureId) == 16,
                  "a mesh vertex is laid out as it is written");
    constexpr std::size_t stride = sizeof(MeshVertex);
    glb.vertices = std::string_view(reinterpret_cast<const char*>(mesh.vertices.data()), vertices * stride);
    CBinaryChunk chunk(glb.tail, glb.vertices.size(), kArrayBuffer, stride);
    CAccessors accessors;
    // The three accessors share view 0 and differ in their offset within the 20-byte stride; 0, 12
    // and 16 must follow the layout of MeshVertex.
    const int position = accessors.Add(0, kFloat, vertices, "VEC3", false, PositionBounds(mesh.vertices), 0);
    const int normal = accessors.Add(0, kByte, vertices, "VEC3", true, std::string(), 12);
    const int featureId = accessors.Add(0, kFloat, vertices, "SCALAR", false, std::string(), 16);
    // Stays -1 without vertex colours, and then no COLOR_0 attribute is written.
    int colour = -1;
    if (look.vertexColours) {
        const std::size_t size = mesh.colours.size() * sizeof(VertexColour);
        colour = accessors.Add(chunk.AddView(mesh.colours.data(), size, kArrayBuffer), kUnsignedByte,
                               mesh.colours.size(), "VEC4", true);
    }
    // Indices as 16 bits where the vertices allow.
    int indices;
    // 65535 vertices have 65534 as their highest index. That leaves 65535 unused, the value glTF
    // bars from 16-bit indices because it restarts primitives.
    if (vertices <= 0xFFFF) {
        indices = accessors.Add(chunk.AddShortView(mesh.indices, kElementArrayBuffer), kUnsignedShort,
                                mesh.indices.size(), "SCALAR");
    } else {
        indices = accessors.Add(chunk.AddView(mesh.indices.data(), mesh.indices.size() * 4, kElementArrayBuffer),
                                kUnsignedInt, mesh.indices.size(), "SCALAR");
    }

    std::string classJson, tableJson;
    bool logical = false;
    const bool withProperties = !properties.Empty();
    // Adds views to the chunk, so it has to run before Finish and ViewsJson below.
    if (withProperties) tableJson = PropertyTableJson(properties, featureCount, chunk, classJson, logical);

    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"Vantrel\"}";
    json += withProperties
                ? ",\"extensionsUsed\":[\"KHR_mesh_quantization\",\"EXT_mesh_features\",\"EXT_structural_metadata\"]"
                : ",\"extensionsUsed\":[\"KHR_mesh_quantization\",\"EXT_mesh_features\"]";
    json += ",\"extensionsRequired\":[\"KHR_mesh_quantization\"]";
    if (withProperties) {
        json += ",\"extensions\":{\"EXT_structural_metadata\":{\"schema\":{\"id\":\"vantrel\",";
        if (logical) {
            json += "\"enums\":{\"";
            json += kLogicalEnum;
            json += "\":" + LogicalEnumJson() + "},";
        }
        json += "\"classes\":" + classJson + "},\"propertyTables\":[" + tableJson + "]}}";
    }
    json += ",\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}]";
    json += ",\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(position) +
            ",\"NORMAL\":" + std::to_string(normal) + ",\"_FEATURE_ID_0\":" + std::to_string(featureId);
    if (colour >= 0) json += ",\"COLOR_0\":" + std::to_string(colour);
    json += "},\"indices\":" + std::to_string(indices) + ",\"material\":0,\"mode\":4";
    // Attribute 0 refers to _FEATURE_ID_0. An id is also the row in the property table, so the
    // rows must be in the order of the ids.
    json += ",\"extensions\":{\"EXT_mesh_features\":{\"featureIds\":[{\"featureCount\":" +
            std::to_string(featureCount) + ",\"attribute\":0";
    if (withProperties) json += ",\"propertyTable\":0";
    json += "}]}}}]}]";
    json += ",\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":" + ColourFactor(look) +
            ",\"metallicFactor\":0,\"roughnessFactor\":1}";
    // Without it glTF's default mode, OPAQUE, ignores alpha.
    if (look.translucent) json += ",\"alphaMode\":\"BLEND\"";
    json += "}]";
    // Finish pads first, so the buffer's byteLength here and the chunk length in the head are the
    // same number.
    const std::size_t binSize = chunk.Finish();
    json += ",\"buffers\":[{\"byteLength\":" + std::to_string(binSize) + "}]";
    json += ",\"bufferViews\":" + chunk.ViewsJson();
    json += ",\"accessors\":" + accessors.Json() + "}";
    // GLB wants chunks in multiples of 4 bytes, and the JSON one filled up with spaces so that it
    // still parses.
    json.append((4 - json.size() % 4) % 4, ' ');

    std::string& head = glb.head;
    head.clear();
    AppendU32(head, kGlbMagic);
    AppendU32(head, 2);
    // The whole file: a 12-byte header and two chunks, each behind 8 bytes of length and type.
    // With 1000 bytes of JSON and 5000 of binary data it is 6028.
    AppendU32(head, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + binSize));
    AppendU32(head, static_cast<std::uint32_t>(json.size()));
    AppendU32(head, kChunkJson);
    head += json;
    // Covers the bytes that follow the head: the vertices and the tail together, padding included.
    AppendU32(head, static_cast<std::uint32_t>(binSize));
    AppendU32(head, kChunkBin);
}
