// systemlib.cpp — system libraries loaded on first use (libhost.h).
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "libhost.h"

namespace platform {
namespace {

struct Libraries {
    std::mutex lock;
    std::map<std::string, void*, std::less<>> loaded;  // null: it could not be loaded
};

// Built on first use and kept to the end of the process, like the libraries.
Libraries& TheLibraries() {
    static auto* libraries = new Libraries;
    return *libraries;
}

}  // namespace
}  // namespace platform

PLATFORM_API void* LibHostFunction(const char* library, const char* function) {
    platform::Libraries& l = platform::TheLibraries();
    void* handle = nullptr;
    {
        std::lock_guard guard(l.lock);
        auto it = l.loaded.find(library);
        // Bound lazily, as the libraries a program names are: only the calls made are looked up.
        if (it == l.loaded.end()) it = l.loaded.emplace(library, dlopen(library, RTLD_LAZY | RTLD_LOCAL)).first;
        handle = it->second;
    }
    return handle != nullptr ? dlsym(handle, function) : nullptr;
}
