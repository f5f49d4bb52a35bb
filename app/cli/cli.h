#pragma once
// The command line: `vantrel-cli convert|fields|--help|--version`.
#include <iosfwd>

// Runs the command line in-process. Exit status: 0 done, 1 the conversion reported a
// problem, 2 a usage error.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
