// make-city N OUTBASE [--seed S] [--utm | --crs EPSG]
//
// Writes a synthetic city of N building footprints as OUTBASE.shp/.shx/.dbf/.prj (see
// bench/city.h for what it holds), in longitude/latitude or, with --utm, in UTM zone 32N, or
// with --crs in one of the projected systems city.h names (32632, 27700, 3035, 2263, 3413).
// The same N and seed give the same files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/city.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: make-city N OUTBASE [--seed S] [--utm | --crs 32632|27700|3035|2263|3413]\n");
    return 2;
}

bool ParseCount(const char* text, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    long long count = 0;
    long long seed = 1;
    CityCoordinates coordinates = CityCoordinates::LongitudeLatitude;
    if (!ParseCount(argv[1], count) || count > 100000000) return Usage();
    for (int i = 3; i < argc; ++i) {
        long long epsg = 0;
        if (std::strcmp(argv[i], "--utm") == 0) {
            coordinates = CityCoordinates::Utm;
        } else if (std::strcmp(argv[i], "--crs") == 0) {
            if (i + 1 >= argc || !ParseCount(argv[++i], epsg) || epsg > 99999 ||
                !CityCoordinatesOf(static_cast<int>(epsg), coordinates))
                return Usage();
        } else if (std::strcmp(argv[i], "--seed") != 0 || i + 1 >= argc || !ParseCount(argv[++i], seed)) {
            return Usage();
        }
    }
    const std::string base = argv[2];
    if (!WriteCity(count, base, static_cast<std::uint64_t>(seed), coordinates)) {
        std::fprintf(stderr, "make-city: cannot write %s.shp/.shx/.dbf/.prj\n", base.c_str());
        return 1;
    }
    return 0;
}
