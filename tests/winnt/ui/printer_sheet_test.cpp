// The printer property page run by the real property sheet library: its one button starts
// the configuration program beside the library (here a probe that reports its arguments),
// OK publishes the private settings.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "qtesthooks.h"
#include "shellapi.h"
#include "tests/winnt/ui/sheet_support.h"

namespace fs = std::filesystem;

namespace {

using uitest::Describe;
using uitest::Narrow;
using uitest::WithSheet;

// The arguments the probe wrote (its own name first), once it has written `count` of them;
// what it wrote by then otherwise.
std::vector<std::string> ProbeArguments(const fs::path& file, std::size_t count) {
    std::vector<std::string> entries;
    for (int tries = 0; tries < 500; ++tries) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        entries.clear();
        std::size_t start = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\0') continue;
            entries.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
        if (entries.size() >= count + 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The probe writes its folder and open descriptors before the arguments.
    if (entries.size() >= 2) entries.erase(entries.begin(), entries.begin() + 2);
    return entries;
}

class PrinterSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        qtest::SetProcessMayAdminister(true);
        // The library and the configuration program installed side by side.
        folder_ = fs::temp_directory_path() / ("quorlui_sheet_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        fs::copy_file(QUORLUI_PATH, folder_ / "quorlui.so", fs::copy_options::overwrite_existing);
        fs::copy_file(PROBE_PROGRAM, folder_ / "quorlcfg", fs::copy_options::overwrite_existing);
        probeOut_ = folder_ / "arguments";
        setenv("QUORL_PROBE_OUT", probeOut_.c_str(), 1);
        ui_.emplace((folder_ / "quorlui.so").string());
        ASSERT_NE(ui_->deviceSheets, nullptr);
    }
    void TearDown() override {
        printer_.reset();
        ui_.reset();
        unsetenv("QUORL_PROBE_OUT");
        fs::remove_all(folder_);
        qtest::Reset();
    }

    void AddPrinter(const std::u16string& name, const std::u16string& port, std::vector<BYTE> devmode = {}) {
        qtest::AddPrinter({.name = name, .port = port, .devmode = std::move(devmode)});
        printer_.reset();
        printer_.emplace(name);
    }

    // The printer sheet through the library's entry, as the spooler shows it.
    LONG Run(const std::u16string& name, WORD flags, uitest::SheetSteps steps) {
        DEVICEPROPERTYHEADER header{};
        header.cbSize = sizeof header;
        header.Flags = flags;
        header.hPrinter = printer_->get();
        header.pszPrinterName = const_cast<LPWSTR>(name.c_str());
        const HMODULE library = LoadLibraryW(u"compstui.dll");
        EXPECT_NE(library, nullptr);
        const auto run = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, COMMONPROPERTYSHEETUIW_NAME)));
        DWORD result = uitest::kSentinel;
        const LONG answer = WithSheet(std::move(steps), [&] {
            return run(nullptr, ui_->deviceSheets, reinterpret_cast<LPARAM>(&header), &result);
        });
        FreeLibrary(library);
        if (answer >= 0) {
            EXPECT_EQ(static_cast<DWORD>(answer), result);
        } else {
            EXPECT_EQ(result, uitest::kSentinel) << "a sheet that could not be shown has no result";
        }
        return answer;
    }

    std::optional<qtest::DataValue> StoredPrivateDevmode(const std::u16string& name) {
        qtest::PrinterEntry entry;
        EXPECT_TRUE(qtest::FindPrinter(name, &entry));
        const auto found = entry.data.find(u"Private devmode");
        if (found == entry.data.end()) return std::nullopt;
        return found->second;
    }

    fs::path folder_;
    fs::path probeOut_;
    std::optional<uitest::UiLibrary> ui_;
    std::optional<uitest::OpenedPrinter> printer_;
};

