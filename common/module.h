// module.h — the driver library's own module handle, kept by its DllMain at process
// attach; the shared code finds the library's folder and string table through it.
#pragma once

#include "windef.h"

void SetDriverModule(HINSTANCE instance);
HINSTANCE DriverModule();
