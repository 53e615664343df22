// card_device.cpp — playing the engine and the spooler towards the driver.
#include "card_device.h"

#include <vector>

#include "enghost.h"
#include "errors.h"
#include "printers.h"
#include "ui_driver.h"
#include "shlwapi.h"
#include "wide.h"
#include "winbase.h"
#include "winspool.h"

namespace {

constexpr char16_t kDriverFileName[] = u"quorldrv.so";
// The engine hands every PDEV room for its six standard hatch patterns; this driver
// fills them all with none.
constexpr ULONG kStandardPatterns = 6;

// An entry of the driver's function table as the entry point it is.
template <class F>
F Entry(PFN function) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(function));
}

// An export of the driver library, or none.
template <class F>
F Export(HMODULE library, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// The reason the last platform call gave, or `otherwise` when it left none.
std::string LastReason(const char* otherwise) {
    const DWORD code = GetLastError();
    return code != ERROR_SUCCESS ? ErrorText(code) : otherwise;
}

}  // namespace

std::u16string DefaultDriverPath() { return PathBesideProgram(kDriverFileName); }

CardDevice::~CardDevice() {
    if (jobOpen_) {
        std::string ignored;
        EndJob(Ending::Failed, &ignored);
    }
    Close();
}

void CardDevice::Close() {
    if (surfobj_ != nullptr) EngUnlockSurface(surfobj_);
    surfobj_ = nullptr;
    // The engine disables the surface also when enabling it failed: the driver may still
    // hold one whose association failed.
    if (pdev_ != nullptr && surfaceAsked_) driver_.disableSurface(pdev_);
    surfaceAsked_ = false;
    surface_ = nullptr;
    if (pdev_ != nullptr) driver_.disablePdev(pdev_);
    pdev_ = nullptr;
    if (device_ != nullptr) EngHostDeleteDevice(device_);
    device_ = nullptr;
    if (printer_ != nullptr) ClosePrinter(printer_);
    printer_ = nullptr;
    if (enabled_ && disableDriver_ != nullptr) disableDriver_();
    enabled_ = false;
    if (library_ != nullptr) FreeLibrary(library_);
    library_ = nullptr;
}

bool CardDevice::Open(const std::u16string& driverPath, const std::u16string& printer, const DriverDevmode* devmode,
                      std::string* error) {
    printerName_ = printer;
    const std::string driverLabel = "driver " + WideToUtf8(driverPath);
    library_ = LoadLibraryW(driverPath.c_str());
    if (library_ == nullptr) {
        *error = "cannot load the " + driverLabel + ": " + LastReason("it cannot be loaded");
        return false;
    }
    const auto queryInfo = Export<PFN_DrvQueryDriverInfo>(library_, "DrvQueryDriverInfo");
    const auto enableDriver = Export<PFN_DrvEnableDriver>(library_, "DrvEnableDriver");
    disableDriver_ = Export<PFN_DrvDisableDriver>(library_, "DrvDisableDriver");
    if (queryInfo == nullptr || enableDriver == nullptr || disableDriver_ == nullptr) {
        *error = "the " + driverLabel + " is not a printer graphics driver";
        return false;
    }
    // Like the spooler, ask where the driver runs: it must say user mode.
    DWORD userMode = 0;
    DWORD needed = 0;
    if (queryInfo(DRVQUERY_USERMODE, &userMode, sizeof userMode, &needed) == FALSE || userMode != 1) {
        *error = "the " + driverLabel + " does not run in user mode";
        return false;
    }
    DRVENABLEDATA data{};
    enabled_ = enableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data) != FALSE;
    if (!enabled_) {
        *error = "the " + driverLabel + " refused to be enabled: " + LastReason("no reason was given");
        return false;
    }
    for (ULONG i = 0; i < data.c; ++i) {
        const PFN f = data.pdrvfn[i].pfn;
        switch (data.pdrvfn[i].iFunc) {
            case INDEX_DrvEnablePDEV: driver_.enablePdev = Entry<PFN_DrvEnablePDEV>(f); break;
            case INDEX_DrvCompletePDEV: driver_.completePdev = Entry<PFN_DrvCompletePDEV>(f); break;
            case INDEX_DrvDisablePDEV: driver_.disablePdev = Entry<PFN_DrvDisablePDEV>(f); break;
            case INDEX_DrvEnableSurface: driver_.enableSurface = Entry<PFN_DrvEnableSurface>(f); break;
            case INDEX_DrvDisableSurface: driver_.disableSurface = Entry<PFN_DrvDisableSurface>(f); break;
            case INDEX_DrvStartDoc: driver_.startDoc = Entry<PFN_DrvStartDoc>(f); break;
            case INDEX_DrvStartPage: driver_.startPage = Entry<PFN_DrvStartPage>(f); break;
            case INDEX_DrvSendPage: driver_.sendPage = Entry<PFN_DrvSendPage>(f); break;
            case INDEX_DrvEndDoc: driver_.endDoc = Entry<PFN_DrvEndDoc>(f); break;
            default: break;
        }
    }
    if (!driver_.enablePdev || !driver_.completePdev || !driver_.disablePdev || !driver_.enableSurface ||
        !driver_.disableSurface || !driver_.startDoc || !driver_.startPage || !driver_.sendPage || !driver_.endDoc) {
        *error = "the " + driverLabel + " lacks entry points a printer needs";
        return false;
    }
    device_ = EngHostCreateDevice(&data);
    if (device_ == nullptr) {
        *error = "cannot make the device for the " + driverLabel + ": " + LastReason("no reason was given");
        return false;
    }
    std::u16string name = printer;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (OpenPrinterW(name.data(), &printer_, &defaults) == FALSE) {
        printer_ = nullptr;
        *error = PrinterLabel(printer) + ": " + LastReason("it cannot be opened");
        return false;
    }

    DriverDevmode caller{};
    if (devmode != nullptr) {
        caller = *devmode;
        if (EngHostCheckDevmode(&caller.dm, sizeof caller) == FALSE) {
            *error = PrinterLabel(printer) + ": the job's device mode was refused";
            return false;
        }
    }
    HSURF patterns[kStandardPatterns] = {};
    SetLastError(ERROR_SUCCESS);
    pdev_ = driver_.enablePdev(devmode != nullptr ? &caller.dm : nullptr, name.data(), kStandardPatterns, patterns,
                               sizeof gdiInfo_, reinterpret_cast<ULONG*>(&gdiInfo_), sizeof devInfo_, &devInfo_,
                               device_, name.data(), printer_);
    if (pdev_ == nullptr) {
        *error = PrinterLabel(printer) + ": the driver could not set up the device: " +
                 LastReason("no reason was given");
        return false;
    }
    EngHostSetDeviceInfo(device_, pdev_, &gdiInfo_, &devInfo_);
    driver_.completePdev(pdev_, device_);
    surfaceAsked_ = true;
    SetLastError(ERROR_SUCCESS);
    surface_ = driver_.enableSurface(pdev_);
    surfobj_ = surface_ != nullptr ? EngLockSurface(surface_) : nullptr;
    if (surfobj_ == nullptr) {
        *error = PrinterLabel(printer) + ": the driver could not make the page surface: " +
                 LastReason("no reason was given");
        return false;
    }
    return true;
}

