#include <clocale>
#include <iostream>

#include "app/cli/cli.h"

int main(int argc, char** argv) {
    // Paths and attribute texts are in the user's locale; numbers never depend on it.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    return RunCommandLine(argc, argv, std::cout, std::cerr);
}
