// ui_driver.cpp — the interface driver loaded and called the way the spooler and
// applications call it.
#include "ui_driver.h"

#include <cstring>
#include <vector>

#include "errors.h"
#include "printer_handle.h"
#include "printers.h"
#include "shlwapi.h"
#include "wide.h"
#include "winbase.h"
#include "winuser.h"

namespace {

// Loads the interface driver and calls its entries as a print system would. UiDriver::Load has to
// succeed first, because the functions taking a UiDriver call its entry pointers directly. The two
// Edit functions open the printer, fill a header that points at their own locals and pass it to
// RunSheet, which loads the property sheet library for that one call and turns its answer into a
// SheetOutcome. ApplicationDevmode and InitializePrinter call the driver without that library.
constexpr char16_t kUiDriverFileName[] = u"quorlui.so";
constexpr char16_t kSheetLibrary[] = u"compstui.dll";

template <class F>
F Entry(HMODULE module, const char* name) {
    // A name the module does not export gives a null pointer, which both casts keep, so callers
    // can test the result.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The property sheet library's entry, loaded for the life of the object.
class SheetLibrary {
public:
    SheetLibrary() : module_(LoadLibraryW(kSheetLibrary)) {
        // Stays null when either the library or its entry is missing, so RunSheet needs only one
        // test for both.
        if (module_ != nullptr) run = Entry<PFNCOMMONPROPERTYSHEETUIW>(module_, COMMONPROPERTYSHEETUIW_NAME);
    }
    ~SheetLibrary() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    // A copy would free the same module handle twice.
    SheetLibrary(const SheetLibrary&) = delete;
    SheetLibrary& operator=(const SheetLibrary&) = delete;

    PFNCOMMONPROPERTYSHEETUIW run = nullptr;

private:
    HMODULE module_;
};

// Runs a property-sheet function of the driver with its header; the outcome.
SheetOutcome RunSheet(PFNPROPSHEETUI function, LPARAM header, const std::u16string& printer, std::string* error) {
    // Has to outlive the call through run below; its destructor unloads the library on every way
    // out.
    SheetLibrary library;
    if (library.run == nullptr) {
        *error = "the property sheet library (compstui.dll) cannot be loaded";
        return SheetOutcome::Failed;
    }
    // Starts as cancelled, so a sheet that ends without writing a result is not taken for an OK.
    DWORD result = CPSUI_CANCEL;
    const LONG shown = library.run(nullptr, function, header, &result);
    // A negative return means that no sheet was shown; only otherwise does result count.
    if (shown < 0) {
        *error =
            PrinterLabel(printer) + ": the driver's sheet could not be shown (error " + std::to_string(shown) + ")";
        return SheetOutcome::Failed;
    }
    return result == CPSUI_OK ? SheetOutcome::Ok : SheetOutcome::Cancelled;
}

}  // namespace

std::u16string PathBesideFile(const std::u16string& path, const char16_t* fileName) {
    WCHAR buffer[MAX_PATH] = {};
    // The buffer needs room for the terminator too: with MAX_PATH at 260, the longest path
    // accepted has 259 units.
    if (path.empty() || path.size() >= MAX_PATH) return {};
    std::memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    // Drops the last component of the path and puts fileName in its place; if either step fails,
    // the caller gets an empty string.
    if (PathRemoveFileSpecW(buffer) == FALSE || PathAppendW(buffer, fileName) == FALSE) return {};
    return buffer;
}

std::u16string PathBesideProgram(const char16_t* fileName) {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // GetModuleFileNameW returns the buffer size when it had to cut the path, so a length of
    // MAX_PATH means a truncated name, not a usable one.
    if (length == 0 || length >= MAX_PATH) return {};
    return PathBesideFile(path, fileName);
}

std::u16string DefaultUiDriverPath() { return PathBesideProgram(kUiDriverFileName); }

UiDriver::~UiDriver() {
    if (module_ != nullptr) FreeLibrary(module_);
}

bool UiDriver::Load(const std::u16string& path, std::string* error) {
    const std::u16string file = path.empty() ? DefaultUiDriverPath() : path;
    if (file.empty()) {
        *error = "cannot find the interface driver beside the program";
        return false;
    }
    // Kept in the member at once, so the destructor frees the library even when the entry check
    // below fails.
    module_ = LoadLibraryW(file.c_str());
    if (module_ == nullptr) {
        *error = "cannot load the interface driver " + WideToUtf8(file) + ": " + ErrorText(GetLastError());
        return false;
    }
    documentSheets = Entry<PFN_DrvDocumentPropertySheets>(module_, "DrvDocumentPropertySheets");
    documentProperties = Entry<PFN_DrvDocumentProperties>(module_, "DrvDocumentProperties");
    deviceSheets = Entry<PFN_DrvDevicePropertySheets>(module_, "DrvDevicePropertySheets");
    capabilities = Entry<PFN_DrvDeviceCapabilities>(module_, "DrvDeviceCapabilities");
    printerEvent = Entry<PFN_DrvPrinterEvent>(module_, "DrvPrinterEvent");
    colorCorrection = Entry<INT_PTR (*)(HWND, UINT, WPARAM, LPARAM)>(module_, "ColorCorrectionProc");
    aboutBox = Entry<INT_PTR (*)(HWND, UINT, WPARAM, LPARAM)>(module_, "AboutBoxProc");
    // All seven entries are required, including those that no function here calls, so a library
    // lacking one is refused at load time and not at its first use.
    if (documentSheets == nullptr || documentProperties == nullptr || deviceSheets == nullptr ||
        capabilities == nullptr || printerEvent == nullptr || colorCorrection == nullptr || aboutBox == nullptr) {
        *error = WideToUtf8(file) + ": not the card printer's interface driver";
        return false;
    }
    return true;
}

SheetOutcome ApplicationDevmode(const UiDriver& driver, const std::u16string& printer, bool ask, DriverDevmode* devmode,
                                std::string* error) {
    Printer handle;
    // Opened before devmode is touched, so a printer that cannot be opened leaves the caller's
    // record unchanged.
    if (!handle.Open(printer, PRINTER_ACCESS_USE, error)) return SheetOutcome::Failed;
    // The driver takes the name through a non-const pointer, hence a copy of its own.
    std::u16string name = printer;
    std::memset(devmode, 0, sizeof *devmode);
    devmode->dm.dmSize = sizeof(DEVMODEW);
    devmode->dm.dmDriverExtra = sizeof(PrivateDevmode);
    // DM_COPY asks for the result in devmode, and DM_PROMPT adds the sheet; without it IDOK comes
    // back with no user involved. The null input device mode means that the caller has no settings
    // to merge.
    const DWORD mode = DM_COPY | (ask ? DM_PROMPT : 0);
    const LONG result = driver.documentProperties(nullptr, handle.get(), name.data(), &devmode->dm, nullptr, mode);
    // Anything other than IDOK or IDCANCEL, negative values included, counts as a failure and is
    // reported by its number.
    if (result == IDOK) return SheetOutcome::Ok;
    if (result == IDCANCEL) return SheetOutcome::Cancelled;
    *error = PrinterLabel(printer) + ": the driver gave no settings for the job (" + std::to_string(result) + ")";
    return SheetOutcome::Failed;
}

SheetOutcome EditPrintingDefaults(const UiDriver& driver, const std::u16string& printer, std::string* error) {
    Printer handle;
    if (!handle.Open(printer, PRINTER_ALL_ACCESS, error)) return SheetOutcome::Failed;
    std::u16string name = printer;
    DriverDevmode result{};
    result.dm.dmSize = sizeof(DEVMODEW);
    result.dm.dmDriverExtra = sizeof(PrivateDevmode);
    // The driver starts from the printer's stored device mode; no caller's one on top.
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = handle.get();
    header.pszPrinterName = name.data();
    header.pdmOut = &result.dm;
    // The size of the whole record, private part included, not just that of the DEVMODEW which
    // pdmOut points to.
    header.cbOut = sizeof result;
    header.fMode = DM_COPY | DM_PROMPT;
    const SheetOutcome outcome = RunSheet(driver.documentSheets, reinterpret_cast<LPARAM>(&header), printer, error);
    // Cancelled and failed sheets both leave here, before the store step, so the stored default
    // stays as it was.
    if (outcome != SheetOutcome::Ok) return outcome;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&result);
    // Stores the record as raw bytes, public part and private part together. A failure here turns
    // an accepted sheet into Failed, with the reason set by the store function.
    if (!StoreDefaultDevmode(printer, std::vector<std::uint8_t>(bytes, bytes + sizeof result), error)) {
        return SheetOutcome::Failed;
    }
    return SheetOutcome::Ok;
}

SheetOutcome EditPrinterProperties(const UiDriver& driver, const std::u16string& printer, std::string* error) {
    Printer handle;
    if (!handle.Open(printer, PRINTER_ALL_ACCESS, error)) return SheetOutcome::Failed;
    std::u16string name = printer;
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = handle.get();
    header.pszPrinterName = name.data();
    // Unlike EditPrintingDefaults, the header carries no output buffer and nothing is stored here
    // after an OK; the driver has only the printer handle and name to work with.
    return RunSheet(driver.deviceSheets, reinterpret_cast<LPARAM>(&header), printer, error);
}

bool InitializePrinter(const UiDriver& driver, const std::u16string& printer, std::string* error) {
    std::u16string name = printer;
    // The flag tells the driver to show no windows during the event, so the call does not need a
    // user.
    if (driver.printerEvent(name.data(), PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_FLAG_NO_UI, 0) == FALSE) {
        *error = PrinterLabel(printer) + ": the driver could not set it up: " + ErrorText(GetLastError());
        return false;
    }
    return true;
}
