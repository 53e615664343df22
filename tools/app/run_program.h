// run_program.h — a program of this system run with its arguments as they are (no shell
// reads them), its output and error output captured.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    bool started = false;
    int exitCode = -1;  // -1: it did not end normally
    std::string output;
    std::string errors;
};

// Runs `path` with `args` (the program's name first) in this program's environment and
// waits for it.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args);
