// Writes one fuzz case out as the files a user would have, so that the command line can be
// run over a corpus: DIR/case.shp, DIR/case.shx and DIR/case.dbf (as the case's flags say).
//
//   unpack_case CASEFILE DIR
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzzcase.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: unpack_case CASEFILE DIR\n");
        return 2;
    }
    const std::string bytes = fuzzcase::ReadFile(argv[1]);
    const fuzzcase::Case c =
        fuzzcase::Unpack(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const std::string dir = argv[2];
    bool ok = fuzzcase::WriteFile(dir + "/case.shp", c.shp);
    if (!(c.flags & fuzzcase::kNoIndex)) ok = fuzzcase::WriteFile(dir + "/case.shx", c.shx) && ok;
    if (!(c.flags & fuzzcase::kNoTable)) ok = fuzzcase::WriteFile(dir + "/case.dbf", c.dbf) && ok;
    if (!ok) {
        std::fprintf(stderr, "unpack_case: cannot write into %s\n", dir.c_str());
        return 1;
    }
    std::printf("%s\n", (c.flags & fuzzcase::kFieldMode) ? "field" : "fixed");
    return 0;
}
