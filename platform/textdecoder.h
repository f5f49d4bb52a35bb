#pragma once
// Text of a known encoding turned into UTF-8 that is always valid and always allowed in XML,
// through iconv: a byte sequence the encoding does not know, and a character XML 1.0
// forbids (most control characters), each become U+FFFD.
#include <string>
#include <string_view>

class CTextDecoder {
public:
    // encoding: a name iconv knows ("CP949", "UTF-8", "ISO-8859-1"). Usable() is false when
    // iconv does not know it.
    explicit CTextDecoder(const std::string& encoding);
    ~CTextDecoder();
    CTextDecoder(const CTextDecoder&) = delete;
    CTextDecoder& operator=(const CTextDecoder&) = delete;

    bool Usable() const;
    const std::string& Encoding() const { return m_encoding; }

    // Appends text decoded to out; true when anything had to be replaced.
    bool Append(std::string_view text, std::string& out);

    // True when iconv knows the encoding.
    static bool Known(const std::string& encoding);

private:
    std::string m_encoding;
    void* m_cd;  // iconv_t
    bool m_utf8;
};
