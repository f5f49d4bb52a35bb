#pragma once
// The command line's commands and options, in one table: the parser reads the words of a
// command line by it, and --help (and so the manual page help2man makes from it, and the
// bash completion that reads it) is printed from it.
#include <string>
#include <vector>

#include "app/request.h"

// Everything a command line can ask for.
struct CommandLine {
    ConversionRequest request;  // convert's request; info reads its coordinates only
    bool quiet = false;         // convert: no progress bar
    bool all = false;           // fields: every field, described
    bool help = false;          // --help after the command: that command's help, nothing else
    std::vector<std::string> paths;  // the command's paths, in order
    std::vector<std::string> given;  // the options given, in order
};

// What an option takes after it.
enum class OptionTakes {
    Nothing,       // a switch
    Value,         // the next word, whatever it begins with
    OptionalList,  // the next word unless that begins with "--" (or there is none)
};

struct CliOption {
    const char* name;  // "--height"
    const char* arg;   // as --help shows it ("TEXT", "stored"); null for a switch
    OptionTakes takes;
    const char* needs;  // for a missing value: "--height needs <needs>"
    // Takes the value (null when none follows) into the line; empty, or the usage error when
    // the value is none.
    std::string (*apply)(CommandLine& line, const std::string* value);
    std::vector<const char*> help;  // lines of its description in --help
    // An option that would do nothing in the given combination is a usage error: one that
    // works only beside onlyWith, or that notWith overrides. because says why.
    const char* onlyWith = nullptr;
    const char* notWith = nullptr;
    const char* because = nullptr;
    // The names it takes, listed after the commands in --help (for the completion); null
    // when its value is free.
    std::vector<std::string> (*values)() = nullptr;
};

struct CliCommand {
    const char* name;      // "convert"
    const char* operands;  // after the name on the usage line: "SHP KML|-"
    const char* heading;   // the command as its block in --help begins: "convert SHP KML"
    std::vector<const char*> help;     // lines of its description
    std::vector<const char*> options;  // the options it takes, by name
    bool listsOptions;                 // its options listed below it (else its text tells them)
    std::vector<const char*> notes;    // lines after its options
    std::size_t places;                // paths it takes at most
    bool emptyPathIsNone;              // an empty word leaves its place open (convert's SHP may be empty)
    // The usage error for a word past its last path.
    std::string (*tooMany)(const std::string& word);
    // The usage error when the line is not complete, or empty.
    std::string (*complete)(const CommandLine& line);
    // Its first path may come several times (convert's SHP...): every path but the last is one.
    bool repeatsFirst = false;
};

// The commands, in the order --help lists them.
const std::vector<CliCommand>& CliCommands();
// The command of that name; null when there is none.
const CliCommand* FindCommand(const std::string& name);

// The option of that name that command takes; null when it takes none.
const CliOption* FindOption(const CliCommand& command, const std::string& name);

// Reads argv[2..] as the words of command: its options and paths. Empty, or the usage error.
// A --help (or -h) where an option may stand ends the reading with line.help set.
std::string ParseCommandLine(const CliCommand& command, int argc, const char* const* argv, CommandLine& line);

// "Usage: vantrel-cli convert SHP KML|- [OPTION]...", one line per command, and the options
// before any command.
std::string UsageText();
// The whole of --help, after the usage.
std::string HelpText();
// The help of one command (`vantrel-cli convert --help`): its usage line, its block of
// --help and the names its options take.
std::string CommandHelpText(const CliCommand& command);
