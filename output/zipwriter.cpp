#include "output/zipwriter.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/orderedwork.h"
#include "platform/textcheck.h"

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;

// Sizes and CRC in a data descriptor after the data (bit 3), the name in UTF-8 (bit 11).
constexpr std::uint16_t kFlags = (1u << 3) | (1u << 11);
constexpr std::uint16_t kDeflated = 8;
// The format's versions that a reader needs: deflate, and the ZIP64 forms.
constexpr std::uint16_t kVersionDeflate = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// Made on Unix, so the external attributes carry a file mode: a regular file, rw-r--r--.
constexpr std::uint16_t kMadeOnUnix = 3u << 8;
constexpr std::uint32_t kRegularFileAttributes = 0100644u << 16;
constexpr std::uint16_t kZip64ExtraTag = 0x0001;

constexpr std::uint32_t kMarker32 = 0xFFFFFFFFu;
constexpr std::uint16_t kMarker16 = 0xFFFFu;

constexpr std::size_t kSmallestChunk = 64;
// A stored block of one byte: its header, LEN, NLEN and the byte.
constexpr std::size_t kStoredFirstByte = 6;
constexpr std::size_t kLargestChunk = std::size_t{64} << 20;
// The central directory goes to the sink in pieces of about this size.
constexpr std::size_t kDirectoryPiece = 64u << 10;

void Put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void Put64(std::string& out, std::uint64_t value) {
    Put32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}

