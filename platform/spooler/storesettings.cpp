// storesettings.cpp — the folder store's own settings, in the hidden file ".store.json" of
// its folder (hidden, so never taken for a printer):
//   { "default": "<the default printer's name>", "builtInRemoved": false }
// A file that is missing or cannot be read gives the settings of a fresh store: no default
// named and the built-in printer there.
#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "kernel/internal.h"
#include "spooler/store.h"
#include "winerror.h"

namespace platform::spooler {
namespace {

constexpr char kSettingsFile[] = "/.store.json";
// Largest settings file read; a real one is under a kilobyte.
constexpr std::size_t kMaxSettingsFile = 64 * 1024;

// The file's text, empty when it is missing or too large.
std::string ReadText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text(kMaxSettingsFile + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got > kMaxSettingsFile ? 0 : got);
    return text;
}

}  // namespace

// The settings as stored; those of a fresh store when there are none that read.
FolderStore::Settings FolderStore::ReadSettings() {
    Settings settings;
    const std::string text = ReadText(folder_ + kSettingsFile);
    if (text.empty()) return settings;
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        ReportOnce(folder_ + kSettingsFile, "it is not a settings object");
        return settings;
    }
    if (const auto it = json.find("default"); it != json.end() && it->is_string()) {
        const std::u16string name = Utf8ToUtf16(it->get<std::string>());
        if (IsValidPrinterName(name)) settings.defaultPrinter = name;
    }
    if (const auto it = json.find("builtInRemoved"); it != json.end() && it->is_boolean())
        settings.builtInRemoved = it->get<bool>();
    return settings;
}

// Replaces the settings file whole.
DWORD FolderStore::WriteSettings(const Settings& settings) {
    const nlohmann::json json = {{"default", Utf16ToUtf8(settings.defaultPrinter)},
                                 {"builtInRemoved", settings.builtInRemoved}};
    return ReplaceFile(folder_ + kSettingsFile, json.dump(2) + "\n");
}

std::u16string FolderStore::StoredDefault() { return ReadSettings().defaultPrinter; }

// Keeps the name in the settings file.
DWORD FolderStore::StoreDefault(const std::u16string& name) {
    Settings settings = ReadSettings();
    if (settings.defaultPrinter == name) return ERROR_SUCCESS;
    settings.defaultPrinter = name;
    return WriteSettings(settings);
}

}  // namespace platform::spooler
