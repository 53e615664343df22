// main.cpp — quorl-app, the IPP Everywhere printer application of the QUORL card printer:
// PAPPL's standard sub-commands, one driver, and `mapping` to print the option table.
#include <cstdio>

#include <pappl/pappl.h>

#include "driver.h"
#include "mapping.h"
#include "system.h"

namespace {

constexpr char kVersion[] = "1.0";

// `quorl-app mapping`: the table between IPP and the driver's settings, in Markdown.
int PrintMapping(const char*, int, cups_option_t*, int, char**, void*) {
    std::fputs(MappingMarkdown().c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    return papplMainloop(argc, argv, kVersion, nullptr, static_cast<int>(std::size(kDrivers)), kDrivers, nullptr,
                         QuorlDriverCallback, "mapping", PrintMapping, MakeSystem, nullptr, nullptr);
}
