#pragma once
// Files the micro-benchmarks read, written once per run into a temporary folder that is
// removed when the program ends.
#include <string>

// A generated city of `buildings` footprints (see bench/city.h); the path of its .shp.
// Written on first request for that size, then shared.
const std::string& MicroCity(int buildings);

// A shapefile path whose table holds `columns` N columns and `rows` rows; only the .dbf is
// written, as the field list reads nothing else.
const std::string& MicroWideTable(int columns, int rows);
