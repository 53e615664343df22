// command_line.cpp — running one command line and turning its outcome into an exit status.
// CLI11's own texts never reach the user: every parse error is said again in quorl's words.
#include <ostream>

#include "commands.h"
#include "messages.h"
#include "version.h"
#include "view_command.h"

namespace {

// The names of a command's sub-commands.
std::vector<std::string> SubcommandNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

// "quorl printer" for the printer command.
std::string CommandPath(const CLI::App* command) {
    std::string path = command->get_name();
    for (const CLI::App* up = command->get_parent(); up != nullptr; up = up->get_parent())
        path = up->get_name() + " " + path;
    return path;
}

// The deepest sub-command the command line chose.
const CLI::App* ChosenCommand(const CLI::App& app) {
    const CLI::App* command = &app;
    for (;;) {
        const std::vector<CLI::App*> chosen = command->get_subcommands();
        if (chosen.empty()) return command;
        command = chosen.front();
    }
}

// The long names of a command's options, for suggestions.
std::vector<std::string> OptionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options())
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    return names;
}

// The message for an option the command does not have, with the nearest one it has.
std::string UnknownOption(const std::string& given, const CLI::App& command) {
    const std::string option = given.substr(0, given.find('='));
    const std::string nearest = NearestWord(option, OptionNames(command));
    return "unknown option \"" + option + "\"" + (nearest.empty() ? "" : "; did you mean \"" + nearest + "\"?");
}

// Whether the command has the option ("-h", "--help", "--version=..." by its name).
bool HasOption(const CLI::App& command, const std::string& given) {
    const std::string option = given.substr(0, given.find('='));
    for (const CLI::Option* o : command.get_options()) {
        for (const std::string& name : o->get_lnames())
            if (option == "--" + name) return true;
        for (const std::string& name : o->get_snames())
            if (option == "-" + name) return true;
    }
    return false;
}

// Checks the command words before CLI11 sees them: each word where a sub-command belongs
// must be one, and an option there must be the command's own (CLI11 would only say that a
// command is missing). False with the message and the command it concerns.
bool CheckCommandWords(const CLI::App& app, const std::vector<std::string>& args, const CLI::App** at,
                       std::string* error) {
    const CLI::App* command = &app;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::vector<std::string> names = SubcommandNames(*command);
        if (names.empty()) break;
        if (args[i].starts_with("-") && args[i].size() > 1) {
            if (HasOption(*command, args[i])) break;
            *at = command;
            *error = UnknownOption(args[i], *command);
            return false;
        }
        const CLI::App* sub = nullptr;
        for (const CLI::App* candidate : command->get_subcommands([](const CLI::App*) { return true; }))
            if (candidate->get_name() == args[i]) sub = candidate;
        if (sub == nullptr) {
            *at = command;
            *error = "\"" + args[i] + "\" is not a " + CommandPath(command) + " command";
            const std::string nearest = NearestWord(args[i], names);
            *error += nearest.empty() ? "; try " + ListOfWords(names)
                                      : "; did you mean \"" + nearest + "\"?";
            return false;
        }
        command = sub;
    }
    return true;
}

// What a missing positional stands for.
std::string Missing(const std::string& name) {
    if (name == "IMAGE") return "no picture given";
    if (name == "JOB") return "no job file given";
    if (name == "NAME") return "no printer name given";
    if (name == "VALUE") return "no value name given";
    return name + " is missing";
}

// The name CLI11 put before the first ": " of its message, or the message's first word.
std::string NameIn(const std::string& message) {
    const std::size_t colon = message.find(": ");
    if (colon != std::string::npos) return message.substr(0, colon);
    return message.substr(0, message.find(' '));
}

// A parse error of the chosen command in quorl's words.
std::string Explain(const CLI::ParseError& e, const CLI::App& command) {
    const std::string message = e.what();
    if (dynamic_cast<const CLI::RequiredError*>(&e) != nullptr) {
        if (message.starts_with("A subcommand"))
            return "a command is missing: " + ListOfWords(SubcommandNames(command));
        return Missing(message.substr(0, message.find(" is required")));
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
        std::string name = NameIn(message);
        if (message.starts_with("Expected")) name = message.substr(message.find(" to ") + 4, std::string::npos);
        name = name.substr(0, name.find(','));
        return name + " needs a value";
    }
    if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr) {
        const std::size_t at = message.find(" excludes ");
        return message.substr(0, at) + " and " + message.substr(at + 10) + " cannot be given together";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        std::vector<std::string> extras = command.remaining();
        if (extras.empty()) extras.push_back(message.substr(message.rfind(": ") + 2));
        const std::string& extra = extras.front();
        if (extra.starts_with("-") && extra.size() > 1) return UnknownOption(extra, command);
        return "unexpected argument \"" + extra + "\"";
    }
    if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr) return message;
    if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr) return NameIn(message) + ": the value is not allowed";
    return "the command line cannot be read";
}

}  // namespace

namespace {

// quorl's commands by name, in the order --help lists them.
struct CommandAdder {
    const char* name;
    void (*add)(CLI::App&, CommandContext&);
};
constexpr CommandAdder kCommands[] = {{"print", &AddPrintCommand},
                                      {"printer", &AddPrinterCommand},
                                      {"settings", &AddSettingsCommand},
                                      {"view", &AddViewCommand}};

// --version and the help's footer: what the program has whichever commands it registers.
void AddProgramOptions(CLI::App& app, CommandContext& ctx) {
    app.require_subcommand(1);
    app.footer(kExitStatusHelp);
    app.add_flag_callback(
        "--version",
        [&ctx] {
            ctx.out << VersionText();
            throw CLI::Success();
        },
        "Show quorl's version and its drivers' versions");
}

}  // namespace

void AddQuorlCommands(CLI::App& app, CommandContext& ctx) {
    AddProgramOptions(app, ctx);
    for (const CommandAdder& command : kCommands) command.add(app, ctx);
}

void AddQuorlCommandsFor(CLI::App& app, CommandContext& ctx, const std::vector<std::string>& args) {
    // `quorl --version` alone needs none of the commands.
    if (args.size() == 2 && args[1] == "--version") {
        AddProgramOptions(app, ctx);
        return;
    }
    if (args.size() > 1) {
        for (const CommandAdder& command : kCommands) {
            if (args[1] != command.name) continue;
            AddProgramOptions(app, ctx);
            command.add(app, ctx);
            return;
        }
    }
    AddQuorlCommands(app, ctx);
}

int RunCommandLine(CLI::App& app, const std::vector<std::string>& args, CommandContext& ctx) {
    const CLI::App* at = &app;
    if (std::string error; !CheckCommandWords(app, args, &at, &error)) {
        WriteError(ctx.err, error + " (see " + CommandPath(at) + " --help)");
        return kExitUsage;
    }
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
    } catch (const CLI::Success&) {
        return 0;
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e, ctx.out, ctx.err);
        const CLI::App* command = ChosenCommand(app);
        WriteError(ctx.err, Explain(e, *command) + " (see " + CommandPath(command) + " --help)");
        return kExitUsage;
    }
    return 0;
}
