#include "platform/textdecoder.h"

#include <iconv.h>

#include <cstdint>

#include "platform/detail/iconvappend.h"
#include "platform/textcheck.h"

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

bool IsUtf8Name(const std::string& name) { return name == "UTF-8" || name == "UTF8" || name == "utf-8"; }

// The code point of a valid sequence.
std::uint32_t CodePoint(const unsigned char* p, std::size_t length) {
    if (length == 1) return p[0];
    std::uint32_t cp = p[0] & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < length; ++i) cp = cp << 6 | (p[i] & 0x3F);
    return cp;
}

// Characters XML 1.0 does not allow in a document: controls but tab, line feed and carriage
// return, and U+FFFE, U+FFFF.
bool AllowedInXml(std::uint32_t cp) {
    if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    return cp != 0xFFFE && cp != 0xFFFF;
}

// Appends valid UTF-8 text, replacing what XML does not allow and what is not UTF-8; true
// when anything was replaced.
bool AppendCheckedUtf8(std::string_view text, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    bool replaced = false;
    while (n > 0) {
        // Table text is mostly ASCII: a run of characters XML allows goes out in one piece.
        std::size_t run = 0;
        while (run < n && p[run] < 0x80 && (p[run] >= 0x20 || p[run] == 0x09 || p[run] == 0x0A || p[run] == 0x0D))
            ++run;
        if (run > 0) {
            out.append(reinterpret_cast<const char*>(p), run);
            p += run;
            n -= run;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(p, n);
        if (length == 0 || !AllowedInXml(CodePoint(p, length))) {
            out.append(kReplacement);
            replaced = true;
            const std::size_t skip = length == 0 ? 1 : length;
            p += skip;
            n -= skip;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), length);
        p += length;
        n -= length;
    }
    return replaced;
}

}  // namespace

CTextDecoder::CTextDecoder(const std::string& encoding)
    : m_encoding(encoding), m_cd(kNone), m_utf8(IsUtf8Name(encoding)) {
    if (!m_utf8) m_cd = iconv_open("UTF-8", encoding.c_str());
}

CTextDecoder::~CTextDecoder() {
    if (m_cd != kNone) iconv_close(static_cast<iconv_t>(m_cd));
}

bool CTextDecoder::Usable() const { return m_utf8 || m_cd != kNone; }

bool CTextDecoder::Known(const std::string& encoding) {
    if (IsUtf8Name(encoding)) return true;
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == kNone) return false;
    iconv_close(cd);
    return true;
}

bool CTextDecoder::Append(std::string_view text, std::string& out) {
    if (m_utf8 || m_cd == kNone) return AppendCheckedUtf8(text, out);
    // Every code page a table is written in reads ASCII as ASCII.
    if (IsAscii(text)) return AppendCheckedUtf8(text, out);
    // Decoded into UTF-8 first; what iconv gives is UTF-8, but may hold control characters.
    std::string decoded;
    decoded.reserve(text.size() * 2);
    const bool replaced = IconvAppend(static_cast<iconv_t>(m_cd), text, decoded, kReplacement);
    return AppendCheckedUtf8(decoded, out) || replaced;
}
