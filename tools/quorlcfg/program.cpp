// program.cpp — quorlcfg [PORT] PRINTER [--show] [--set NAME=VALUE]... [--unset NAME]...
// [--halftone FILE] [--test-card [--output FILE]]. Without options it shows the values, and
// on a terminal lets a person change them.
#include "program.h"

#include <CLI/CLI.hpp>

#include <istream>
#include <ostream>

#include "config_values.h"
#include "test_card.h"
#include "wide.h"

namespace {

// Parses the command line, reads the printer's values, then applies the sets, the unsets, the
// halftone file and the test card in that order, stopping at the first failure. Changes written
// before a failure stay on the printer. ApplySet and ApplyUnset write to the printer first and
// then update the shared PrinterConfiguration, so each later check and display sees the values as
// they now stand. A run that asks for no change shows the values instead, or on a terminal enters
// the Converse loop.
struct Options {
    std::vector<std::string> positional;  // [PORT] PRINTER
    bool show = false;
    std::vector<std::string> sets;
    std::vector<std::string> unsets;
    std::string halftone;
    bool testCard = false;
    std::string output;
};

// A whole decimal number; false when the text is anything else.
bool ParseNumber(const std::string& text, long* value) {
    if (text.empty()) return false;
    std::size_t used = 0;
    try {
        *value = std::stol(text, &used, 10);
    } catch (const std::exception&) {
        // stol throws both for text without a number and for one too large for a long.
        return false;
    }
    // stol stops at the first character that does not fit: "12x" uses 2 of 3 characters and is
    // refused. A sign passes, so "-5" is left for CheckAreaValue to refuse.
    return used == text.size();
}

// One NAME=VALUE of --set, checked against the values as they stand and written.
bool ApplySet(PrinterConfiguration& config, const std::string& assignment, std::string* error) {
    const std::size_t equals = assignment.find('=');
    // Without an equals sign this takes the whole text as the name; the test below returns before
    // equals + 1 is used.
    const std::string name = assignment.substr(0, equals);
    const int index = AreaIndex(name);
    if (equals == std::string::npos || index < 0) {
        *error = assignment + ": expected NAME=VALUE with NAME one of cfgPrintingArea1, cfgPrintingArea2, "
                 "cfgErasingArea1, cfgErasingArea2 (the halftone setup comes with --halftone FILE)";
        return false;
    }
    long value = 0;
    if (!ParseNumber(assignment.substr(equals + 1), &value)) {
        *error = assignment + ": the value must be a whole number";
        return false;
    }
    // Each assignment is checked against the other end as it stands, so order matters: to move an
    // area from 100-200 to 300-400 the end must be set first, because a start of 300 is refused
    // while the end is 200.
    if (!CheckAreaValue(config, index, value, error) || !WriteAreaValue(config.printer, index, value, error)) return false;
    config.areas[index] = value;
    return true;
}

// Takes the halftone setup's name as well as the area names. The copy in config is cleared only
// once the printer's value is gone, so a failure leaves both alike.
bool ApplyUnset(PrinterConfiguration& config, const std::string& name, std::string* error) {
    if (name == kHalftoneSetup) {
        // The empty path asks WriteHalftoneSetup to remove the record.
        if (!WriteHalftoneSetup(config.printer, "", error)) return false;
        config.halftone.reset();
        return true;
    }
    const int index = AreaIndex(name);
    if (index < 0) {
        *error = name + ": not a configuration value";
        return false;
    }
    if (!WriteAreaValue(config.printer, index, std::nullopt, error)) return false;
    config.areas[index].reset();
    return true;
}

// The interactive loop: the values, then a choice, until the person quits.
void Converse(PrinterConfiguration& config, std::istream& in, std::ostream& out) {
    for (;;) {
        // Drawn from config, which the Apply functions keep up to date, so the printer is not read
        // again each round.
        out << "\n" << DescribeConfiguration(config)
            << "\nChange: 1-4 an area value, 5 remove one, t print a test card, q quit > " << std::flush;
        std::string choice;
        // End of input quits just as q does; without this test the loop would never end on a
        // closed input.
        if (!std::getline(in, choice) || choice == "q") return;
        std::string error;
        if (choice == "t") {
            out << (PrintTestCard(config, u"", &error) ? "The test card went to the printer.\n" : error + "\n");
        } else if (choice.size() == 1 && choice[0] >= '1' && choice[0] <= '4') {
            const int index = choice[0] - '1';
            out << kAreaValues[index].name << " (" << kAreaValues[index].meaning << "), 0 to " << kCardLengthTenths
                << " tenths of a millimetre > " << std::flush;
            std::string text;
            if (!std::getline(in, text)) return;
            // Goes through ApplySet so that typed values meet the same checks as --set; a refusal
            // shows its reason and returns to the menu.
            if (!ApplySet(config, std::string(kAreaValues[index].name) + "=" + text, &error)) out << error << "\n";
        } else if (choice == "5") {
            out << "Value to remove (a name) > " << std::flush;
            std::string name;
            if (!std::getline(in, name)) return;
            if (!ApplyUnset(config, name, &error)) out << error << "\n";
        } else {
            out << "Choose 1, 2, 3, 4, 5, t or q.\n";
        }
    }
}

}  // namespace

