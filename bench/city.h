#pragma once
// Synthetic cities of building footprints for the benchmarks, written with shapelib's own
// writing functions.
#include <cstdint>
#include <string>

// Writes count buildings as base.shp/.shx/.dbf/.prj; the same files for the same count and
// seed on every machine. Buildings stand on a jittered grid of plots around a
// longitude/latitude centre, each turned by a small angle:
//   30 % rectangles (5 vertices), 50 % L-shapes (7), 15 % with a courtyard (an outer ring
//   and a counter-clockwise hole, 10), 5 % of two separate parts (10).
// Attributes: HEIGHT N(10,2) in metres, FLOORS N(3,0), NAME C(20). False when shapelib
// cannot create or write the files.
//
// In a projected system the very same buildings stand on the same plots in metres (feet for a
// system in feet), easting and northing around a centre where that system is used, with the
// system's .prj as GDAL writes it: a city whose every vertex the converter transforms. UTM is
// WGS 84 / UTM zone 32N (EPSG:32632) around the longitude/latitude city's own centre; the
// others are the British National Grid (EPSG:27700) around Birmingham, ETRS89 LAEA Europe
// (EPSG:3035) around Prague, NAD83 / New York Long Island in US feet (EPSG:2263) on Long
// Island, and NSIDC's polar stereographic north (EPSG:3413) at 88.5 N.
enum class CityCoordinates { LongitudeLatitude, Utm, BritishGrid, LaeaEurope, LongIsland, PolarNorth };
bool WriteCity(std::int64_t count, const std::string& base, std::uint64_t seed,
               CityCoordinates coordinates = CityCoordinates::LongitudeLatitude);

// The coordinates of the system with that EPSG code (4326 for longitude/latitude), or false.
bool CityCoordinatesOf(int epsg, CityCoordinates& into);
