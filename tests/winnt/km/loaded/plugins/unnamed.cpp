// A plug-in library that has no PrepareGraphic: its one export, under another name, would
// refuse every page if the driver called it.
#include "wingdi.h"
#include "windef.h"

extern "C" __attribute__((visibility("default"))) LONG PrepareGraphics(BITMAPINFOHEADER* /*header*/, BYTE* /*bits*/) {
    return 0;
}
