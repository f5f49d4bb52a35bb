#include "app/vertexformat.h"

#include <charconv>

namespace {

void AppendFixed6(std::string& out, double value) {
    char buffer[400];  // the widest double in fixed notation is 309 digits plus 8
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

void AppendVertexLine(std::string& out, double x, double y, double height) {
    AppendFixed6(out, x);
    out.push_back(',');
    AppendFixed6(out, y);
    out.push_back(',');
    AppendFixed6(out, height);
    out.append("\r\n");
}
