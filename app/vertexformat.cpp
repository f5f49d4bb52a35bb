#include "app/vertexformat.h"

#include "common/fixed6.h"

// The line is built on the stack and appended in one piece: one append per vertex instead of
// one per number and separator.
void AppendVertexLine(std::string& out, double x, double y, double height) {
    char line[3 * kFixed6MaxChars + 4];
    char* end = FormatFixed6(line, x);
    *end++ = ',';
    end = FormatFixed6(end, y);
    *end++ = ',';
    end = FormatFixed6(end, height);
    *end++ = '\r';
    *end++ = '\n';
    out.append(line, static_cast<std::size_t>(end - line));
}
