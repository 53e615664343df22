// sheet_support.h — property sheets of the interface driver run through the real property
// sheet library, with a test's steps acting as the user once the sheet is up.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "sheethost.h"
#include "tests/winnt/ui/ui_library.h"
#include "winspool.h"

namespace uitest {

using SheetSteps = std::function<void(HSHEET)>;

inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Runs `run` (a call that shows a sheet) with `steps` acting on the sheet on its own
// thread; a sheet still open after them is cancelled by the library.
template <class Run>
auto WithSheet(SheetSteps steps, Run run) {
    static SheetSteps* current = nullptr;
    current = &steps;
    SheetHostSetOpenHandler([](HSHEET sheet, void*) { (*current)(sheet); }, nullptr);
    auto result = run();
    SheetHostSetOpenHandler(nullptr, nullptr);
    current = nullptr;
    return result;
}

// Bytes of an output device mode (220 + 20 bytes filled with kFill) that were written.
inline std::size_t ChangedBytes(Devmode& devmode) {
    Devmode fresh(220, 20, kFill);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < fresh.bytes().size(); ++i) changed += devmode.bytes()[i] != fresh.bytes()[i];
    return changed;
}

inline SheetHostView Describe(HSHEET sheet) {
    SheetHostView view;
    EXPECT_TRUE(SheetHostDescribe(sheet, &view));
    return view;
}

// A printer handle for the life of the object.
class OpenedPrinter {
public:
    explicit OpenedPrinter(const std::u16string& name) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &handle_, &defaults));
    }
    ~OpenedPrinter() {
        if (handle_ != nullptr) ClosePrinter(handle_);
    }
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace uitest
