// module.cpp — storage of the library's module handle (one per library).
#include "common/module.h"

namespace {
HINSTANCE g_module = nullptr;
}

// Keeps the module handle that DllMain received.
void SetDriverModule(HINSTANCE instance) { g_module = instance; }

// The module handle kept at process attach; none before it.
HINSTANCE DriverModule() { return g_module; }
