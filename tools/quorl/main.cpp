// main.cpp — the quorl program: one subcommand per job.
#include <CLI/CLI.hpp>

#include "view_command.h"

int main(int argc, char** argv) {
    CLI::App app{"quorl — card printer tools"};
    app.require_subcommand(1);
    AddViewCommand(app);
    CLI11_PARSE(app, argc, argv);
    return 0;
}
