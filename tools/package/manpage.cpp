// Writes the manual page veltorix(6) from its template with the OPTIONS entries made from the
// program's own option table, so that the page names every option the program takes with the same
// words as --help. Usage: manpage TEMPLATE OUTPUT; the template's line "@OPTIONS@" is replaced.
#include "app/HJKCommandLine.h"
#include "game/ProgramOptions.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Text for roff: hyphens as \- (so that options can be searched and copied) and backslashes doubled.
std::string Roff(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    return out;
}

std::string OptionEntries()
{
    int count = 0;
    const HJKOption* options = ProgramOptionTable(&count);
    std::string out;
    for (int i = 0; i < count; ++i) {
        const HJKOption& o = options[i];
        std::string name = "\\-\\-" + Roff(o.name);
        out += ".TP\n";
        if (o.letter && o.argument)
            out += ".BI \"\\-" + std::string(1, o.letter) + ", " + name + " \" " + Roff(o.argument) + "\n";
        else if (o.letter)
            out += ".BR \\-" + std::string(1, o.letter) + " \", \" " + name + "\n";
        else if (o.argument)
            out += ".BI " + name + " \" " + Roff(o.argument) + "\"\n";
        else
            out += ".B " + name + "\n";
        std::string help = o.help;
        if (!help.empty())
            help[0] = static_cast<char>(toupper(static_cast<unsigned char>(help[0])));
        out += Roff(help) + ".\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: manpage TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        fprintf(stderr, "manpage: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream page;
    std::string line;
    bool replaced = false;
    while (std::getline(in, line)) {
        if (line == "@OPTIONS@") {
            page << OptionEntries();
            replaced = true;
        } else {
            page << line << "\n";
        }
    }
    if (!replaced) {
        fprintf(stderr, "manpage: %s has no @OPTIONS@ line\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2]);
    out << page.str();
    return out.good() ? 0 : 1;
}
