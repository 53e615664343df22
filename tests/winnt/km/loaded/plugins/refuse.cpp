// A dithering plug-in that refuses every page.
#include "wingdi.h"
#include "windef.h"

extern "C" __attribute__((visibility("default"))) LONG PrepareGraphic(BITMAPINFOHEADER* /*header*/, BYTE* /*bits*/) {
    return 0;
}
