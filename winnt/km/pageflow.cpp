// pageflow.cpp — documents and pages: the job word, the page start with its preamble, and
// the sending of a drawn page with its copies.
#include <cstring>

#include "common/dib/dib.h"
#include "common/vxprint/vxprint.h"
#include "winbase.h"
#include "winnt/km/entry.h"
#include "winnt/km/pdev.h"
#include "winspool.h"

namespace {

// The word every job starts with, sent least significant byte first.
constexpr DWORD kJobWord = 0;
// Erase colours: palette index 0 is white on the one-bit surface, 0xFFFFFFFF white in 24 bits.
constexpr ULONG kWhiteIndex = 0;
constexpr ULONG kWhiteColor = 0xFFFFFFFF;

// Describes the drawn surface as the page the later steps work on, in place.
void DescribePage(PDEV* pdev, const SURFOBJ& surface) {
    BITMAPINFOHEADER& header = pdev->pageHeader;
    std::memset(&header, 0, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = surface.sizlBitmap.cx;
    header.biHeight = surface.sizlBitmap.cy;
    header.biPlanes = 1;
    header.biBitCount = surface.iBitmapFormat == BMF_24BPP ? 24 : 1;
    header.biCompression = BI_RGB;
    header.biSizeImage = surface.cjBits;
    pdev->pageBits = static_cast<BYTE*>(surface.pvBits);
}

// The turn, the intensity and contrast steps and the plug-in; false when the plug-in
// refused the page.
bool PreparePage(PDEV* pdev) {
    const PrivateDevmode& settings = pdev->devmode->priv;
    BITMAPINFOHEADER* header = &pdev->pageHeader;
    if (settings.flip180 != 0) {
        if (header->biBitCount == 1) {
            Rotate180Mono(header, pdev->pageBits);
        } else {
            Rotate180Color(header, pdev->pageBits);
        }
    }
    if (settings.intensity != 0) {
        AdjustIntensity(settings.intensity, settings.intensity, settings.intensity, header, pdev->pageBits);
    }
    // Contrast goes through the same operation as intensity.
    if (settings.contrast != 0) {
        AdjustIntensity(settings.contrast, settings.contrast, settings.contrast, header, pdev->pageBits);
    }
    if (pdev->pfnPrepareGraphic != nullptr && pdev->pfnPrepareGraphic(header, pdev->pageBits) == 0) return false;
    return true;
}

}  // namespace

// Starts a document: the job word goes to the printer.
BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR /*docName*/, DWORD /*jobId*/) {
    DbgPrint("%s entered...\n", "DrvStartDoc");
    const PDEV* pdev = CheckedPdev(surface);
    if (pdev == nullptr) return FALSE;
    const BYTE jobWord[4] = {BYTE(kJobWord), BYTE(kJobWord >> 8), BYTE(kJobWord >> 16), BYTE(kJobWord >> 24)};
    return SendToPrinter(pdev->hPrinter, jobWord, sizeof jobWord);  // job word
}

// Starts a page: a white surface, the next page number, and the card's preamble.
BOOL DrvStartPage(SURFOBJ* surface) {
    DbgPrint("%s entered...\n", "DrvStartPage");
    PDEV* pdev = CheckedPdev(surface);
    if (pdev == nullptr) return FALSE;
    RECTL page = {0, 0, pdev->surfaceWidth, pdev->surfaceHeight};
    EngEraseSurface(surface, &page, IsOneBitMode(*pdev->devmode) ? kWhiteIndex : kWhiteColor);
    ++pdev->pageCount;
    return SendPagePreamble(pdev);
}

// Sends the drawn page once per copy, each further copy on a new spooler page with its
// own preamble. False when the plug-in refused the page or a copy's image failed.
BOOL DrvSendPage(SURFOBJ* surface) {
    DbgPrint("%s entered...\n", "DrvSendPage");
    PDEV* pdev = CheckedPdev(surface);
    if (pdev == nullptr) return FALSE;
    const bool mono = pdev->devmode->priv.colorMode == 1;
    const SHORT copies = pdev->devmode->dm.dmCopies;

    DescribePage(pdev, *surface);
    if (!PreparePage(pdev)) return FALSE;

    // The streams leave the page converted after the first copy, so every copy prints
    // the same card. A failed preamble between copies does not stop the next one.
    BOOL ok = FALSE;
    int remaining = copies;
    do {
        ok = mono ? SendMonoPage(pdev) : SendGreyPage(pdev);
        if (ok && remaining > 1) {
            EndPagePrinter(pdev->hPrinter);
            StartPagePrinter(pdev->hPrinter);
            SendPagePreamble(pdev);
        }
        --remaining;
    } while (remaining > 0 && ok);
    return ok;
}

// Ends a document; everything has already gone to the spooler.
BOOL DrvEndDoc(SURFOBJ* surface, FLONG /*flags*/) {
    DbgPrint("%s entered...\n", "DrvEndDoc");
    return CheckedPdev(surface) != nullptr ? TRUE : FALSE;
}
