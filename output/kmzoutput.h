#pragma once
// A KMZ target: the document written into a ZIP archive as it comes, its first entry doc.kml
// (and, for a tiled document, one entry per tile after it), deflated on the spare processors.
// The archive goes into the output file's temporary file like any document, so it is renamed
// into place only when whole, and an older one is kept on any failure.
#include <memory>
#include <string>

#include "output/bytesink.h"
#include "output/outputfile.h"
#include "output/zipwriter.h"

// True when path ends in ".kmz", in any case.
bool IsKmzPath(const std::string& path);

class CKmzOutput {
public:
    // Starts the archive in out (opened) with its entry doc.kml, and routes what is written to
    // out into the entry until Finish.
    CKmzOutput(COutputFile& out, unsigned workers);
    // Lets go of out; an archive not finished is not a whole one.
    ~CKmzOutput();
    CKmzOutput(const CKmzOutput&) = delete;
    CKmzOutput& operator=(const CKmzOutput&) = delete;

    // Ends the entry being written and starts the next one, named path inside the archive.
    bool BeginEntry(const std::string& path);
    // Writes the central directory; out then takes the raw bytes again, ready to Commit.
    void Finish();

private:
    struct RawSink : IByteSink {
        COutputFile* out;
        void Write(std::string_view bytes) override { out->WriteRaw(bytes); }
    };
    struct EntrySink : IByteSink {
        CZipWriter* zip;
        void Write(std::string_view bytes) override { zip->Write(bytes); }
    };
    COutputFile& m_out;
    RawSink m_raw;
    EntrySink m_entry;
    std::unique_ptr<CZipWriter> m_zip;
    bool m_finished = false;
};
