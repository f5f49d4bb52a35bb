#include "output/kmzoutput.h"

#include <cctype>

bool IsKmzPath(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".kmz";
}

CKmzOutput::CKmzOutput(COutputFile& out, unsigned workers) : m_out(out) {
    m_raw.out = &out;
    ZipOptions options;
    options.workers = workers;
    m_zip = std::make_unique<CZipWriter>(m_raw, options);
    m_entry.zip = m_zip.get();
    m_zip->BeginEntry("doc.kml");
    m_out.SetFilter(&m_entry);
}

CKmzOutput::~CKmzOutput() {
    m_out.SetFilter(nullptr);
    m_zip.reset();
}

bool CKmzOutput::BeginEntry(const std::string& path) { return m_zip->BeginEntry(path); }

void CKmzOutput::Finish() {
    if (m_finished) return;
    m_finished = true;
    m_zip->Finish();
    m_out.SetFilter(nullptr);
}
