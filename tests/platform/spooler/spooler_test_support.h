// Helpers of the spooler tests: temporary folders and environment variables that are put
// back, files as byte strings, and a printer handle that closes itself.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qtesthooks.h"
#include "tests/support/scoped.h"
#include "winbase.h"
#include "winspool.h"

namespace spoolertest {

using testsupport::ScopedEnv;
using testsupport::TempDir;



inline std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

// The file's bytes; nullopt when it cannot be opened.
inline std::optional<std::vector<BYTE>> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The hex of a file's bytes, or "(none)" when it does not exist: assertions show both.
inline std::string FileHex(const std::string& path) {
    const auto bytes = ReadBytes(path);
    return bytes ? qtest::Hex(*bytes) : "(none)";
}

inline std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// A printer handle, closed when it goes (so a failed assertion does not leave it open).
class Printer {
public:
    Printer() = default;
    // Opens with the given access; 0 passes no defaults at all.
    Printer(std::u16string name, ACCESS_MASK access) {
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
        ok_ = OpenPrinterW(name.data(), &handle_, access != 0 ? &defaults : nullptr) != FALSE;
        error_ = ok_ ? ERROR_SUCCESS : GetLastError();
    }
    explicit Printer(HANDLE adopted) : handle_(adopted), ok_(adopted != nullptr) {}
    ~Printer() {
        if (handle_ != nullptr) ClosePrinter(handle_);
    }
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    HANDLE get() const { return handle_; }
    bool ok() const { return ok_; }
    DWORD error() const { return error_; }

private:
    HANDLE handle_ = nullptr;
    bool ok_ = false;
    DWORD error_ = ERROR_SUCCESS;
};

// Starts a document; 0 when it fails. `outputFile` empty: the printer's port.
inline DWORD StartDoc(HANDLE printer, std::u16string outputFile = {}) {
    std::u16string name = u"card";
    DOC_INFO_1W doc{name.data(), outputFile.empty() ? nullptr : outputFile.data(), nullptr};
    return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
}

// One WritePrinter of the text; the result and the count reported.
struct WriteResult {
    BOOL ok;
    DWORD written;
};
inline WriteResult Write(HANDLE printer, const std::string& text) {
    std::vector<BYTE> bytes = Bytes(text);
    DWORD written = 0xdeadbeef;
    const BOOL ok = WritePrinter(printer, bytes.data(), static_cast<DWORD>(bytes.size()), &written);
    return {ok, written};
}

// Base fixture: every test starts from a clean platform.
// Every test starts from a clean platform whose data folder (where port locks live) is
// the test's own.
class SpoolerTest : public ::testing::Test {
protected:
    void SetUp() override { qtest::Reset(); }
    void TearDown() override { qtest::Reset(); }

    TempDir platformHome_{"qh"};
    testsupport::ScopedEnv platformHomeEnv_{"QUORL_HOME", platformHome_.path()};
};

}  // namespace spoolertest
