// hostsinks.h — the sinks of the host ports (hostport.h of the platform's headers), as the
// ports look them up.
#pragma once

#include <string>

#include "hostport.h"

namespace platform::spooler {

// Whether the port is a host port ("HOST:name", the prefix in any case, the name not empty).
bool IsHostPortName(const std::u16string& port);
// The sink set for the host port; false when it has none.
bool FindHostPortSink(const std::u16string& port, HOST_PORT_SINK* sink);

}  // namespace platform::spooler
