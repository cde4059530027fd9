#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A command-line reader driven by a table of options (GNU long options through getopt_long):
// the program lists its options once and asks afterwards which were given and with what.

struct HJKOption {
    const char* name;      // long name, used as --name
    char letter;           // short form -x, 0 for none
    const char* argument;  // what its argument is called in the help ("DIR"); null when it takes none
    const char* help;      // one line for the help text
};

class CHJKCommandLine {
public:
    CHJKCommandLine(const HJKOption* options, int count);

    // Reads the arguments after argv[0]. Returns 0 when every one was understood, else -1 and
    // Error() says what was wrong. A later use of the same option replaces its argument.
    int Parse(int argc, char** argv);
    bool Given(const char* name) const;
    // The option's argument, or null when it was not given or takes none.
    const char* Argument(const char* name) const;
    const std::string& Error() const { return error; }
    // One line per option: "  -h, --help        show this help and exit".
    void PrintOptions(FILE* out) const;

private:
    int Find(const char* name) const;

    const HJKOption* options;
    int count;
    std::vector<bool> given;
    std::vector<std::string> arguments;
    std::string error;
};
