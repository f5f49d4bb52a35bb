#include "bench/vertexline.h"

#include <cstdint>
#include <cstring>

#include "app/kml/vertexformat.h"
#include "common/fixed6.h"

namespace {

// Every vertex of a placemark stands at the same height, so the height's text is kept from
// line to line and formatted again only when the height's bits change. One per thread, so
// writers on several threads never share it.
struct HeightText {
    std::uint64_t bits = 0;
    std::size_t size = 0;  // 0 until the first height is formatted
    char text[kFixed6MaxChars];
};

thread_local HeightText t_height;

}  // namespace

// The line is built on the stack and appended in one piece.
void AppendVertexLine(std::string& out, double x, double y, double height) {
    std::uint64_t bits;
    std::memcpy(&bits, &height, sizeof bits);
    HeightText& h = t_height;
    if (h.size == 0 || h.bits != bits) {
        h.bits = bits;
        h.size = static_cast<std::size_t>(FormatFixed6(h.text, height) - h.text);
    }
    char line[kVertexLineMaxChars];
    char* const end = WriteVertexLine(line, x, y, std::string_view(h.text, h.size));
    out.append(line, static_cast<std::size_t>(end - line));
}
