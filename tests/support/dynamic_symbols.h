// dynamic_symbols.h — the symbols a shared library defines for others to link against, as
// nm -D --defined-only lists them.
#pragma once

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace testsupport {

struct PipeCloser {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
};

// The names nm lists, or none when nm cannot run.
inline std::set<std::string> DynamicSymbols(const std::string& library) {
    std::set<std::string> names;
    const std::unique_ptr<std::FILE, PipeCloser> pipe(popen(("nm -D --defined-only '" + library + "'").c_str(), "r"));
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) names.insert(name);
    }
    return names;
}

}  // namespace testsupport
