#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <iostream>

#include "app/cli/cli.h"

int main(int argc, char** argv) {
    // Paths and attribute texts are in the user's locale; numbers never depend on it.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    CliTerminal terminal;
    terminal.errIsTerminal = isatty(STDERR_FILENO) == 1;
    winsize size{};
    if (terminal.errIsTerminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        terminal.columns = size.ws_col;
    return RunCommandLine(argc, argv, std::cout, std::cerr, terminal);
}
