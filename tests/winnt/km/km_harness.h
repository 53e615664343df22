// km_harness.h — the graphics engine's and the application's side of the graphics driver,
// for the driver's tests: a test printer, a caller's device mode, and one device context
// driven through the driver's function table the way the engine drives it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qtesthooks.h"
#include "winddi.h"
#include "windef.h"
#include "winnt/common/devmode/devmode.h"

namespace kmtest {

inline constexpr char16_t kPrinterName[] = u"Card";

// A direct printer with an in-memory port, no printer data.
qtest::PrinterEntry CardPrinter(const std::u16string& name = kPrinterName);

// Every test starts from a clean platform with the printer "Card".
class GraphicsDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        qtest::AddPrinter(CardPrinter());
    }
};

// What a test job asks of the driver through the caller's device mode.
struct JobSettings {
    SHORT orientation = DMORIENT_PORTRAIT;
    SHORT copies = 1;
    SHORT source = kCardTray;
    BYTE colorMode = 1;
    BYTE halftoneMethod = Threshold;
    BYTE flip180 = 0;
    SHORT intensity = 0;
    SHORT contrast = 0;
};
inline constexpr JobSettings kMono = {};
inline constexpr JobSettings kGrey = {.colorMode = 2, .halftoneMethod = FloydSteinberg};
inline constexpr JobSettings kOneBit = {.halftoneMethod = StandardHalftoning};

// A caller's device mode of this driver (220 + 20 bytes) carrying the settings.
DriverDevmode MakeDevmode(const JobSettings& settings);

// The driver's entry points, taken from its function table by index.
struct DriverTable {
    PFN_DrvEnablePDEV enablePdev = nullptr;
    PFN_DrvCompletePDEV completePdev = nullptr;
    PFN_DrvResetPDEV resetPdev = nullptr;
    PFN_DrvDisablePDEV disablePdev = nullptr;
    PFN_DrvEnableSurface enableSurface = nullptr;
    PFN_DrvDisableSurface disableSurface = nullptr;
    PFN_DrvDitherColor ditherColor = nullptr;
    PFN_DrvStretchBlt stretchBlt = nullptr;
    PFN_DrvEscape escape = nullptr;
    PFN_DrvQuerySpoolType querySpoolType = nullptr;
    PFN_DrvStartDoc startDoc = nullptr;
    PFN_DrvStartPage startPage = nullptr;
    PFN_DrvSendPage sendPage = nullptr;
    PFN_DrvEndDoc endDoc = nullptr;
};
DriverTable TableOf(const DRVENABLEDATA& data);

// One device context on a printer, played as the engine plays it: the driver enabled and
// a device made in the constructor; PDEV, surface and documents step by step; everything
// that exists given back in the destructor, also after a failed step.
class EngineSession {
public:
    EngineSession(PFN_DrvEnableDriver enableDriver, PFN_DrvDisableDriver disableDriver,
                  const std::u16string& printerName = kPrinterName);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // DrvEnablePDEV (the device mode may be none), then the device record and DrvCompletePDEV.
    bool EnablePdev(const DEVMODEW* devmode);
    // DrvEnableSurface and the surface locked for drawing.
    bool EnableSurface();
    // Both of the above.
    bool Open(const JobSettings& settings);
    // DrvDisableSurface and DrvDisablePDEV, as the engine ends the device context.
    void Close();

    BOOL StartDoc();         // the spooler's job, then DrvStartDoc
    BOOL StartPage();        // the spooler's page, then DrvStartPage
    BOOL SendPage();         // DrvSendPage only
    void EndPage();          // the spooler's page end
    BOOL EndDoc(FLONG flags = 0);  // DrvEndDoc, then the spooler's job end
    // One document of one page drawn by `draw`, stopping at the first refusal and then
    // aborting the document as the engine does. True when every step succeeded.
    bool PrintPage(const std::function<void(SURFOBJ&)>& draw);

    const DriverTable& driver() const { return driver_; }
    DHPDEV pdev() const { return pdev_; }
    HSURF surface() const { return surface_; }
    SURFOBJ& surfobj() const { return *surfobj_; }
    HDEV device() const { return device_; }
    HANDLE printer() const { return printer_; }
    const GDIINFO& gdiInfo() const { return gdiInfo_; }
    const DEVINFO& devInfo() const { return devInfo_; }

private:
    std::u16string name_;
    PFN_DrvDisableDriver disableDriver_;
    DriverDevmode devmode_{};
    bool enabled_ = false;
    DriverTable driver_;
    HDEV device_ = nullptr;
    HANDLE printer_ = nullptr;
    DHPDEV pdev_ = nullptr;
    HSURF surface_ = nullptr;
    SURFOBJ* surfobj_ = nullptr;
    bool surfaceAsked_ = false;
    bool jobOpen_ = false;
    GDIINFO gdiInfo_{};
    DEVINFO devInfo_{};
};

// Drawing straight into the surface memory, as the engine's own rendering would.
void FillRect24(SURFOBJ& surface, const RECTL& rect, BYTE blue, BYTE green, BYTE red);
void FillRect1(SURFOBJ& surface, const RECTL& rect);
BYTE* Row(SURFOBJ& surface, LONG y);

// The cards of a job's writes, each as hex text: from its card-source command (1B 63 or
// 1B 31) up to the next card-source command or the end.
std::vector<std::string> CardsIn(const std::vector<std::vector<BYTE>>& writes);
// Successful OpenPrinter events minus ClosePrinter events: handles still open.
int OpenPrinterHandles();
// Debug lines that equal `text`.
int CountDebugLines(const std::string& text);
// The last `count` debug lines, oldest first.
std::vector<std::string> LastDebugLines(size_t count);

}  // namespace kmtest
