// hostsinks.cpp — the sinks of the host ports, one per port name.
#include "spooler/hostsinks.h"

#include <map>
#include <mutex>

#include "spooler/entry.h"
#include "spooler/printer.h"
#include "winerror.h"

namespace platform::spooler {
namespace {

constexpr std::u16string_view kHostPrefix = u"HOST:";

// The sinks by port name; jobs on other threads look them up while the program sets them.
struct SinkTable {
    std::mutex lock;
    std::map<std::u16string, HOST_PORT_SINK> sinks;
};

SinkTable& Sinks() {
    static SinkTable table;
    return table;
}

// The port name with its prefix in upper case, so that every spelling finds one sink.
std::u16string Canonical(const std::u16string& port) {
    return std::u16string(kHostPrefix) + port.substr(kHostPrefix.size());
}

}  // namespace

bool IsHostPortName(const std::u16string& port) {
    if (port.size() <= kHostPrefix.size()) return false;
    for (std::size_t i = 0; i < kHostPrefix.size(); ++i) {
        char16_t c = port[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != kHostPrefix[i]) return false;
    }
    return IsWellFormed(port);
}

bool FindHostPortSink(const std::u16string& port, HOST_PORT_SINK* sink) {
    SinkTable& table = Sinks();
    std::lock_guard guard(table.lock);
    const auto found = table.sinks.find(Canonical(port));
    if (found == table.sinks.end()) return false;
    *sink = found->second;
    return true;
}

}  // namespace platform::spooler

using namespace platform::spooler;

// Sets or removes the sink of a host port.
PLATFORM_API BOOL SplHostSetPortSink(LPCWSTR portName, const HOST_PORT_SINK* sink) {
    const std::u16string port = WideText(portName);
    if (!IsHostPortName(port)) return Finish(ERROR_INVALID_NAME);
    if (sink != nullptr && sink->pfnWrite == nullptr) return Finish(ERROR_INVALID_PARAMETER);
    SinkTable& table = Sinks();
    std::lock_guard guard(table.lock);
    if (sink == nullptr) {
        table.sinks.erase(Canonical(port));
    } else {
        table.sinks[Canonical(port)] = *sink;
    }
    return Finish(ERROR_SUCCESS);
}
