// view_command.h — `quorl view`: checks a job file and renders its cards as PNG files.
#pragma once

#include <CLI/CLI.hpp>

struct CommandContext;

// Registers the subcommand `view JOB [--dump] [--page] [--orientation O] [--lead N]
// [-o FILE] [--sheet FILE]` (JOB "-" reads standard input); it runs when parsed and ends
// with CLI::RuntimeError(1) when a check of the job failed or a file could not be read or
// written.
void AddViewCommand(CLI::App& app, CommandContext& ctx);
