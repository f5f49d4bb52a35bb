/*
 * Tells KMZ paths by their ending and forwards archive calls to the ZIP writer, with doc.kml
 * already begun on construction.
 */
#include "output/kmzoutput.h"

#include <cctype>

bool IsKmzPath(const std::string& path) {
    // Without this, size() - 4 would wrap around for shorter paths.
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    // tolower is undefined for negative values other than EOF, hence the unsigned char.
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".kmz";
}

ZipOptions CKmzOutput::Options(unsigned workers) {
    ZipOptions options;
    options.workers = workers;
    return options;
}

CKmzOutput::CKmzOutput(IByteSink& file, unsigned workers) : m_zip(file, Options(workers)) {
    m_zip.BeginEntry("doc.kml");
}

CKmzOutput::~CKmzOutput() = default;

bool CKmzOutput::BeginEntry(const std::string& path) { return m_zip.BeginEntry(path); }

void CKmzOutput::Finish() { m_zip.Finish(); }
