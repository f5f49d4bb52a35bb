#pragma once
// A tile's content as binary glTF 2.0 (.glb): one mesh of triangles with positions, normals
// and feature ids (EXT_mesh_features, attribute _FEATURE_ID_0) interleaved in one buffer view
// with the normals as signed bytes (KHR_mesh_quantization, which 3D Tiles clients read), and,
// where the tile has them, vertex colours in a view of their own; the features' attributes as
// an EXT_structural_metadata property table that the feature ids index. The binary chunk
// starts with the vertices, written from the mesh's own memory. The JSON chunk is padded with
// blanks and the binary chunk with zeros to 4 bytes; every buffer view starts on 8 bytes, as
// property tables want.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/tiles3d/extrusion.h"
#include "app/tiles3d/properties.h"

// How the tile's faces are coloured.
struct TileLook {
    // The material's colour, sRGB bytes RGBA; with vertex colours the vertices' own
    // colours are multiplied by it, so it is then white.
    std::uint8_t colour[4] = {0x00, 0xaa, 0xff, 0xff};
    bool vertexColours = false;  // COLOR_0 from mesh.colours
    bool translucent = false;    // some colour is not opaque: blended
};

// sRGB byte to linear byte, as glTF's vertex colours are linear.
std::uint8_t LinearFromSrgb(std::uint8_t value);

// A .glb in three pieces, written one after the other: the header, the JSON chunk and the
// binary chunk's header; the vertices, as the mesh holds them; the rest of the binary chunk.
// Reused from tile to tile.
struct GlbBytes {
    std::string head;
    std::string_view vertices;  // the mesh's memory
    std::string tail;
    std::size_t Size() const { return head.size() + vertices.size() + tail.size(); }
    std::string Joined() const { return head + std::string(vertices) + tail; }
};

// The .glb of the mesh and its features' property table (none when empty); featureCount is
// the number of features the ids count. glb.vertices points into the mesh, which must stay
// as it is while they are written.
void BuildGlb(const TileMesh& mesh, std::size_t featureCount, const PropertyTable& properties, const TileLook& look,
              GlbBytes& glb);