// The page as the user sees it: one push button, update permission unless refused.
TEST_F(PrinterSheetTest, OnePushButtonWithOrWithoutPermission) {
    AddPrinter(u"Card A", u"USB001");
    for (WORD flags : {WORD{0}, WORD{DPS_NOPERMISSION}}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        SheetHostView view;
        EXPECT_EQ(Run(u"Card A", flags, [&](HSHEET sheet) { view = Describe(sheet); }), CPSUI_CANCEL);
        EXPECT_EQ(Narrow(view.title), "Card A Properties");
        EXPECT_TRUE(view.about);
        EXPECT_FALSE(view.applyButton);
        ASSERT_EQ(view.items.size(), 1u);
        EXPECT_EQ(Narrow(view.items[0].name), "Printer configuration");
        EXPECT_EQ(view.items[0].type, "pushbutton");
        EXPECT_EQ(view.items[0].helpIndex, 4003u);
        EXPECT_EQ(view.items[0].changeable, flags == 0);
        ASSERT_EQ(view.helpFiles.size(), 1u);
        EXPECT_EQ(fs::path(Narrow(view.helpFiles[0])), folder_ / "QUORL.HLP");
    }
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// The button starts the program beside the library by its full path, the port and the
// printer name each arriving as exactly one argument whatever they hold.
TEST_F(PrinterSheetTest, ButtonStartsTheConfigurationProgramWithTwoArguments) {
    struct Case {
        const char* what;
        std::u16string port;
        std::u16string printer;
        std::u16string commandLine;  // empty: not checked
    };
    const Case cases[] = {
        {"plain names", u"USB001", u"Card A", u"quorlcfg USB001 \"Card A\""},
        {"one word", u"USB001", u"Desk", u"quorlcfg USB001 \"Desk\""},
        {"quotes", u"USB001", u"Card \"B\" --set x=1", u""},
        {"backslashes before a quote", u"USB001", u"Card\\\" C\\", u""},
        {"a line end in the port", u"USB\n001", u"Card D", u""},
        {"a port with a blank", u"LPT 1:", u"Card E", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(probeOut_);
        qtest::Reset();
        qtest::SetProcessMayAdminister(true);
        AddPrinter(c.printer, c.port);
        EXPECT_EQ(Run(c.printer, 0, [&](HSHEET sheet) { EXPECT_TRUE(SheetHostPress(sheet, 0)); }), CPSUI_CANCEL);
        const std::vector<qtest::ProcessStart> starts = qtest::ProcessStarts();
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_TRUE(starts[0].started) << "error " << starts[0].error;
        EXPECT_EQ(fs::path(starts[0].program), folder_ / "quorlcfg");
        if (!c.commandLine.empty()) {
            EXPECT_EQ(Narrow(starts[0].commandLine), Narrow(c.commandLine));
        }
        const std::vector<std::string> arguments = ProbeArguments(probeOut_, 3);
        ASSERT_EQ(arguments.size(), 3u);
        EXPECT_EQ(arguments[1], Narrow(c.port));
        EXPECT_EQ(arguments[2], Narrow(c.printer));
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
}

// A program that cannot be started, or a printer without its record, is not reported and
// leaves the page open.
TEST_F(PrinterSheetTest, ButtonThatCannotStartTheProgramDoesNothingVisible) {
    AddPrinter(u"Card A", u"USB001");
    qtest::FailProcessStartAt(1);
    bool stillOpen = false;
    Run(u"Card A", 0, [&](HSHEET sheet) {
        EXPECT_TRUE(SheetHostPress(sheet, 0));
        stillOpen = Describe(sheet).items.size() == 1;
        EXPECT_TRUE(SheetHostOk(sheet));
    });
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(qtest::ProcessStarts().size(), 1u);
    EXPECT_FALSE(qtest::ProcessStarts()[0].started);
    EXPECT_TRUE(qtest::UserRequests().empty()) << "nothing is shown";
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// OK writes exactly the 20 private bytes, with the sheet's printhead whatever the stored
// device mode had; Cancel writes nothing.
TEST_F(PrinterSheetTest, OkPublishesThePrivateSettingsAndCancelDoesNot) {
    DriverDevmode stored = uitest::Defaults(u"Card A");
    stored.priv.printheadId = 7;
    stored.priv.flip180 = 1;
    stored.priv.intensity = 30;
    AddPrinter(u"Card A", u"USB001", uitest::Bytes(&stored, sizeof stored));

    EXPECT_EQ(Run(u"Card A", 0, [](HSHEET sheet) { EXPECT_TRUE(SheetHostCancel(sheet)); }), CPSUI_CANCEL);
    EXPECT_FALSE(StoredPrivateDevmode(u"Card A").has_value());

    EXPECT_EQ(Run(u"Card A", 0, [](HSHEET sheet) { EXPECT_TRUE(SheetHostOk(sheet)); }), CPSUI_OK);
    const std::optional<qtest::DataValue> value = StoredPrivateDevmode(u"Card A");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, 3u) << "REG_BINARY";
    ASSERT_EQ(value->bytes.size(), 20u);
    PrivateDevmode expected = stored.priv;
    expected.printheadId = 101;
    EXPECT_EQ(qtest::Hex(value->bytes), qtest::Hex(uitest::Bytes(&expected, sizeof expected)));
    EXPECT_EQ(std::memcmp(value->bytes.data(), "VX10", 4), 0);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);
}

// Pages that cannot be shown, and reasons the page function does not serve.
TEST_F(PrinterSheetTest, PagesThatCannotBeShownAndUnknownReasons) {
    AddPrinter(u"Card A", u"USB001");
    qtest::RefuseSheetAt(1);
    bool shown = false;
    Run(u"Card A", 0, [&](HSHEET) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_EQ(qtest::OutstandingAllocations(), 0);

    for (int k = 1; k < 100 && !shown; ++k) {
        SCOPED_TRACE(testing::Message() << "allocation " << k);
        qtest::FailAllocationAt(k);
        Run(u"Card A", 0, [&](HSHEET) { shown = true; });
        EXPECT_EQ(qtest::OutstandingAllocations(), 0);
    }
    EXPECT_TRUE(shown);

    EXPECT_EQ(ui_->deviceSheets(nullptr, 0), -1);
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    EXPECT_EQ(ui_->deviceSheets(&info, 0), -1) << "no header";
    DEVICEPROPERTYHEADER header{};
    header.hPrinter = printer_->get();
    info.lParamInit = reinterpret_cast<LPARAM>(&header);
    info.Reason = PROPSHEETUI_REASON_GET_ICON;
    EXPECT_EQ(ui_->deviceSheets(&info, 0), -1);
}

}  // namespace
