// main.cpp — quorlcfg: the configuration program the printer property page starts.
#include <unistd.h>

#include <iostream>

#include "program.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
    return RunQuorlcfg(args, std::cin, std::cout, std::cerr, interactive);
}
