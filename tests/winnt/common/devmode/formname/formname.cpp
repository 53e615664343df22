// formname.cpp — the code of a module whose resources (formname.rc) hold a form name.
#include "windef.h"

DRIVER_EXPORT int FormNameModule() { return 258; }
