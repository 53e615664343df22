// printer_command.cpp — `quorl printer ...`: the printer store through the spooler.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

#include "commands.h"
#include "errors.h"
#include "messages.h"
#include "options.h"
#include "printer_capabilities.h"
#include "printers.h"
#include "ui_driver.h"
#include "wide.h"
#include "winspool.h"

namespace {

// Builds the `quorl printer` subcommands and carries out their work on the printer store.
// AddPrinterCommand binds the options to one shared PrinterArguments, and AddWork ties each
// subcommand to a function with the PrinterWork signature. Such a function turns the texts into
// wide names, checks them and calls the store or the driver. It has two ways to fail: returning
// false with a reason gives kExitFailure, while throwing a UsageMistake through Mistake gives
// kExitUsage and a pointer to the help. Both end in AddWork's callback, which prints the message
// and throws the status.
struct PrinterArguments {
    std::string name;
    std::string port;
    std::string driver;
    bool queued = false;
    bool direct = false;
    std::string value;
    std::string number;
    std::string file;
    bool portGiven = false;    // --port was on the command line (perhaps empty)
    bool driverGiven = false;  // --driver was
};

// A value of the command line that cannot be used: the command ends with a usage error.
struct UsageMistake {
    std::string message;
};
// Being noreturn, it can stand where a function would otherwise need a return, as at the end of
// SetData. The callback in AddWork catches what it throws, so call it only from code that runs
// under that callback.
[[noreturn]] void Mistake(std::string message) { throw UsageMistake{std::move(message)}; }

// A printer command's work: false with the reason; a UsageMistake for a wrong command line.
using PrinterWork = std::function<bool(const PrinterArguments&, CommandContext&, std::string* error)>;

// The printer named on the command line, or the default one when none is named.
bool NamedPrinter(const PrinterArguments& args, std::u16string* name, std::string* error) {
    // The fallback to the default printer serves Show. Remove, Set and the data commands read
    // args.name themselves, so they do not change a printer the user did not name.
    if (args.name.empty()) return DefaultPrinterName(name, error);
    return ReadWide("printer name", args.name, name, error);
}

// A new printer's name or port, or a new driver, read and checked; false with the reason.
void ReadNewName(const std::string& text, std::u16string* name) {
    // ReadWide comes first because CheckPrinterName looks at the name it filled. Either failure is
    // a wrong command line, not a failed command.
    if (std::string error; !ReadWide("printer name", text, name, &error) || !CheckPrinterName("printer name", *name, &error))
        Mistake(error);
}
void ReadPort(const std::string& text, std::u16string* port) {
    // Needed although `add` requires --port: the parser accepts `--port ""` as given.
    if (text.empty()) Mistake("--port: the port is empty; give a file (FILE:path or a path) or a device");
    if (std::string error; !ReadWide("--port", text, port, &error)) Mistake(error);
}
void ReadDriver(const std::string& text, std::u16string* driver) {
    if (std::string error; !ReadWide("--driver", text, driver, &error)) Mistake(error);
    // The comparison is exact, so another spelling of the driver's name is refused too.
    if (*driver != kDefaultDriverName)
        Mistake("--driver: there is no driver \"" + text + "\"; the driver is " + WideToUtf8(kDefaultDriverName));
}

// Two digits a byte with spaces between: the bytes 10 and 255 give "0A FF". The width holds for
// one output only, so it is set anew for each byte, after the separator. The int keeps the byte
// from being written as a character.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::ostringstream text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text << (i == 0 ? "" : " ") << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int{bytes[i]};
    return text.str();
}

// A data value as the user reads it: a 4-byte integer as its number, text as text, and
// other records by their size.
std::string ValueText(const PrinterValue& value) {
    const std::vector<std::uint8_t>& b = value.bytes;
    // A REG_DWORD of another length is not read as a number; it falls through to the size and
    // bytes at the end.
    if (value.type == REG_DWORD && b.size() == 4) {
        // The lowest byte comes first, and the result is shown signed: the bytes FE FF FF FF read
        // as -2.
        const auto bits = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                          static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        return std::to_string(static_cast<std::int32_t>(bits));
    }
    if (value.type == REG_SZ) {
        std::u16string text;
        // Builds each character from two bytes, the low one first; an odd byte at the end is left
        // out. The zeros that end the stored text are then removed so that they do not show inside
        // the quotes.
        for (std::size_t i = 0; i + 1 < b.size(); i += 2) text.push_back(static_cast<char16_t>(b[i] | b[i + 1] << 8));
        while (!text.empty() && text.back() == u'\0') text.pop_back();
        return "\"" + WideToUtf8(text) + "\"";
    }
    // Up to 16 bytes are also written out, so three bytes may read "3 bytes: 01 02 03"; a longer
    // record shows only its size.
    return std::to_string(b.size()) + " bytes" + (b.size() <= 16 ? ": " + Hex(b) : "");
}

