// dialog_init.h — the init record of the exported dialogs, passed by address as the last
// argument of DialogBoxParamW. It crosses the module boundary (outside callers fill it and
// read the chosen values back), so its layout is an interface.
#pragma once

#include <cstddef>

#include "windef.h"

struct DialogInitRecord {
    HINSTANCE instance;  // the module beside whose file "QLGREY.BMP" lies and whose strings 1 and 2 are shown
    BYTE unused[28];     // read by neither dialog
    SHORT intensity;     // -100 ... 100, written by the image adjustments dialog
    SHORT contrast;      // -100 ... 100, written by the image adjustments dialog
};
static_assert(sizeof(DialogInitRecord) == 40);
static_assert(offsetof(DialogInitRecord, unused) == 8);
static_assert(offsetof(DialogInitRecord, intensity) == 36);
static_assert(offsetof(DialogInitRecord, contrast) == 38);
