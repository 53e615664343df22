// config_command.cpp — quoting of the configuration program's arguments.
#include "winnt/ui/config_command.h"

namespace {

// Appends one argument for the platform's command-line rules: bare when it has no blank,
// tab, line end or quote and is not empty; otherwise between quotes, each quote escaped
// and the backslashes before a quote or the closing quote doubled.
void AppendArgument(std::u16string& line, const std::u16string& argument, bool alwaysQuote) {
    const bool plain = !argument.empty() && argument.find_first_of(u" \t\n\v\r\"") == std::u16string::npos;
    if (plain && !alwaysQuote) {
        line += argument;
        return;
    }
    line += u'"';
    std::size_t backslashes = 0;
    for (WCHAR c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, u'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, u'\\');
    line += u'"';
}

}  // namespace

std::u16string ConfigurationCommandLine(const WCHAR* port, const WCHAR* printerName) {
    std::u16string line(kProgramName);
    line += u' ';
    AppendArgument(line, port != nullptr ? port : u"", false);
    line += u' ';
    AppendArgument(line, printerName != nullptr ? printerName : u"", true);
    return line;
}
