// A dithering plug-in that lets every page go as it is, and counts the pages it saw.
#include "wingdi.h"
#include "windef.h"

namespace {
LONG g_pages = 0;
}

extern "C" __attribute__((visibility("default"))) LONG PrepareGraphic(BITMAPINFOHEADER* /*header*/, BYTE* /*bits*/) {
    ++g_pages;
    return 1;
}

// Pages PrepareGraphic has seen since the plug-in was loaded.
extern "C" __attribute__((visibility("default"))) LONG PassedPages() { return g_pages; }