bool List(const PrinterArguments&, CommandContext& ctx, std::string* error) {
    std::vector<std::u16string> names;
    if (!ListPrinters(&names, error)) return false;
    for (const std::u16string& name : names) ctx.out << WideToUtf8(name) << "\n";
    return true;
}

bool Show(const PrinterArguments& args, CommandContext& ctx, std::string* error) {
    std::u16string name;
    PrinterDetails details;
    if (!NamedPrinter(args, &name, error) || !ReadPrinter(name, &details, error)) return false;
    // The store marks direct printing with an attribute; a printer without it is queued.
    const bool queued = (details.attributes & PRINTER_ATTRIBUTE_DIRECT) == 0;
    ctx.out << "Name:        " << WideToUtf8(details.name) << "\n"
            << "Port:        " << WideToUtf8(details.port) << "\n"
            << "Driver:      " << WideToUtf8(details.driver) << "\n"
            << "Jobs:        " << (queued ? "queued (sent when they end)" : "direct (sent as they are made)") << "\n"
            << "Device mode: " << (details.devmodeBytes == 0 ? "none" : std::to_string(details.devmodeBytes) + " bytes")
            << "\n";
    for (const PrinterValue& value : details.values)
        ctx.out << WideToUtf8(value.name) << ": " << ValueText(value) << "\n";
    // Comes last, so when the driver cannot be loaded the printer's own lines are already written
    // and the command still fails. It takes the name from the store, not the one typed.
    return ShowCapabilities(details.name, ctx.out, error);
}

// Adds the printer with queued jobs, as a spooler adds one, and then, as a spooler does
// when a printer is installed, tells the interface driver, which makes it print directly.
bool Add(const PrinterArguments& args, CommandContext&, std::string* error) {
    NewPrinter printer;
    printer.queued = true;
    ReadNewName(args.name, &printer.name);
    ReadPort(args.port, &printer.port);
    // Without --driver the field keeps the value NewPrinter gives it.
    if (args.driverGiven) ReadDriver(args.driver, &printer.driver);
    UiDriver ui;
    // The order matters: the driver is loaded first, so a load that fails adds no printer, and
    // InitializePrinter needs the printer to be in the store already.
    return ui.Load(u"", error) && AddPrinter(printer, error) && InitializePrinter(ui, printer.name, error);
}

bool Remove(const PrinterArguments& args, CommandContext&, std::string* error) {
    std::u16string name;
    return ReadWide("printer name", args.name, &name, error) && RemovePrinter(name, error);
}

bool Set(const PrinterArguments& args, CommandContext&, std::string* error) {
    std::u16string name;
    PrinterChange change;
    if (!ReadWide("printer name", args.name, &name, error)) return false;
    // emplace creates the string inside the optional for ReadPort to fill. A field left without a
    // value means that setting is not to be changed.
    if (args.portGiven) ReadPort(args.port, &change.port.emplace());
    if (args.driverGiven) ReadDriver(args.driver, &change.driver.emplace());
    // The parser refuses --queued together with --direct, so once one of them is given args.queued
    // alone tells which: true for --queued, false for --direct.
    if (args.queued || args.direct) change.queued = args.queued;
    // Tests whether the fields were set, not what they hold, so `--direct` alone is a change
    // although it stores false.
    if (!change.port && !change.driver && !change.queued)
        Mistake("nothing to change: give --port, --driver, --direct or --queued");
    return ChangePrinter(name, change, error);
}

