// command_line.cpp — running one command line and turning its outcome into an exit status.
#include "commands.h"

#include <ostream>

int RunCommandLine(CLI::App& app, const std::vector<std::string>& args, CommandContext& ctx) {
    // CLI11 wants the arguments after the program's name, last one first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    if (!reversed.empty()) reversed.pop_back();
    try {
        app.parse(reversed);
    } catch (const CLI::RuntimeError& e) {
        return e.get_exit_code();
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, ctx.out, ctx.err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, ctx.out, ctx.err);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e, ctx.out, ctx.err);
        ctx.err << "quorl: " << e.what() << " (see --help)\n";
        return kExitUsage;
    }
    return 0;
}
