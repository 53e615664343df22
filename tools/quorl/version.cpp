// version.cpp — quorl's version and its drivers'.
#include "version.h"

#include "card_device.h"
#include "driver_version.h"
#include "wide.h"

#ifndef QUORL_VERSION
#error "QUORL_VERSION comes from the build"
#endif

// Writes the build's version on the first line, then one line per driver library; both library
// paths are derived from the single DefaultDriverPath result, not looked up separately.
std::string VersionText() {
    std::string text = std::string("quorl ") + QUORL_VERSION + "\n";
    const std::u16string graphics = DefaultDriverPath();
    for (const char16_t* library : {u"quorldrv.so", u"quorlui.so"}) {
        const std::u16string path = DriverFileBeside(graphics, library);
        text += WideToUtf8(library) + " " + DriverVersion(path) + "\n";
    }
    return text;
}
