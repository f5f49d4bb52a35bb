#pragma once
// The vertex lines of the document: three numbers in fixed notation with six decimals.
#include <string>

// Appends "x,y,h" and CR LF to out, each number with the digits "%.6f" gives in the C
// locale, whatever the process locale.
void AppendVertexLine(std::string& out, double x, double y, double height);
