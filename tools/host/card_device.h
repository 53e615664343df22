// card_device.h — quorl in the place of the graphics engine and the spooler: the driver
// library loaded and enabled, a device context on one printer with its drawing surface,
// and jobs of cards on it, every call in the order the platform makes it.
#pragma once

#include <string>

#include "fit.h"
#include "image.h"
#include "winddi.h"
#include "winnt/common/devmode/devmode.h"

// quorldrv.so beside the running program; empty when the program's path is unknown or
// too long.
std::u16string DefaultDriverPath();

class CardDevice {
public:
    CardDevice() = default;
    // Ends a job that is still open (as an aborted one) and gives everything back in the
    // platform's order: the surface lock, the surface, the PDEV, the engine's device record,
    // the printer handle, the driver and its library.
    ~CardDevice();
    CardDevice(const CardDevice&) = delete;
    CardDevice& operator=(const CardDevice&) = delete;

    // Loads the driver library by its full path, enables it, opens the printer for use and
    // makes the PDEV (with the device mode, or none) and its surface. False with the reason.
    bool Open(const std::u16string& driverPath, const std::u16string& printer, const DriverDevmode* devmode,
              std::string* error);

    // The page surface in pixels and the device's resolution, as the driver described them.
    long PageWidth() const { return surfobj_->sizlBitmap.cx; }
    long PageHeight() const { return surfobj_->sizlBitmap.cy; }
    long DpiX() const { return static_cast<long>(gdiInfo_.ulLogPixelsX); }
    long DpiY() const { return static_cast<long>(gdiInfo_.ulLogPixelsY); }

    // Starts a document on the printer: into `outputFile`, or to the printer's port when it
    // is empty. False with the reason (the port or file could not be opened...).
    bool StartJob(const std::u16string& outputFile, std::string* error);
    // One card: a spooler page, the driver's page start, the picture drawn into the page,
    // the page sent and the spooler page ended. False with the reason; a card that failed
    // leaves its spooler page open (the job is then dropped).
    bool PrintCard(const Picture& picture, const Placement& placement, std::string* error);
    // How a job ends: whole, cancelled after its last whole card (both ended in the spooler,
    // so that a file port receives them), or dropped after a failure (AbortPrinter: a file
    // port keeps its old file).
    enum class Ending { Done, Cancelled, Failed };
    // Ends the document in the driver and in the spooler; the driver hears that the job
    // stops early unless it is Done. False with the reason when the spooler could not
    // finish it.
    bool EndJob(Ending how, std::string* error);

    // The printer's port as the spooler keeps it, for messages; empty when it cannot be read.
    std::u16string PortName() const;

private:
    void Close();

    struct Entries {
        PFN_DrvEnablePDEV enablePdev = nullptr;
        PFN_DrvCompletePDEV completePdev = nullptr;
        PFN_DrvDisablePDEV disablePdev = nullptr;
        PFN_DrvEnableSurface enableSurface = nullptr;
        PFN_DrvDisableSurface disableSurface = nullptr;
        PFN_DrvStartDoc startDoc = nullptr;
        PFN_DrvStartPage startPage = nullptr;
        PFN_DrvSendPage sendPage = nullptr;
        PFN_DrvEndDoc endDoc = nullptr;
    };

    std::u16string printerName_;
    HMODULE library_ = nullptr;
    PFN_DrvDisableDriver disableDriver_ = nullptr;
    bool enabled_ = false;
    Entries driver_;
    HDEV device_ = nullptr;
    HANDLE printer_ = nullptr;
    DHPDEV pdev_ = nullptr;
    bool surfaceAsked_ = false;
    HSURF surface_ = nullptr;
    SURFOBJ* surfobj_ = nullptr;
    bool jobOpen_ = false;
    GDIINFO gdiInfo_{};
    DEVINFO devInfo_{};
};
