// devmode_support.h — helpers of the device-mode tests: exact-size device-mode buffers,
// byte views and the assertion lines each library prints.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "qtesthooks.h"
#include "windef.h"
#include "wingdi.h"
#include "winnt/common/devmode/devmode.h"

namespace devmode_test {

inline constexpr char kDevmodeSource[] = "winnt\\common\\devmode";
inline constexpr char kResolutSource[] = "common\\resolut";

// The debug lines a failed check leaves: the graphics library's messages, nothing in the
// interface library (its checks make the same decisions silently).
inline std::vector<std::string> AssertionLines(std::initializer_list<std::pair<const char*, int>> checks) {
    std::vector<std::string> lines;
#if defined(QUORL_KM)
    for (const auto& [source, line] : checks) {
        char text[96];
        std::snprintf(text, sizeof text, "Assertion failed: %s (%d)\n", source, line);
        lines.emplace_back(text);
    }
#else
    (void)checks;
#endif
    return lines;
}

inline std::vector<BYTE> Bytes(const void* data, std::size_t count) {
    const auto* p = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(p, p + count);
}

// A device mode in a heap block of exactly dmSize + dmDriverExtra bytes, so that the
// address sanitizer sees any access past its end.
class DevmodeBuffer {
public:
    DevmodeBuffer(WORD size, WORD driverExtra, BYTE fill)
        : bytes_(std::size_t{size} + driverExtra), data_(new BYTE[bytes_]) {
        std::memset(data_.get(), fill, bytes_);
        SetWord(offsetof(DEVMODEW, dmSize), size);
        SetWord(offsetof(DEVMODEW, dmDriverExtra), driverExtra);
    }

    DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(data_.get()); }
    BYTE* data() { return data_.get(); }
    std::size_t size() const { return bytes_; }
    std::vector<BYTE> Contents() const { return Bytes(data_.get(), bytes_); }

    // Writes a little-endian field at a byte offset (fields past the public part of a
    // short device mode cannot be reached through the DEVMODEW members).
    void SetWord(std::size_t offset, WORD value) {
        data_[offset] = static_cast<BYTE>(value);
        data_[offset + 1] = static_cast<BYTE>(value >> 8);
    }
    void SetDword(std::size_t offset, DWORD value) {
        for (int i = 0; i < 4; ++i) data_[offset + i] = static_cast<BYTE>(value >> (8 * i));
    }

private:
    std::size_t bytes_;
    std::unique_ptr<BYTE[]> data_;
};

// A default record for a printer called "Card" on the "MV7" driver, as the drivers build it.
inline std::unique_ptr<DriverDevmode> DefaultRecord() {
    auto record = std::make_unique<DriverDevmode>();
    BuildDefaultDevmode(record.get(), u"Card");
    return record;
}

inline void AddCardPrinter(const std::u16string& name = u"Card", const std::u16string& driver = u"MV7") {
    qtest::PrinterEntry printer;
    printer.name = name;
    printer.driverName = driver;
    qtest::AddPrinter(printer);
}

}  // namespace devmode_test
