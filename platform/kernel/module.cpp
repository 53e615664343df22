// module.cpp — driver libraries: loading by full path, the platform's own modules by name,
// the entry point's attach and detach calls, symbol lookup and module file names.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/internal.h"
#include "qtesthooks.h"
#include "winbase.h"

namespace {

// What an HMODULE points to. One record per file, however often it is loaded.
struct ModuleRecord {
    std::string path;      // canonical full path
    void* handle;          // from dlopen
    int references;
};

struct ModuleTable {
    // Recursive, as a DllMain may load, free or ask about modules while it runs.
    std::recursive_mutex lock;
    std::vector<std::unique_ptr<ModuleRecord>> modules;
};

ModuleTable& Table() {
    static ModuleTable* table = new ModuleTable;  // never destroyed: modules may outlive exit
    return *table;
}

// The live record behind a handle, or none. The caller holds the table lock.
ModuleRecord* FindRecord(ModuleTable& table, HMODULE module) {
    for (auto& record : table.modules) {
        if (reinterpret_cast<HMODULE>(record.get()) == module) return record.get();
    }
    return nullptr;
}

PFN_DllMain EntryPoint(void* handle) {
    return reinterpret_cast<PFN_DllMain>(dlsym(handle, "DllMain"));
}

// The path made canonical (links and dots resolved), or empty when there is no such file.
std::string CanonicalPath(const std::string& path) { return platform::ResolvedPath(path); }

// The platform's own modules that callers load by name, and their files in the platform's
// folder. Only these names are known; nothing is searched.
struct SystemModule {
    const char* name;  // as callers name it, compared without regard to case
    const char* file;
};
constexpr SystemModule kSystemModules[] = {
    {"compstui.dll", "compstui.so"},
};

struct HiddenModules {
    std::mutex lock;
    std::vector<std::string> names;  // lower case
};

HiddenModules& Hidden() {
    static HiddenModules* hidden = new HiddenModules;
    return *hidden;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

bool IsHidden(const std::string& lowerName) {
    HiddenModules& h = Hidden();
    std::lock_guard guard(h.lock);
    return std::find(h.names.begin(), h.names.end(), lowerName) != h.names.end();
}

void ResetHiddenModules() {
    HiddenModules& h = Hidden();
    std::lock_guard guard(h.lock);
    h.names.clear();
}

const bool g_resetRegistered = (platform::RegisterResetHook(&ResetHiddenModules), true);

// The file of a system module's name, or empty when the name is not one (or a test hid it).
std::string SystemModuleFile(const std::string& name) {
    const std::string lower = Lower(name);
    for (const auto& module : kSystemModules) {
        if (lower == module.name) return IsHidden(lower) ? std::string() : platform::LibraryFolder() + "/" + module.file;
    }
    return std::string();
}

HMODULE LoadByPath(const std::string& path);

// A system module's name loads its file; anything else must be a full path.
HMODULE LoadByName(const std::string& name) {
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos) {
        const std::string file = SystemModuleFile(name);
        if (file.empty()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        return LoadByPath(file);
    }
    return LoadByPath(platform::MapDrivePath(name));
}

HMODULE LoadByPath(const std::string& path) {
    // Only a full path is loaded; a bare name would make dlopen search folders.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const std::string canonical = CanonicalPath(path);
    if (canonical.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& table = Table();
    std::lock_guard guard(table.lock);
    for (auto& record : table.modules) {
        if (record->path == canonical) {
            ++record->references;
            return reinterpret_cast<HMODULE>(record.get());
        }
    }
    void* handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    table.modules.push_back(std::make_unique<ModuleRecord>(ModuleRecord{canonical, handle, 1}));
    ModuleRecord* record = table.modules.back().get();
    const auto module = reinterpret_cast<HMODULE>(record);
    if (PFN_DllMain entry = EntryPoint(handle); entry != nullptr && !entry(module, DLL_PROCESS_ATTACH, nullptr)) {
        // As on the platform: a refused attach is followed by the detach call, then the unload.
        entry(module, DLL_PROCESS_DETACH, nullptr);
        std::erase_if(table.modules, [record](const auto& r) { return r.get() == record; });
        dlclose(handle);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return module;
}

// Copies a UTF-8 path into a caller's UTF-16 buffer with the platform's truncation rule.
DWORD CopyPathOut(const std::string& path, LPWSTR buffer, DWORD size) {
    const std::u16string wide = platform::Utf8ToUtf16(path);
    if (size == 0 || buffer == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (wide.size() < size) {
        wide.copy(buffer, wide.size());
        buffer[wide.size()] = u'\0';
        return static_cast<DWORD>(wide.size());
    }
    wide.copy(buffer, size - 1);
    buffer[size - 1] = u'\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

}  // namespace

namespace platform {

// The main program's link map stands for a null module, as resources of the program
// itself are asked for with one.
const void* ModuleImage(HMODULE module) {
    link_map* image = nullptr;
    if (module == nullptr) {
        void* self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
        if (self == nullptr) return nullptr;
        if (dlinfo(self, RTLD_DI_LINKMAP, &image) != 0) image = nullptr;
        dlclose(self);
        return image;
    }
    ModuleTable& table = Table();
    std::lock_guard guard(table.lock);
    ModuleRecord* record = FindRecord(table, module);
    if (record == nullptr || dlinfo(record->handle, RTLD_DI_LINKMAP, &image) != 0) return nullptr;
    return image;
}

const void* ImageHolding(const void* address) {
    Dl_info info;
    link_map* image = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&image), RTLD_DL_LINKMAP) == 0) return nullptr;
    return image;
}

}  // namespace platform

PLATFORM_API HMODULE LoadLibraryW(LPCWSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadByName(platform::Utf16ToUtf8(path));
}

PLATFORM_API HMODULE LoadLibraryA(LPCSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadByName(path);
}

// Finds a symbol defined by the module itself, not one of the libraries it depends on.
PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ModuleTable& table = Table();
    std::lock_guard guard(table.lock);
    ModuleRecord* record = FindRecord(table, module);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Names below 0x10000 are ordinals on the platform; modules here export by name only.
    if (reinterpret_cast<std::uintptr_t>(name) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(record->handle, name);
    link_map* own = nullptr;
    link_map* owner = nullptr;
    Dl_info info;
    if (symbol == nullptr || dlinfo(record->handle, RTLD_DI_LINKMAP, &own) != 0 ||
        dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 || owner != own) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

PLATFORM_API BOOL FreeLibrary(HMODULE module) {
    ModuleTable& table = Table();
    std::lock_guard guard(table.lock);
    ModuleRecord* record = FindRecord(table, module);
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--record->references > 0) return TRUE;
    void* handle = record->handle;
    if (PFN_DllMain entry = EntryPoint(handle); entry != nullptr) entry(module, DLL_PROCESS_DETACH, nullptr);
    std::erase_if(table.modules, [record](const auto& r) { return r.get() == record; });
    dlclose(handle);
    return TRUE;
}

namespace qtest {

QTEST_API void HideSystemModule(const char16_t* name) {
    HiddenModules& h = Hidden();
    std::lock_guard guard(h.lock);
    h.names.push_back(Lower(platform::Utf16ToUtf8(name)));
}

}  // namespace qtest

PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
    std::string path;
    if (module == nullptr) {
        char exe[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof exe) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path.assign(exe, static_cast<std::size_t>(length));
    } else {
        ModuleTable& table = Table();
        std::lock_guard guard(table.lock);
        ModuleRecord* record = FindRecord(table, module);
        if (record == nullptr) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = record->path;
    }
    return CopyPathOut(path, buffer, size);
}
