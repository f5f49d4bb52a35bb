#pragma once
// One fuzz case: the bytes of a .shp, a .shx and a .dbf, and how the conversion is asked for.
// Every target and the seed generator share this layout, so one corpus serves all of them:
//
//   byte 0      flags (kFieldMode, kNoIndex, kNoTable, kStyled)
//   byte 1      which height field field mode picks
//   bytes 2-5   length of the .shp bytes, little-endian
//   bytes 6-9   length of the .shx bytes, little-endian
//   then        the .shp bytes, the .shx bytes, and the rest is the .dbf
//
// Lengths that run past the input are cut to what is there, so every input is a case.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzcase {

constexpr std::uint8_t kFieldMode = 1;  // convert with a height field instead of a fixed height
constexpr std::uint8_t kNoIndex = 2;    // no .shx beside the .shp
constexpr std::uint8_t kNoTable = 4;    // no .dbf beside the .shp
constexpr std::uint8_t kStyled = 8;     // also every field as attributes, the picked field as the
                                        // description and the colour (its legend)

struct Case {
    std::uint8_t flags = 0;
    std::uint8_t field = 0;
    std::string shp;
    std::string shx;
    std::string dbf;
};

Case Unpack(const std::uint8_t* data, std::size_t size);
std::string Pack(const Case& c);

// A folder of this process's own (under /dev/shm when it can), made on first use and removed
// at exit, into which a case is written as case.shp, case.shx and case.dbf.
class Workspace {
public:
    static Workspace& Get();

    // Writes the case's files, removing whatever the last case left.
    void Write(const Case& c);
    // Removes every file in the folder.
    void Clean();
    // The names of the files in the folder, sorted, joined by blanks.
    std::string Listing() const;

    std::string File(const char* name) const { return m_path + "/" + name; }
    std::string Shp() const { return File("case.shp"); }
    std::string Dbf() const { return File("case.dbf"); }

private:
    Workspace();
    std::string m_path;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes bytes to a file, replacing it; false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);

// Ends the process with a report that libFuzzer keeps as a crash, for a broken promise that
// no sanitizer would notice (a partial document, a leftover temporary file).
[[noreturn]] void Fail(const std::string& what);

}  // namespace fuzzcase