int RunQuorlcfg(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
                bool interactive) {
    CLI::App app{"quorlcfg: the configuration values of a QUORL card printer"};
    Options o;
    app.add_option("PRINTER", o.positional, "[PORT] PRINTER: the printer (its port as the driver passes it)")
        ->required()
        ->expected(1, 2);
    app.add_flag("--show", o.show, "List the values as NAME=VALUE lines and change nothing else");
    app.add_option("--set", o.sets, "Set an area value (tenths of a millimetre, 0 to 861): NAME=VALUE");
    app.add_option("--unset", o.unsets, "Remove a value (an area value or \"Halftone setup\")");
    app.add_option("--halftone", o.halftone, "Store the halftone setup record read from FILE (1 to 132 bytes)");
    app.add_flag("--test-card", o.testCard, "Print a card that shows the printing and erasing areas");
    app.add_option("--output", o.output, "With --test-card: write the job into FILE instead of the printer");
    // CLI11 takes a vector of arguments in reverse order, last one first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // CLI11 prints the help or the error itself. Its result is 0 for a help request; its other
        // codes all become kExitUsage.
        return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    }
    std::u16string printer;
    // The printer is the last positional, whether or not a port precedes it; the port is accepted
    // but not used.
    if (!Utf8ToWide(o.positional.back(), &printer)) {
        err << "quorlcfg: the printer name is not UTF-8 text\n";
        return kExitUsage;
    }
    PrinterConfiguration config;
    std::string error;
    bool ok = ReadConfiguration(printer, &config, &error);
    // Once ok is false the remaining assignments are skipped, and error keeps the first reason.
    for (const std::string& set : o.sets) ok = ok && ApplySet(config, set, &error);
    for (const std::string& unset : o.unsets) ok = ok && ApplyUnset(config, unset, &error);
    if (ok && !o.halftone.empty() && (ok = WriteHalftoneSetup(config.printer, o.halftone, &error))) {
        // WriteHalftoneSetup does not hand back the bytes it stored, so config is read anew for
        // --show.
        ok = ReadConfiguration(printer, &config, &error);
    }
    // Comes after the changes, so the card shows the new areas.
    if (ok && o.testCard) {
        std::u16string output;
        ok = Utf8ToWide(o.output, &output) && PrintTestCard(config, output, &error);
    }
    if (!ok) {
        err << "quorlcfg: " << error << "\n";
        return kExitFailed;
    }
    // A test card counts as a change: such a run lists nothing unless --show is given, and never
    // starts the conversation.
    const bool changed = !o.sets.empty() || !o.unsets.empty() || !o.halftone.empty() || o.testCard;
    if (o.show) {
        out << ListConfiguration(config);
    } else if (interactive && !changed) {
        Converse(config, in, out);
    } else if (!changed) {
        out << DescribeConfiguration(config);
    }
    return kExitOk;
}
