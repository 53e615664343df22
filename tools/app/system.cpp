// system.cpp — the system of the printer application.
#include "system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "card_port.h"
#include "device_wait.h"
#include "driver.h"
#include "driver_defaults.h"
#include "job_options.h"
#include "job_starts.h"
#include "picture_job.h"
#include "printers.h"
#include "web_pages.h"

namespace {

constexpr int kDefaultPort = 8631;
constexpr mode_t kStateFolderMode = 0700;
constexpr char kFooter[] = "QUORL card printer application";

// Where the state lives when no state-directory is given: a system folder for root, the
// user's configuration folder otherwise.
std::string DefaultStateFolder() {
    if (getuid() == 0) return std::string("/var/lib/") + kAppName;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0')
        return std::string(config) + "/" + kAppName;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "/tmp") + "/.config/" + kAppName;
}

// What the save callback needs: the state file.
struct SystemState {
    std::string stateFile;
};

// A printer's defaults become its stored device mode in the printer store.
void StoreDefaults(pappl_printer_t* printer, void*) {
    if (std::string error; !StorePrinterDefaults(printer, &error))
        papplLogPrinter(printer, PAPPL_LOGLEVEL_ERROR, "Printer store: %s", error.c_str());
}

// Saves the state and every printer's defaults (pappl_save_cb_t).
bool SaveSystem(pappl_system_t* system, void* context) {
    const auto* state = static_cast<const SystemState*>(context);
    papplSystemIteratePrinters(system, StoreDefaults, nullptr);
    return papplSystemSaveState(system, state->stateFile.c_str());
}

pappl_loglevel_t LogLevel(const char* text) {
    static constexpr struct {
        const char* name;
        pappl_loglevel_t level;
    } kLevels[] = {{"debug", PAPPL_LOGLEVEL_DEBUG}, {"info", PAPPL_LOGLEVEL_INFO}, {"warn", PAPPL_LOGLEVEL_WARN},
                   {"error", PAPPL_LOGLEVEL_ERROR}, {"fatal", PAPPL_LOGLEVEL_FATAL}};
    for (const auto& level : kLevels)
        if (text != nullptr && std::strcmp(text, level.name) == 0) return level.level;
    return PAPPL_LOGLEVEL_WARN;
}

// What every printer is told when it is made or loaded: its supplies and the driver's pages.
void SetUpPrinter(pappl_printer_t* printer, void*) {
    SetCardSupply(printer);
    AddDriverPages(printer);
}

}  // namespace

pappl_system_t* MakeSystem(int optionCount, cups_option_t* options, void*) {
    const auto option = [&](const char* name) { return cupsGetOption(name, optionCount, options); };
    const char* stateOption = option("state-directory");
    const std::string stateFolder = stateOption != nullptr ? stateOption : DefaultStateFolder();
    ::mkdir(stateFolder.c_str(), kStateFolderMode);
    const char* spoolOption = option("spool-directory");
    const std::string spool = spoolOption != nullptr ? spoolOption : stateFolder + "/spool";
    ::mkdir(spool.c_str(), kStateFolderMode);
    const char* portOption = option("server-port");
    const int port = portOption != nullptr ? std::atoi(portOption) : kDefaultPort;
    const char* logFile = option("log-file");
    const char* listen = option("listen-hostname");
    const char* auth = option("auth-service");
    const char* tlsOnly = option("tls-only");

    // The standard pages, multiple printers; TLS as PAPPL offers it.
    const auto systemOptions = static_cast<pappl_soptions_t>(PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE |
                                                             PAPPL_SOPTIONS_WEB_LOG | PAPPL_SOPTIONS_WEB_TLS);
    pappl_system_t* system = papplSystemCreate(systemOptions, kAppName, port, "_print,_universal", spool.c_str(),
                                               logFile != nullptr ? logFile : "-", LogLevel(option("log-level")),
                                               auth, tlsOnly != nullptr && std::strcmp(tlsOnly, "true") == 0);
    if (system == nullptr) return nullptr;
    // Localhost only unless another host name is asked for.
    if (!papplSystemAddListeners(system, listen != nullptr ? listen : "localhost")) {
        papplSystemDelete(system);
        return nullptr;
    }
    papplSystemSetFooterHTML(system, kFooter);
    AddPictureFormats(system);
    // The drivers come before the state, whose printers name them.
    papplSystemSetPrinterDrivers(system, static_cast<int>(std::size(kDrivers)), kDrivers, nullptr, SetUpPrinter,
                                 QuorlDriverCallback, nullptr);
    // One system per process: its state file lives as long as the program.
    static SystemState state;
    state.stateFile = stateFolder + "/" + kAppName + ".state";
    papplSystemLoadState(system, state.stateFile.c_str());
    papplSystemIteratePrinters(system, SetUpPrinter, nullptr);
    papplSystemSetSaveCallback(system, SaveSystem, &state);
    WatchWaitingDevices(system);
    StartDueJobChecks(system);
    return system;
}