bool IsUsableName(std::string_view name) {
    if (name.empty() || name.size() > 0xFFFF || name.front() == '/') return false;
    if (name.find('\0') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    return IsValidUtf8(name);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// What the central directory says of one entry.
struct Entry {
    explicit Entry(const std::string& name) : name(&name) {}
    const std::string* name;  // in the writer's set of names, whose elements stay where they are
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t offset = 0;  // of the local header
};

// One chunk of an entry: its bytes, and once compressed, its piece of the deflate stream.
struct Chunk {
    Entry* entry = nullptr;
    std::string header;  // the entry's local header, before its first chunk only
    std::unique_ptr<char[]> in;
    std::size_t inCapacity = 0;
    std::size_t inSize = 0;
    bool last = false;  // ends the entry's deflate stream
    // Allocated, not filled, so only the part that compression reaches is ever touched.
    std::unique_ptr<unsigned char[]> out;
    std::size_t outCapacity = 0;
    std::size_t outSize = 0;
    std::uint32_t crc = 0;  // of the chunk's own bytes
};

// One raw deflate stream, reset for each chunk; one for each thread that compresses. Intel's
// ISA-L deflates several times as fast as zlib at its fastest level for about the same size,
// and like zlib it can end a chunk with a sync flush, on a byte boundary, so that chunks
// deflated apart join into one stream. Its CRC-32 is the one ZIP uses, PCLMUL-fast.
//
// ISA-L is never left to start a chunk without history. When it does, the x86 code that its
// level 1 runs (isal_deflate_icf_body_hash_hist_01/02/04 of ISA-L 2.30) files the chunk's
// third byte in its match table under a hash of bits 16..47 of the isal_zstream's own
// address rather than of the byte: the stream still inflates to the right bytes, but which
// matches are found, and so the bytes, depend on where the compressing thread's stream lies.
// So a chunk's first byte goes out in a stored block of its own, and ISA-L deflates the rest
// with that byte as the history before it, which the reader has just been given.
class CDeflater {
public:
    // level: 0 .. 3, as the writer's options hold it.
    explicit CDeflater(int level) : m_level(level) {
        const std::size_t size = m_level == 0   ? ISAL_DEF_LVL0_DEFAULT
                                 : m_level == 1 ? ISAL_DEF_LVL1_DEFAULT
                                 : m_level == 2 ? ISAL_DEF_LVL2_DEFAULT
                                                : ISAL_DEF_LVL3_DEFAULT;
        m_levelBuffer.reset(new std::uint8_t[size ? size : 1]);
        m_levelBufferSize = static_cast<std::uint32_t>(size);
        isal_deflate_init(&m_stream);
    }
    CDeflater(const CDeflater&) = delete;
    CDeflater& operator=(const CDeflater&) = delete;

    void Compress(Chunk& chunk) {
        auto* in = reinterpret_cast<std::uint8_t*>(chunk.in.get());
        chunk.crc = crc32_gzip_refl(0, in, chunk.inSize);
        isal_deflate_reset(&m_stream);
        m_stream.level = static_cast<std::uint32_t>(m_level);
        m_stream.level_buf = m_levelBuffer.get();
        m_stream.level_buf_size = m_levelBufferSize;
        m_stream.gzip_flag = IGZIP_DEFLATE;
        m_stream.end_of_stream = chunk.last ? 1 : 0;
        m_stream.flush = chunk.last ? NO_FLUSH : SYNC_FLUSH;
        // Stored blocks are the worst case: a little over the input.
        const std::size_t bound = chunk.inSize + chunk.inSize / 8 + 1024;
        if (chunk.outCapacity < bound) Reserve(chunk, bound, 0);
        std::size_t done = 0;
        std::size_t history = 0;
        if (chunk.inSize > 0) {
            // A stored block, not the last: BFINAL 0 and BTYPE 00 padded to the byte, then
            // LEN 1 and its complement, then the byte. The chunk began on a byte boundary, so
            // ISA-L's part begins on one too.
            unsigned char* out = chunk.out.get();
            const unsigned char stored[kStoredFirstByte] = {0x00, 0x01, 0x00, 0xFE, 0xFF, in[0]};
            std::memcpy(out, stored, kStoredFirstByte);
            done = kStoredFirstByte;
            history = 1;
            if (isal_deflate_set_dict(&m_stream, in, 1) != COMP_OK) std::abort();
        }
        m_stream.next_in = in + history;
        m_stream.avail_in = static_cast<std::uint32_t>(chunk.inSize - history);
        for (;;) {
            m_stream.next_out = chunk.out.get() + done;
            m_stream.avail_out = static_cast<std::uint32_t>(chunk.outCapacity - done);
            if (isal_deflate(&m_stream) != COMP_OK) std::abort();
            done = chunk.outCapacity - m_stream.avail_out;
            // Done when the stream's end came out, or every byte went in and the flush came out
            // with room to spare.
            const bool ended = chunk.last ? m_stream.internal_state.state == ZSTATE_END
                                          : m_stream.avail_in == 0 && m_stream.avail_out != 0;
            if (ended) break;
            Reserve(chunk, 2 * chunk.outCapacity, done);
        }
        chunk.outSize = done;
    }

private:
    static void Reserve(Chunk& chunk, std::size_t capacity, std::size_t keep) {
        std::unique_ptr<unsigned char[]> bigger(new unsigned char[capacity]);
        if (keep) std::memcpy(bigger.get(), chunk.out.get(), keep);
        chunk.out = std::move(bigger);
        chunk.outCapacity = capacity;
    }

    int m_level;
    std::unique_ptr<std::uint8_t[]> m_levelBuffer;
    std::uint32_t m_levelBufferSize = 0;
    isal_zstream m_stream{};
};

}  // namespace

bool ZipTimestamp::FromCalendar(int year, int month, int day, int hour, int minute, int second, ZipTimestamp& out) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1) return false;
    const int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day > days || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    out.date = static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
    out.time = static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
    return true;
}

struct CZipWriter::State {
    using Work = COrderedWork<Chunk, std::unique_ptr<CDeflater>>;

    State(IByteSink& sink, const ZipOptions& options) : sink(sink), options(options) {
        this->options.level = std::clamp(options.level, 0, 3);
        this->options.chunkSize = std::clamp(options.chunkSize, kSmallestChunk, kLargestChunk);
        // Lowered, never raised: past the format's limits a value does not fit its field.
        this->options.zip64From = std::min<std::uint64_t>(options.zip64From, kMarker32);
        this->options.zip64EntriesFrom = std::min<std::uint64_t>(options.zip64EntriesFrom, kMarker16);
    }

    bool Zip64(std::uint64_t value) const { return value >= options.zip64From; }

    void Out(std::string_view bytes) {
        sink.Write(bytes);
        written += bytes.size();
    }