// Reads a halftone setup record: at most kMaxHalftoneSetup bytes.
// Only a regular file is read: a FIFO or device is refused without waiting on it.
bool ReadSetupFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
    // O_NONBLOCK lets open return at once on a FIFO that has no writer. The fstat below then
    // judges the file that was opened instead of looking up the path again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = path + ": not a regular file";
        return false;
    }
    // From here on the stream owns the descriptor, and fclose closes both on every return. If
    // fdopen fails there is no stream to do so, and the descriptor is closed by hand.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
    if (!file) {
        ::close(fd);
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // Room for one byte beyond the limit shows a file that is too long without reading all of it:
    // kMaxHalftoneSetup bytes pass, one more is refused below. The second resize cuts the vector
    // to what was read.
    bytes->resize(kMaxHalftoneSetup + 1);
    bytes->resize(std::fread(bytes->data(), 1, bytes->size(), file.get()));
    // fread returns a short count both at the end of the file and on an error; only ferror tells
    // them apart.
    if (std::ferror(file.get())) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (bytes->empty() || bytes->size() > kMaxHalftoneSetup) {
        *error = path + ": a halftone setup has 1 to " + std::to_string(kMaxHalftoneSetup) + " bytes" +
                 (bytes->empty() ? ", the file is empty" : ", the file is longer");
        return false;
    }
    return true;
}

bool SetData(const PrinterArguments& args, CommandContext&, std::string* error) {
    std::u16string name;
    std::u16string value;
    if (!ReadWide("printer name", args.name, &name, error) || !ReadWide("value name", args.value, &value, error))
        return false;
    const std::string range = std::to_string(kMinAreaValue) + " to " + std::to_string(kMaxAreaValue);
    // The name decides the form of the value: the area values take NUMBER and refuse --file, while
    // the halftone setup takes --file and refuses NUMBER.
    if (IsAreaValueName(value)) {
        if (!args.file.empty()) Mistake(args.value + ": give the value as a number (" + range + "), not with --file");
        if (args.number.empty()) Mistake(args.value + ": the number to set is missing (" + range + ")");
        long number = 0;
        // ReadWhole's message is passed on as a mistake, so a text that is no number ends with a
        // usage error, like a number out of range.
        if (!ReadWhole(args.value, args.number, &number, error)) Mistake(*error);
        if (number < kMinAreaValue || number > kMaxAreaValue)
            Mistake(args.value + ": " + args.number + " is out of range (" + range + ")");
        return SetAreaValue(name, value, number, error);
    }
    if (value == kHalftoneSetupName) {
        if (args.file.empty())
            Mistake(args.value + ": the record to set is missing; give it with --file FILE (at most " +
                    std::to_string(kMaxHalftoneSetup) + " bytes)");
        if (!args.number.empty()) Mistake(args.value + ": give the record with --file FILE, not as a number");
        std::vector<std::uint8_t> record;
        // An unreadable or oversized file is a failure and not a usage mistake: it returns false,
        // and the help is not mentioned.
        return ReadSetupFile(args.file, &record, error) && SetHalftoneSetup(name, record, error);
    }
    Mistake(args.value + ": quorl sets only cfgPrintingArea1, cfgPrintingArea2, cfgErasingArea1, cfgErasingArea2 "
             "and \"Halftone setup\"");
}

// Shows the default printer, or makes the named one the default.
bool Default(const PrinterArguments& args, CommandContext& ctx, std::string* error) {
    std::u16string name;
    // An empty name means show, so the same command reads the default or sets it depending on
    // NAME.
    if (args.name.empty()) {
        if (!DefaultPrinterName(&name, error)) return false;
        ctx.out << WideToUtf8(name) << "\n";
        return true;
    }
    return ReadWide("printer name", args.name, &name, error) && SetDefaultPrinterName(name, error);
}

bool UnsetData(const PrinterArguments& args, CommandContext&, std::string* error) {
    std::u16string name;
    std::u16string value;
    // Unlike SetData it passes any value name on, so values that quorl does not set can be removed
    // too.
    return ReadWide("printer name", args.name, &name, error) && ReadWide("value name", args.value, &value, error) &&
           DeletePrinterValue(name, value, error);
}

