// home.cpp — where the platform keeps its folders: the data folder, the drive folders
// behind drive paths (the one place where Windows paths become paths of this system), and
// the Windows folder with its printer-driver folder.
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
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

namespace {

namespace fs = std::filesystem;

// The Windows folder, and the printer-driver folder inside it where the drivers look for
// their files (the Windows folder followed by kDriverFolder).
constexpr char16_t kWindowsFolder[] = u"C:\\WINDOWS";
constexpr char kDriverFolder[] = "\\system32\\spool\\drivers\\w32x86\\2";

// The files of the printer driver, as the build puts them beside the platform library:
// both driver libraries, the dithering plug-in, the preview picture and the help files.
constexpr const char* kDriverFiles[] = {"quorldrv.so", "quorlui.so", "QUORLDITH.DLL",
                                        "QLGREY.BMP",  "QUORL.HLP",  "VANTORIX.HLP"};

// Points the link `link` at `target`, replacing a link that points elsewhere (through a
// new link moved over it, so a reader never finds the name missing). Anything at the name
// that is not a symbolic link is left alone; so is every failure.
void PlaceLink(const fs::path& link, const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::error_code error;
    const fs::file_status status = fs::symlink_status(link, error);
    if (fs::exists(status) && !fs::is_symlink(status)) return;
    if (fs::is_symlink(status) && fs::read_symlink(link, error) == target) return;
    const fs::path fresh = link.string() + ".new." + std::to_string(getpid()) + "." + std::to_string(counter++);
    fs::create_symlink(target, fresh, error);
    if (error) return;
    fs::rename(fresh, link, error);
    if (error) fs::remove(fresh, error);
}

// Drops a link of a driver file whose file this build does not have.
void DropLink(const fs::path& link) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(link, error))) fs::remove(link, error);
}

// Makes the printer-driver folder and links each driver file there to its file beside the
// platform library, so that the paths the drivers build from the Windows folder lead to
// the files of this build.
void InstallDriverFiles() {
    const std::string folder = platform::MapDrivePath(platform::Utf16ToUtf8(kWindowsFolder) + kDriverFolder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return;
    const fs::path library = platform::LibraryFolder();
    for (const char* name : kDriverFiles) {
        const fs::path file = library / name;
        if (fs::is_regular_file(file, error)) {
            PlaceLink(fs::path(folder) / name, file);
        } else {
            DropLink(fs::path(folder) / name);
        }
    }
}

}  // namespace

namespace platform {

std::string LibraryFolder() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&GetWindowsDirectoryW), &info) == 0 || info.dli_fname == nullptr) {
        return "/nonexistent";
    }
    std::string path = ResolvedPath(info.dli_fname);
    if (path.empty()) path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace platform

// The Windows folder is "C:\WINDOWS", which lies in drive c's folder like any path of the
// drive. Each call makes sure its printer-driver folder holds the driver's files (links to
// the files of this build). Returns the length written without the terminator; when the
// buffer is too small, the size it needs (terminator included) and nothing written.
PLATFORM_API UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    InstallDriverFiles();
    const std::u16string folder = kWindowsFolder;
    if (buffer == nullptr || folder.size() >= size) return static_cast<UINT>(folder.size() + 1);
    folder.copy(buffer, folder.size());
    buffer[folder.size()] = u'\0';
    return static_cast<UINT>(folder.size());
}