    // Hands one compressed chunk on: the entry's local header before its first, the data
    // descriptor after its last.
    void Deliver(Chunk& chunk) {
        Entry& entry = *chunk.entry;
        if (!chunk.header.empty()) {
            entry.offset = written;
            Out(chunk.header);
        }
        Out(std::string_view(reinterpret_cast<const char*>(chunk.out.get()), chunk.outSize));
        entry.compressedSize += chunk.outSize;
        entry.size += chunk.inSize;
        entry.crc = static_cast<std::uint32_t>(crc32_combine(entry.crc, chunk.crc, static_cast<z_off_t>(chunk.inSize)));
        if (!chunk.last) return;
        descriptor.clear();
        Put32(descriptor, kDescriptorSignature);
        Put32(descriptor, entry.crc);
        if (Zip64(entry.size) || Zip64(entry.compressedSize)) {
            Put64(descriptor, entry.compressedSize);
            Put64(descriptor, entry.size);
        } else {
            Put32(descriptor, static_cast<std::uint32_t>(entry.compressedSize));
            Put32(descriptor, static_cast<std::uint32_t>(entry.size));
        }
        Out(descriptor);
    }

    IByteSink& sink;
    ZipOptions options;

    // The caller's: the names taken, the entries begun (the delivering thread fills in
    // their sizes, CRCs and offsets; the caller reads them after the work's Finish), the
    // chunk being filled.
    std::unordered_set<std::string> names;
    std::deque<Entry> entries;
    bool open = false;
    bool finished = false;
    Chunk* filling = nullptr;
    std::string directory;  // the central directory and end records on their way out

    // The delivering thread's until the work's Finish, then the caller's.
    std::uint64_t written = 0;  // bytes given to the sink
    std::string descriptor;

    // Last, so the workers stop before anything they touch goes.
    std::unique_ptr<Work> work;
};

CZipWriter::CZipWriter(IByteSink& sink, const ZipOptions& options) : m_state(new State(sink, options)) {
    State& s = *m_state;
    const int level = s.options.level;
    const unsigned workers = options.workers;
    // Without workers one slot does: the caller compresses each chunk as it takes the next.
    // With workers, room for each to compress one while one more waits for each and the
    // caller fills another.
    const std::size_t slots = workers == 0 ? 1 : 2 * static_cast<std::size_t>(workers) + 2;
    auto makeDeflater = [level] { return std::make_unique<CDeflater>(level); };
    auto compress = [](Chunk& chunk, std::unique_ptr<CDeflater>& deflater) { deflater->Compress(chunk); };
    auto deliver = [&s](Chunk& chunk) { s.Deliver(chunk); };
    s.work = std::make_unique<State::Work>(workers, slots, makeDeflater, compress, deliver);
}

CZipWriter::~CZipWriter() = default;

std::size_t CZipWriter::EntryCount() const { return m_state->entries.size(); }

unsigned CZipWriter::Workers() const { return m_state->work->Workers(); }

bool CZipWriter::BeginEntry(std::string_view name) {
    State& s = *m_state;
    if (s.finished || !IsUsableName(name)) return false;
    if (s.names.count(std::string(name)) != 0) return false;
    EndEntry();
    const std::string& stored = *s.names.emplace(name).first;
    s.entries.emplace_back(stored);
    s.open = true;
    TakeChunk();

    std::string& header = s.filling->header;
    Put32(header, kLocalHeaderSignature);
    Put16(header, kVersionDeflate);
    Put16(header, kFlags);
    Put16(header, kDeflated);
    Put16(header, s.options.modified.time);
    Put16(header, s.options.modified.date);
    Put32(header, 0);  // CRC-32, compressed and uncompressed size: in the data descriptor
    Put32(header, 0);
    Put32(header, 0);
    Put16(header, static_cast<std::uint32_t>(stored.size()));
    Put16(header, 0);  // no extra field
    header += stored;
    return true;
}

void CZipWriter::TakeChunk() {
    State& s = *m_state;
    Chunk& chunk = s.work->Next();
    if (chunk.inCapacity < s.options.chunkSize) {
        chunk.in.reset(new char[s.options.chunkSize]);
        chunk.inCapacity = s.options.chunkSize;
    }
    chunk.entry = &s.entries.back();
    chunk.header.clear();
    s.filling = &chunk;
    m_fill = chunk.in.get();
    m_room = s.options.chunkSize;
}

void CZipWriter::WriteMore(std::string_view bytes) {
    State& s = *m_state;
    if (!s.open) return;
    while (!bytes.empty()) {
        if (m_room == 0) {
            // The chunk is full and more follows: it goes, and the next one is filled.
            s.filling->inSize = s.options.chunkSize;
            s.filling->last = false;
            s.work->Submit();
            TakeChunk();
        }
        const std::size_t n = std::min(m_room, bytes.size());
        std::memcpy(m_fill, bytes.data(), n);
        m_fill += n;
        m_room -= n;
        bytes.remove_prefix(n);
    }
}