// Adds a printer subcommand whose callback runs `work`.
CLI::App* AddWork(CLI::App* printer, const char* name, const char* help, std::shared_ptr<PrinterArguments> args,
                  CommandContext& ctx, PrinterWork work) {
    CLI::App* command = printer->add_subcommand(name, help);
    // Runs after AddWork has returned, so args and work are held by copy. `name` is copied only as
    // a pointer, and its text must outlive the app; the calls below pass literals.
    command->callback([args, &ctx, work, name] {
        std::string error;
        int status = 0;
        try {
            if (!work(*args, ctx, &error)) status = kExitFailure;
        } catch (const UsageMistake& mistake) {
            error = mistake.message + " (see quorl printer " + name + " --help)";
            status = kExitUsage;
        }
        if (status != 0) {
            WriteError(ctx.err, error);
            throw CLI::RuntimeError(status);
        }
    });
    return command;
}

}  // namespace

void AddPrinterCommand(CLI::App& app, CommandContext& ctx) {
    // One object for all the subcommands, each filling just the fields it binds. They do not get
    // in each other's way because a run takes a single subcommand.
    auto args = std::make_shared<PrinterArguments>();
    CLI::App* printer = app.add_subcommand("printer", "List, show, add, change and remove printers");
    // CLI11 takes a positive number as an exact count: none or two subcommands are refused.
    printer->require_subcommand(1);

    AddWork(printer, "list", "The printers' names, one a line (see `quorl printer default`)", args, ctx, List);

    CLI::App* byDefault =
        AddWork(printer, "default", "Show the default printer, or make the named printer the default", args, ctx,
                Default);
    byDefault->add_option("NAME", args->name, "The printer to make the default");

    CLI::App* show = AddWork(printer, "show", "A printer's port, driver, spooling and data values", args, ctx, Show);
    show->add_option("NAME", args->name, "The printer (default: the default printer)");

    // The driver makes every printer it is installed on print directly; `set --queued` can
    // change that afterwards.
    CLI::App* add = AddWork(printer, "add", "Add a printer (it prints directly; see set --queued)", args, ctx, Add);
    add->add_option("NAME", args->name, "The new printer's name")->required();
    add->add_option("--port", args->port, "Where its jobs go: a file (FILE:path or a path) or a device")
        ->required()
        ->each([args](const std::string&) { args->portGiven = true; });
    add->add_option("--driver", args->driver, "Its driver's name (default MV7, the only one)")
        ->each([args](const std::string&) { args->driverGiven = true; });

    AddPrinterPropertiesCommand(*printer, ctx);

    CLI::App* remove = AddWork(printer, "remove", "Remove a printer", args, ctx, Remove);
    remove->add_option("NAME", args->name, "The printer")->required();

    CLI::App* set = AddWork(printer, "set", "Change a printer's port, driver or spooling", args, ctx, Set);
    set->add_option("NAME", args->name, "The printer")->required();
    // The callback marks the option as given even when its text is empty, so Set passes `--port
    // ""` to ReadPort, which refuses it, instead of ignoring it.
    set->add_option("--port", args->port, "Its new port")->each([args](const std::string&) {
        args->portGiven = true;
    });
    set->add_option("--driver", args->driver, "Its new driver's name")->each([args](const std::string&) {
        args->driverGiven = true;
    });
    CLI::Option* queued = set->add_flag("--queued", args->queued, "Keep each job until it ends");
    // The exclusion is what lets Set read both flags from args.queued; without it, giving both
    // would quietly count as --queued.
    set->add_flag("--direct", args->direct, "Send each job as it is made")->excludes(queued);

    CLI::App* setData = AddWork(printer, "set-data", "Set a printer-data value the driver reads", args, ctx, SetData);
    setData->add_option("NAME", args->name, "The printer")->required();
    setData->add_option("VALUE", args->value,
                        "cfgPrintingArea1, cfgPrintingArea2, cfgErasingArea1, cfgErasingArea2 (a number), or "
                        "\"Halftone setup\" (with --file)")
        ->required();
    // Neither NUMBER nor --file is required here, since VALUE decides which of them is needed;
    // SetData makes that check.
    setData->add_option("NUMBER", args->number, "The area value, " + std::to_string(kMinAreaValue) + " to " +
                                                    std::to_string(kMaxAreaValue));
    setData->add_option("--file", args->file,
                        "The halftone setup record, at most " + std::to_string(kMaxHalftoneSetup) + " bytes");

    CLI::App* unsetData = AddWork(printer, "unset-data", "Remove a printer-data value", args, ctx, UnsetData);
    unsetData->add_option("NAME", args->name, "The printer")->required();
    unsetData->add_option("VALUE", args->value, "The value's name")->required();
}
