// The default printer: GetDefaultPrinterW's buffer contract, SetDefaultPrinterW, and a
// default that neither adding nor removing another printer moves, kept by the folder store.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spooler_test_support.h"

namespace {

using spoolertest::Printer;
using spoolertest::ScopedEnv;
using spoolertest::SpoolerTest;
using spoolertest::TempDir;

class DefaultPrinterTest : public SpoolerTest {
protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        qtest::UseFolderStore();
    }

    // The default's name, or "error N".
    static std::u16string Default() {
        WCHAR name[64];
        DWORD size = 64;
        if (GetDefaultPrinterW(name, &size) == FALSE) return u"error " + Digits(GetLastError());
        return name;
    }
    static std::u16string Digits(DWORD value) {
        const std::string text = std::to_string(value);
        return std::u16string(text.begin(), text.end());
    }
    static bool Add(std::u16string name) {
        std::u16string driver = u"MV7";
        std::u16string port = u"";
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pDriverName = driver.data();
        info.pPortName = port.data();
        Printer added(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
        return added.ok();
    }
    static bool Remove(const std::u16string& name) {
        Printer printer(name, PRINTER_ALL_ACCESS);
        return printer.ok() && DeletePrinter(printer.get()) != FALSE;
    }

    TempDir home_;
    ScopedEnv env_{"QUORL_HOME", home_.path()};
};

TEST_F(DefaultPrinterTest, NameComesBackTerminatedOrTheSizeNeeded) {
    DWORD size = 0;
    EXPECT_FALSE(GetDefaultPrinterW(nullptr, &size));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    EXPECT_EQ(size, 11u) << "\"QUORL Card\" and its terminator";

    std::vector<WCHAR> small(10, 0xBEEF);
    size = 10;
    EXPECT_FALSE(GetDefaultPrinterW(small.data(), &size));
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(small, std::vector<WCHAR>(10, 0xBEEF)) << "a short buffer is left alone";

    std::vector<WCHAR> exact(11, 0xBEEF);
    size = 11;
    ASSERT_TRUE(GetDefaultPrinterW(exact.data(), &size)) << GetLastError();
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(std::u16string(exact.data()), u"QUORL Card");
    EXPECT_FALSE(GetDefaultPrinterW(exact.data(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
}

// Adding a printer that sorts first leaves the default alone; naming one moves it; removing
// the default moves it to the first printer left, where it stays; a fresh view of the store
// reads it back; with no printer at all there is none.
TEST_F(DefaultPrinterTest, OnlyNamingOrRemovingItMovesTheDefault) {
    EXPECT_EQ(Default(), u"QUORL Card");
    ASSERT_TRUE(Add(u"Aardvark"));
    EXPECT_EQ(Default(), u"QUORL Card");

    ASSERT_TRUE(SetDefaultPrinterW(u"Zebra") == FALSE);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PRINTER_NAME});
    ASSERT_TRUE(Add(u"Zebra"));
    ASSERT_TRUE(SetDefaultPrinterW(u"Zebra")) << GetLastError();
    EXPECT_EQ(Default(), u"Zebra");
    EXPECT_TRUE(SetDefaultPrinterW(nullptr)) << "none keeps the default there is";
    EXPECT_EQ(Default(), u"Zebra");
    qtest::UseFolderStore();
    EXPECT_EQ(Default(), u"Zebra");

    ASSERT_TRUE(Remove(u"Zebra"));
    EXPECT_EQ(Default(), u"Aardvark");
    ASSERT_TRUE(Add(u"AAA"));
    EXPECT_EQ(Default(), u"Aardvark");

    ASSERT_TRUE(Remove(u"Aardvark"));
    ASSERT_TRUE(Remove(u"AAA"));
    EXPECT_EQ(Default(), u"QUORL Card");
    ASSERT_TRUE(Remove(u"QUORL Card"));
    EXPECT_EQ(Default(), u"error 2") << "no printer, no default";
    ASSERT_TRUE(Add(u"Desk"));
    EXPECT_EQ(Default(), u"Desk") << "the only printer";
}

}  // namespace