void CZipWriter::EndEntry() {
    State& s = *m_state;
    if (!s.open) return;
    s.filling->inSize = s.options.chunkSize - m_room;
    s.filling->last = true;
    s.work->Submit();
    s.filling = nullptr;
    m_fill = nullptr;
    m_room = 0;
    s.open = false;
}

void CZipWriter::Finish() {
    State& s = *m_state;
    if (s.finished) return;
    EndEntry();
    s.work->Finish();
    s.finished = true;

    const std::uint64_t directoryOffset = s.written;
    std::string& out = s.directory;
    out.clear();
    for (const Entry& entry : s.entries) {
        // The ZIP64 extra field holds, in this order, just the values too large for their
        // own fields, which say 0xFFFFFFFF instead.
        const bool bigSize = s.Zip64(entry.size);
        const bool bigCompressed = s.Zip64(entry.compressedSize);
        const bool bigOffset = s.Zip64(entry.offset);
        const std::uint32_t extraValues = (bigSize ? 1 : 0) + (bigCompressed ? 1 : 0) + (bigOffset ? 1 : 0);
        const std::uint16_t version = extraValues ? kVersionZip64 : kVersionDeflate;
        Put32(out, kCentralHeaderSignature);
        Put16(out, kMadeOnUnix | version);
        Put16(out, version);
        Put16(out, kFlags);
        Put16(out, kDeflated);
        Put16(out, s.options.modified.time);
        Put16(out, s.options.modified.date);
        Put32(out, entry.crc);
        Put32(out, bigCompressed ? kMarker32 : static_cast<std::uint32_t>(entry.compressedSize));
        Put32(out, bigSize ? kMarker32 : static_cast<std::uint32_t>(entry.size));
        Put16(out, static_cast<std::uint32_t>(entry.name->size()));
        Put16(out, extraValues ? 4 + 8 * extraValues : 0);
        Put16(out, 0);  // no comment
        Put16(out, 0);  // first disk
        Put16(out, 0);  // internal attributes
        Put32(out, kRegularFileAttributes);
        Put32(out, bigOffset ? kMarker32 : static_cast<std::uint32_t>(entry.offset));
        out += *entry.name;
        if (extraValues) {
            Put16(out, kZip64ExtraTag);
            Put16(out, 8 * extraValues);
            if (bigSize) Put64(out, entry.size);
            if (bigCompressed) Put64(out, entry.compressedSize);
            if (bigOffset) Put64(out, entry.offset);
        }
        if (out.size() >= kDirectoryPiece) {
            s.Out(out);
            out.clear();
        }
    }
    s.Out(out);
    out.clear();
    const std::uint64_t directorySize = s.written - directoryOffset;
    const std::uint64_t count = s.entries.size();

    const bool bigCount = count >= s.options.zip64EntriesFrom;
    const bool bigDirectorySize = s.Zip64(directorySize);
    const bool bigDirectoryOffset = s.Zip64(directoryOffset);
    if (bigCount || bigDirectorySize || bigDirectoryOffset) {
        const std::uint64_t recordOffset = s.written;
        Put32(out, kZip64EndSignature);
        Put64(out, 44);  // the record's size after this field
        Put16(out, kMadeOnUnix | kVersionZip64);
        Put16(out, kVersionZip64);
        Put32(out, 0);  // this disk
        Put32(out, 0);  // the directory's disk
        Put64(out, count);
        Put64(out, count);
        Put64(out, directorySize);
        Put64(out, directoryOffset);
        Put32(out, kZip64LocatorSignature);
        Put32(out, 0);  // the record's disk
        Put64(out, recordOffset);
        Put32(out, 1);  // disks
    }
    Put32(out, kEndSignature);
    Put16(out, 0);  // this disk
    Put16(out, 0);  // the directory's disk
    Put16(out, bigCount ? kMarker16 : static_cast<std::uint32_t>(count));
    Put16(out, bigCount ? kMarker16 : static_cast<std::uint32_t>(count));
    Put32(out, bigDirectorySize ? kMarker32 : static_cast<std::uint32_t>(directorySize));
    Put32(out, bigDirectoryOffset ? kMarker32 : static_cast<std::uint32_t>(directoryOffset));
    Put16(out, 0);  // no comment
    s.Out(out);
    out.clear();
}
