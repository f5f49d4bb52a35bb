#pragma once
// A ZIP archive written as a stream, entry after entry, into a byte sink. Nothing waits for
// a whole entry: its bytes are gathered into chunks, each chunk is deflated on its own (on a
// worker thread where there are any) and the compressed chunks go to the sink in order,
// joined into one deflate stream per entry the way pigz joins them: every chunk but the
// last ends on a byte boundary with a sync flush, the last one ends the stream; each begins
// with its first byte in a stored block, the history the rest is deflated after. The
// entry's CRC-32 is put together from the chunks' own. Entries flow through the same
// workers one after another without waiting for each other, so an archive of many small
// entries is compressed in parallel too; each entry's local header goes out with its first
// chunk and its data descriptor with its last.
//
// What the archive holds, for any reader: each entry deflated, its local header marking the
// sizes and CRC as following the data (in a data descriptor), its name as UTF-8, one fixed
// timestamp, and regular-file permissions 0644. The ZIP64 forms appear only where a value
// needs them: an entry's sizes in its data descriptor and central record, a local header's
// offset, and the end records for the entry count and the central directory's size and
// place. The bytes depend on what is written and on the options' level and chunk size only,
// never on the number of workers or how the bytes were split between calls to Write.
//
// A KMZ document is an archive whose first entry is doc.kml.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "output/bytesink.h"

// A date and time as ZIP stores them (MS-DOS's form, two seconds apart, no time zone). The
// default is the earliest, 1980-01-01 00:00:00.
struct ZipTimestamp {
    std::uint16_t date = (1 << 5) | 1;  // (year - 1980) << 9 | month << 5 | day
    std::uint16_t time = 0;             // hour << 11 | minute << 5 | second / 2

    // The timestamp of a calendar date and time; false, out untouched, for one ZIP cannot
    // hold: before 1980, after 2107, or no real date or time. Odd seconds round down.
    static bool FromCalendar(int year, int month, int day, int hour, int minute, int second, ZipTimestamp& out);
};

struct ZipOptions {
    // ISA-L's deflate level, 0 (fastest) to 3 (smallest); lower values count as 0, higher
    // ones as 3. 1, the default, compresses KML text to about a tenth.
    int level = 1;
    // Threads that compress chunks beside the calling one, which compresses too whenever it
    // would otherwise wait; 0 leaves all of it to the caller.
    unsigned workers = 0;
    // Bytes of an entry deflated as one piece, held to 64 bytes .. 64 MiB. Memory is about
    // twice this for each worker plus two.
    std::size_t chunkSize = std::size_t{1} << 20;
    // Every entry's modification time.
    ZipTimestamp modified;
    // Sizes and offsets from zip64From on, and entry counts from zip64EntriesFrom on, are
    // written in the ZIP64 forms. These are the format's own limits; only tests lower them,
    // to see those forms on small archives; higher values count as the format's limits.
    std::uint64_t zip64From = 0xFFFFFFFFu;
    std::uint64_t zip64EntriesFrom = 0xFFFFu;
};

class CZipWriter {
public:
    // Writes into sink, which must outlive the writer and must not throw. From the first
    // BeginEntry until Finish returns, the sink is written by whichever thread finished the
    // next chunk in order, one at a time, the caller's or a worker, also between the calls:
    // nothing else may write to it meanwhile. Starts the workers.
    explicit CZipWriter(IByteSink& sink, const ZipOptions& options = ZipOptions());
    // Stops the workers. An archive not finished stays unfinished: chunks not yet in the
    // sink may go or not, the central directory never does.
    ~CZipWriter();
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    // Starts an entry named name, a path with '/' between its folders, after ending the open
    // one, if any. False, and nothing done (an open entry stays open), for a name no reader
    // should be given (empty, longer than 65535 bytes, not UTF-8, holding a NUL or a '\',
    // starting with '/'), a name already in the archive, or an archive already finished.
    bool BeginEntry(std::string_view name);
    // Appends bytes to the open entry; ignored when none is open. Cheap for small pieces:
    // they are copied into the chunk being filled.
    void Write(std::string_view bytes) {
        if (bytes.size() < m_room && !bytes.empty()) {
            std::memcpy(m_fill, bytes.data(), bytes.size());
            m_fill += bytes.size();
            m_room -= bytes.size();
            return;
        }
        WriteMore(bytes);
    }
    // Ends the open entry: what is left of it is compressed and goes out, with its data
    // descriptor, in turn; nothing when no entry is open.
    void EndEntry();
    // Ends the open entry, waits until every entry is in the sink and writes the central
    // directory and the end records; the archive is then complete and the writer takes
    // nothing more.
    void Finish();

    // Entries begun so far.
    std::size_t EntryCount() const;
    // The worker threads actually running (the system may refuse some).
    unsigned Workers() const;

private:
    struct State;
    // Takes the next chunk to fill, once one is free.
    void TakeChunk();
    void WriteMore(std::string_view bytes);

    // The room left in the chunk being filled, and where it starts; none outside entries.
    char* m_fill = nullptr;
    std::size_t m_room = 0;
    std::unique_ptr<State> m_state;
};