std::u16string CardDevice::PortName() const {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    std::vector<ULONGLONG> buffer(needed / sizeof(ULONGLONG) + 1);
    if (GetPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(buffer.data()),
                    static_cast<DWORD>(buffer.size() * sizeof(ULONGLONG)), &needed) == FALSE)
        return {};
    const WCHAR* port = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pPortName;
    return port != nullptr ? port : u"";
}

bool CardDevice::StartJob(const std::u16string& outputFile, std::string* error) {
    WCHAR docName[] = u"quorl";
    std::u16string output = outputFile;
    DOC_INFO_1W info{docName, output.empty() ? nullptr : output.data(), nullptr};
    const DWORD jobId = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    if (jobId == 0) {
        const std::string reason = LastReason("it cannot be opened");
        *error = output.empty() ? PrinterLabel(printerName_) + ": cannot open its port \"" + WideToUtf8(PortName()) +
                                      "\": " + reason
                                : WideToUtf8(output) + ": cannot open it: " + reason;
        return false;
    }
    jobOpen_ = true;
    SetLastError(ERROR_SUCCESS);
    if (driver_.startDoc(surfobj_, docName, jobId) == FALSE) {
        *error = PrinterLabel(printerName_) + ": the job could not start: " +
                 LastReason("the printer took fewer bytes than were sent");
        return false;
    }
    return true;
}

bool CardDevice::PrintCard(const Picture& picture, const Placement& placement, std::string* error) {
    if (StartPagePrinter(printer_) == FALSE) {
        *error = "the spooler refused a new page: " + LastReason("no reason was given");
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    bool ok = driver_.startPage(surfobj_) != FALSE;
    if (!ok) *error = LastReason("the printer took fewer bytes than were sent");
    if (ok) {
        const BITMAPINFOHEADER header = picture.Header();
        RECTL source = placement.source;
        RECTL dest = placement.dest;
        SetLastError(ERROR_SUCCESS);
        ok = EngHostStretchBitmap(device_, surface_, &header, picture.pixels.data(), &dest, &source) != FALSE;
        if (!ok) *error = "drawing it failed: " + LastReason("no reason was given");
    }
    if (ok) {
        SetLastError(ERROR_SUCCESS);
        ok = driver_.sendPage(surfobj_) != FALSE;
        if (!ok) *error = LastReason("the printer took fewer bytes than were sent");
    }
    // A card that failed is not ended: the job is dropped, and the spooler counts only the
    // pages that ended. A direct printer may hand the page to its port only at its end, so
    // the card is out only when the page ends well.
    if (ok && EndPagePrinter(printer_) == FALSE) {
        *error = LastReason("the page could not be ended");
        ok = false;
    }
    return ok;
}

bool CardDevice::EndJob(Ending how, std::string* error) {
    if (!jobOpen_) return true;
    jobOpen_ = false;
    driver_.endDoc(surfobj_, how != Ending::Done ? ED_ABORTDOC : 0);
    if (how == Ending::Failed) {
        AbortPrinter(printer_);
        return true;
    }
    if (EndDocPrinter(printer_) == FALSE) {
        *error = PrinterLabel(printerName_) + ": the job could not be finished: " + LastReason("no reason was given");
        return false;
    }
    return true;
}
