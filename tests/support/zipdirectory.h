#pragma once
// A ZIP archive read back from its bytes, for tests: the central directory and, for every
// entry, its local header and data descriptor, all held against each other; and an entry's
// bytes inflated with zlib, held against its CRC-32 and size. Strict where the archive
// writer is: entries lie one after another from the start, the central directory right
// after them and the end records right after it.
#include <cstdint>
#include <string>
#include <vector>

struct ZipEntryRecord {
    std::string name;
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint32_t externalAttributes = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0;
    // Which values the central record's ZIP64 extra field carried.
    bool zip64Size = false;
    bool zip64CompressedSize = false;
    bool zip64Offset = false;
    // Where the compressed bytes begin, and whether the data descriptor's sizes are 8 bytes.
    std::uint64_t dataOffset = 0;
    bool descriptor64 = false;
};

struct ZipDirectory {
    std::vector<ZipEntryRecord> entries;
    // A ZIP64 end record and its locator stand before the end record.
    bool zip64End = false;
    // The end record's own fields, markers included.
    std::uint32_t endCount = 0;
    std::uint32_t endDirectorySize = 0;
    std::uint32_t endDirectoryOffset = 0;
    // The values in force, from the ZIP64 record where there is one.
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
};

// Reads archive into out. Empty on success, otherwise what is wrong with it.
std::string ReadZipDirectory(const std::string& archive, ZipDirectory& out);

// The entry's bytes into bytes: inflated (or copied when stored), exactly its compressed
// bytes consumed, its size and CRC-32 matched. Empty on success, otherwise what is wrong.
std::string ReadZipEntry(const std::string& archive, const ZipEntryRecord& entry, std::string& bytes);

// True where tool can be run from a shell (a name looked up on PATH, or a path).
bool CommandAvailable(const std::string& tool);
// What command, run by the shell, writes to standard output and standard error together.
std::string ShellOutput(const std::string& command);
