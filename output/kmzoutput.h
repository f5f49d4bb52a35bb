#pragma once
// A KMZ target: a ZIP archive written into the sink below it (the output file), its first
// entry doc.kml and, for a tiled document, one entry per tile after it, deflated on the
// workers it is given. The archive is itself the sink the document is written to: what it is
// given goes into the entry being written, and only the compressed bytes go on down. The
// file below takes the archive like any document, so it is renamed into place only when
// whole, and an older one is kept on any failure.
#include <string>
#include <string_view>

#include "output/bytesink.h"
#include "output/zipwriter.h"

// True when path ends in ".kmz", in any case.
bool IsKmzPath(const std::string& path);

class CKmzOutput final : public IByteSink {
public:
    // Starts the archive in file with its entry doc.kml. file must outlive the archive, and
    // nothing else may write to it until Finish returns.
    CKmzOutput(IByteSink& file, unsigned workers);
    // Stops the workers; an archive not finished is not a whole one.
    ~CKmzOutput() override;
    CKmzOutput(const CKmzOutput&) = delete;
    CKmzOutput& operator=(const CKmzOutput&) = delete;

    // Appends to the entry being written.
    void Write(std::string_view bytes) override { m_zip.Write(bytes); }
    // Ends the entry being written and starts the next one, named path inside the archive.
    bool BeginEntry(const std::string& path);
    // Writes the central directory: the archive is whole and takes nothing more.
    void Finish();

private:
    static ZipOptions Options(unsigned workers);
    CZipWriter m_zip;
};
