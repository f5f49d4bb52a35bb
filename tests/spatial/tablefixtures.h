#pragma once
// dBASE fixtures shared by the record set and table tests.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/shapewriter.h"

namespace tablefixtures {

// A table of the given number of rows and no fields at all. shapelib cannot write rows into
// such a table (it has no field to write), so the few bytes are laid down here: a dBASE III
// header of 32 bytes, the descriptor terminator, one deletion flag per row and the end mark.
inline bool WriteTableWithoutFields(const std::string& path, int rows) {
    unsigned char header[32] = {};
    header[0] = 0x03;                  // dBASE III without memo
    header[1] = 124;                   // last update 2024-01-01
    header[2] = 1;
    header[3] = 1;
    header[4] = static_cast<unsigned char>(rows & 0xff);
    header[5] = static_cast<unsigned char>((rows >> 8) & 0xff);
    header[6] = static_cast<unsigned char>((rows >> 16) & 0xff);
    header[7] = static_cast<unsigned char>((rows >> 24) & 0xff);
    header[8] = 33;                    // header length: 32 + terminator
    header[10] = 1;                    // record length: the deletion flag only
    std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
    bytes += '\x0d';
    bytes.append(static_cast<std::size_t>(rows), ' ');
    bytes += '\x1a';
    return shapewriter::WriteText(path, bytes);
}

// Overwrites the 11-byte name area of the field descriptor at index in the table at path,
// padding with zero bytes. shapelib writes at most 10 characters of a name, while dBASE
// files from elsewhere use all 11.
inline bool PatchFieldName(const std::string& path, int index, const std::string& name) {
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file) return false;
    char area[11] = {};
    name.copy(area, sizeof area);
    const bool ok = std::fseek(file, 32L + 32L * index, SEEK_SET) == 0 &&
                    std::fwrite(area, 1, sizeof area, file) == sizeof area;
    return std::fclose(file) == 0 && ok;
}

// Rows whose first column is the row number and whose second is "v" and the row number.
inline std::vector<shapewriter::Row> NumberedRows(int rows) {
    std::vector<shapewriter::Row> result;
    for (int i = 0; i < rows; ++i) result.push_back({std::to_string(i), "v" + std::to_string(i)});
    return result;
}

// The fields NumberedRows fills: an integer ID and a text NAME.
inline std::vector<shapewriter::Field> NumberedFields() {
    return {{"ID", 'N', 10, 0}, {"NAME", 'C', 12, 0}};
}

}  // namespace tablefixtures
