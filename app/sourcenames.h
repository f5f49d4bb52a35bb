#pragma once
// The names the conversion gives the two sources it opens for a shapefile. The library keeps
// a source's name only to say in its progress messages which source they come from.

// The shape layer (.shp with its .shx).
inline constexpr const char kShapeLayerName[] = "shp";
// The attribute table (.dbf) beside it.
inline constexpr const char kAttributeTableName[] = "map_attr";
