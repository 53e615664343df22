// ui_driver.h — quorl in the place of the spooler and of an application towards the
// printer interface driver: quorlui.so loaded beside the program, the device mode an
// application gets from it, the printer defaults it stores, and its printer event.
#pragma once

#include <string>

#include "winddiui.h"
#include "winnt/common/devmode/devmode.h"

// A file beside the running program; empty when the program's path is unknown or too long.
std::u16string PathBesideProgram(const char16_t* fileName);
// quorlui.so beside the running program.
std::u16string DefaultUiDriverPath();
// The file `fileName` in the folder of `path`.
std::u16string PathBesideFile(const std::u16string& path, const char16_t* fileName);

// The interface driver library, loaded for the life of the object.
class UiDriver {
public:
    UiDriver() = default;
    ~UiDriver();
    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    // Loads the library by its full path (empty: beside the program) and looks up its
    // entries; false with the reason.
    bool Load(const std::u16string& path, std::string* error);
    HINSTANCE instance() const { return reinterpret_cast<HINSTANCE>(module_); }

    PFN_DrvDocumentPropertySheets documentSheets = nullptr;
    PFN_DrvDocumentProperties documentProperties = nullptr;
    PFN_DrvDevicePropertySheets deviceSheets = nullptr;
    PFN_DrvDeviceCapabilities capabilities = nullptr;
    PFN_DrvPrinterEvent printerEvent = nullptr;
    INT_PTR (*colorCorrection)(HWND, UINT, WPARAM, LPARAM) = nullptr;
    INT_PTR (*aboutBox)(HWND, UINT, WPARAM, LPARAM) = nullptr;

private:
    HMODULE module_ = nullptr;
};

enum class SheetOutcome { Ok, Cancelled, Failed };

// The device mode an application gets for the printer: DrvDocumentProperties with DM_COPY
// (the driver's defaults, then the printer's stored device mode), and with `ask` the
// document sheet first. Failed comes with the reason.
SheetOutcome ApplicationDevmode(const UiDriver& driver, const std::u16string& printer, bool ask, DriverDevmode* devmode,
                                std::string* error);

// The printing defaults through the document sheet, as a print system's "printing
// defaults" shows them: DrvDocumentPropertySheets run by the property sheet library on
// the printer's stored device mode; on OK the result is stored as the printer's default
// device mode, on Cancel nothing is. The sheet's user is the open handler set by the
// caller (sheethost.h).
SheetOutcome EditPrintingDefaults(const UiDriver& driver, const std::u16string& printer, std::string* error);

// The printer property sheet (DrvDevicePropertySheets), run by the property sheet library.
SheetOutcome EditPrinterProperties(const UiDriver& driver, const std::u16string& printer, std::string* error);

// Tells the driver that the printer was just installed (PRINTER_EVENT_INITIALIZE).
bool InitializePrinter(const UiDriver& driver, const std::u16string& printer, std::string* error);
