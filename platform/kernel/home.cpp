// home.cpp — where the platform keeps its folders: the data folder, the drive folders
// behind drive paths, and the system folder.
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/internal.h"
#include "winbase.h"

namespace {

// The value of an environment variable, or empty when it is unset or empty.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The user's home folder: $HOME, else the password database's entry.
std::string UserHome() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return ".";
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

namespace platform {

std::string QuorlHome() {
    if (std::string home = Env("QUORL_HOME"); !home.empty()) return home;
    if (std::string data = Env("XDG_DATA_HOME"); !data.empty()) return data + "/quorl";
    return UserHome() + "/.local/share/quorl";
}

// The drive's folder holds the drive's root: "." and ".." are resolved here, and ".." at
// the root stays at the root, as on the platform, so no drive path leads out of the folder.
std::string MapDrivePath(std::string_view path) {
    const bool hasDrive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    if (!hasDrive) return std::string(path);
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
    const std::string variable = std::string("QUORL_DRIVE_") + static_cast<char>(std::toupper(letter));
    std::string folder = Env(variable.c_str());
    if (folder.empty()) folder = QuorlHome() + "/drives/" + letter;

    std::vector<std::string_view> parts;
    const std::string_view rest = path.substr(2);
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::string_view part = rest.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string mapped = folder;
    for (std::string_view part : parts) {
        mapped += '/';
        mapped += part;
    }
    // A path naming a folder ("c:\dibs\") keeps its final separator.
    if (!parts.empty() && IsSeparator(rest.back())) mapped += '/';
    return mapped;
}

}  // namespace platform

// Returns the length written without the terminator; when the buffer is too small, the
// size it needs (terminator included) and nothing written.
PLATFORM_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    const std::u16string folder = platform::Utf8ToUtf16(platform::QuorlHome() + "/windows");
    if (buffer == nullptr || folder.size() >= size) return static_cast<UINT>(folder.size() + 1);
    folder.copy(buffer, folder.size());
    buffer[folder.size()] = u'\0';
    return static_cast<UINT>(folder.size());
}
