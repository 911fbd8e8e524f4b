// Writes a shell's completion script for tolvik-cli, at build time:
//   tolvik-cli-completions bash|zsh|fish OUTPUT
#include "cli/OptionTable.h"

#include <cstdio>
#include <fstream>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: tolvik-cli-completions bash|zsh|fish OUTPUT\n", stderr);
        return 2;
    }
    const std::string_view shell = argv[1];
    std::string script;
    if (shell == "bash")
        script = tolvik::BashCompletion();
    else if (shell == "zsh")
        script = tolvik::ZshCompletion();
    else if (shell == "fish")
        script = tolvik::FishCompletion();
    else {
        std::fprintf(stderr, "tolvik-cli-completions: no shell %s\n", argv[1]);
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << script;
    out.close();
    if (!out) {
        std::fprintf(stderr, "tolvik-cli-completions: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
