// spawn.cpp — CreateProcessW: finds the program in the platform's own program folder (or by
// a full path), splits the command line into its argument vector and starts the program
// directly, without a shell, with no descriptor beyond the standard three.
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "kernel/internal.h"
#include "process/children.h"
#include "process/process.h"
#include "winbase.h"

extern char** environ;

namespace platform::process {
namespace {

// The first descriptor a child does not get: only standard input, output and error pass.
constexpr int kFirstClosedDescriptor = 3;

bool HasFolder(const std::string& name) { return name.find_first_of("/\\:") != std::string::npos; }

// Whether a name ends in ".exe", in any case.
bool EndsWithExe(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".exe";
}

// The file a program name stands for, or empty with the reason in *error. A bare name is
// looked for only in the program folder (as given, then without a trailing ".exe"); a
// name with a folder must be a full path (a drive path or one from the root).
std::string FindProgram(const std::u16string& wide, DWORD* error) {
    const std::string name = Utf16ToUtf8(wide);
    std::vector<std::string> candidates;
    if (!HasFolder(name)) {
        if (!name.empty()) candidates.push_back(LibraryFolder() + "/" + name);
        if (EndsWithExe(name)) candidates.push_back(LibraryFolder() + "/" + name.substr(0, name.size() - 4));
    } else {
        const std::string mapped = MapDrivePath(name);
        if (!mapped.empty() && mapped.front() == '/') candidates.push_back(mapped);
    }
    *error = ERROR_FILE_NOT_FOUND;
    for (const auto& candidate : candidates) {
        struct stat info;
        if (stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (access(candidate.c_str(), X_OK) != 0) {
            *error = ERROR_ACCESS_DENIED;
            continue;
        }
        return candidate;
    }
    return std::string();
}

// The last-error code for a failed spawn.
DWORD SpawnError(int code) {
    switch (code) {
        case ENOENT:
        case ENOTDIR: return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM: return ERROR_ACCESS_DENIED;
        case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
        default: return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// The spawn settings of a child: descriptors from 3 up closed, default signal actions and
// an empty signal mask (whatever the caller blocks or ignores).
struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool ready = false;

    SpawnSettings() {
        if (posix_spawn_file_actions_init(&actions) != 0) return;
        if (posix_spawnattr_init(&attributes) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        ready = true;
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        ready = posix_spawn_file_actions_addclosefrom_np(&actions, kFirstClosedDescriptor) == 0 &&
                posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
                posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
    }
    ~SpawnSettings() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

// Starts `program` with `arguments`; the child's id, or 0 with the reason in *error.
pid_t Spawn(const std::string& program, const std::vector<std::u16string>& arguments, DWORD* error) {
    std::vector<std::string> texts;
    texts.reserve(arguments.size());
    for (const auto& argument : arguments) texts.push_back(Utf16ToUtf8(argument));
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    SpawnSettings settings;
    if (!settings.ready) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return 0;
    }
    pid_t pid = 0;
    const int code = posix_spawn(&pid, program.c_str(), &settings.actions, &settings.attributes, argv.data(), environ);
    if (code != 0) {
        *error = SpawnError(code);
        return 0;
    }
    return pid;
}

// The whole start once the arguments are checked; FALSE with the last error set.
BOOL StartProgram(LPCWSTR application, LPCWSTR commandLine, LPPROCESS_INFORMATION processInfo) {
    const std::u16string line = commandLine != nullptr ? std::u16string(commandLine) : std::u16string();
    std::vector<std::u16string> arguments = SplitCommandLine(line);
    if (arguments.empty() && application != nullptr) arguments.emplace_back(application);
    if (arguments.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string recordedLine = commandLine != nullptr ? line : std::u16string(application);
    if (TakeStartFault()) {
        RecordStart(recordedLine, std::string(), arguments, false, ERROR_NOT_ENOUGH_MEMORY);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    DWORD error = 0;
    const std::string program = FindProgram(application != nullptr ? std::u16string(application) : arguments[0], &error);
    const pid_t pid = program.empty() ? 0 : Spawn(program, arguments, &error);
    RecordStart(recordedLine, program, arguments, pid != 0, pid != 0 ? 0 : error);
    if (pid == 0) {
        SetLastError(error);
        return FALSE;
    }
    AdoptChild(pid, &processInfo->hProcess, &processInfo->hThread);
    processInfo->dwProcessId = static_cast<DWORD>(pid);
    processInfo->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

}  // namespace

}  // namespace platform::process

PLATFORM_API BOOL CreateProcessW(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES /*processAttributes*/,
                                 LPSECURITY_ATTRIBUTES /*threadAttributes*/, BOOL /*inheritHandles*/,
                                 DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                                 LPSTARTUPINFOW startupInfo, LPPROCESS_INFORMATION processInfo) {
    if ((application == nullptr && commandLine == nullptr) || startupInfo == nullptr || processInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (creationFlags != 0 || environment != nullptr || currentDirectory != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    return platform::process::StartProgram(application, commandLine, processInfo);
}
