// ui_library.h — the built quorlui.so loaded by its path, as the spooler and applications
// load it, with its exported entry points looked up by name.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qtesthooks.h"
#include "winbase.h"
#include "winddiui.h"
#include "winnt/common/devmode/devmode.h"

namespace uitest {

inline std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

template <class F>
F Entry(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// One load of the library for the life of the object.
class UiLibrary {
public:
    explicit UiLibrary(const std::string& path = QUORLUI_PATH) : module_(LoadLibraryW(U16(path).c_str())) {
        if (module_ == nullptr) return;
        convert = Entry<PFN_DrvConvertDevMode>(module_, "DrvConvertDevMode");
        capabilities = Entry<PFN_DrvDeviceCapabilities>(module_, "DrvDeviceCapabilities");
        printerEvent = Entry<PFN_DrvPrinterEvent>(module_, "DrvPrinterEvent");
        queryPrint = Entry<PFN_DevQueryPrintEx>(module_, "DevQueryPrintEx");
        upgrade = Entry<BOOL (*)(DWORD, LPBYTE)>(module_, "DrvUpgradePrinter");
        documentSheets = Entry<PFN_DrvDocumentPropertySheets>(module_, "DrvDocumentPropertySheets");
        deviceSheets = Entry<PFN_DrvDevicePropertySheets>(module_, "DrvDevicePropertySheets");
        documentProperties = Entry<PFN_DrvDocumentProperties>(module_, "DrvDocumentProperties");
        advancedProperties = Entry<PFN_DrvAdvancedDocumentProperties>(module_, "DrvAdvancedDocumentProperties");
        colorCorrection = Entry<INT_PTR (*)(HWND, UINT, WPARAM, LPARAM)>(module_, "ColorCorrectionProc");
        aboutBox = Entry<INT_PTR (*)(HWND, UINT, WPARAM, LPARAM)>(module_, "AboutBoxProc");
    }
    ~UiLibrary() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    UiLibrary(const UiLibrary&) = delete;
    UiLibrary& operator=(const UiLibrary&) = delete;

    HMODULE module() const { return module_; }

    PFN_DrvConvertDevMode convert = nullptr;
    PFN_DrvDeviceCapabilities capabilities = nullptr;
    PFN_DrvPrinterEvent printerEvent = nullptr;
    PFN_DevQueryPrintEx queryPrint = nullptr;
    BOOL (*upgrade)(DWORD, LPBYTE) = nullptr;
    PFN_DrvDocumentPropertySheets documentSheets = nullptr;
    PFN_DrvDevicePropertySheets deviceSheets = nullptr;
    PFN_DrvDocumentProperties documentProperties = nullptr;
    PFN_DrvAdvancedDocumentProperties advancedProperties = nullptr;
    INT_PTR (*colorCorrection)(HWND, UINT, WPARAM, LPARAM) = nullptr;
    INT_PTR (*aboutBox)(HWND, UINT, WPARAM, LPARAM) = nullptr;

private:
    HMODULE module_;
};

// A sentinel that proves a value was set or left alone.
inline constexpr DWORD kSentinel = 0xdeadbeef;
inline constexpr BYTE kFill = 0xCD;

inline std::vector<BYTE> Bytes(const void* data, std::size_t count) {
    const auto* p = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(p, p + count);
}

// A device mode in a block of exactly `size` + `extra` bytes filled with `fill`, its size
// fields set; the sanitizer sees any access past its end.
class Devmode {
public:
    Devmode(WORD size, WORD extra, BYTE fill = 0) : bytes_(std::size_t{size} + extra, fill) {
        dm()->dmSize = size;
        dm()->dmDriverExtra = extra;
    }
    DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes_.data()); }
    DriverDevmode* record() { return reinterpret_cast<DriverDevmode*>(bytes_.data()); }
    std::vector<BYTE>& bytes() { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

// The driver's defaults for `name` (the library's own copy of the settings model).
inline DriverDevmode Defaults(const char16_t* name) {
    DriverDevmode record;
    std::memset(&record, 0, sizeof record);
    BuildDefaultDevmode(&record, name);
    return record;
}

}  // namespace uitest
