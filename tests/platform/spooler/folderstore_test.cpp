// The folder store under QUORL_HOME: whole-file replacement, reading back in a fresh view,
// files that cannot be read, file names that stay in the folder, and the built-in printer.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "spooler_test_support.h"
#include "winsplp.h"

namespace {

namespace fs = std::filesystem;
using spoolertest::Bytes;
using spoolertest::FileHex;
using spoolertest::Printer;
using spoolertest::ReadBytes;
using spoolertest::ScopedEnv;
using spoolertest::SpoolerTest;
using spoolertest::TempDir;
using spoolertest::WriteText;

// Drives the printer store that keeps one JSON file per changed or added printer in a folder under
// a temporary home. Tests change printers through the spooler calls or qtest::AddPrinter, then
// either inspect the files directly or call UseFolderStore again, which gives a fresh view whose
// answers must come from disk. QUORL_HOME has to point at the temporary home before the first
// UseFolderStore; the fixture's members see to that because they are constructed before SetUp
// runs. The later tests cover unreadable files, escaped file names, concurrent changes, how long a
// read is reused, and access that follows file permissions.
class FolderStoreTest : public SpoolerTest {
protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        qtest::UseFolderStore();
    }

    // Only builds the path. The folder itself appears with the first stored change, and some tests
    // check that it is still absent.
    std::string Folder() const { return home_.path() + "/printers"; }
    // Takes the name as it is on disk, with escapes and the .json ending already in place.
    std::string File(const std::string& name) const { return Folder() + "/" + name; }

    // Every entry of a folder, by name, but the store's lock and settings files.
    static std::vector<std::string> Entries(const std::string& folder) {
        std::vector<std::string> names;
        // With an error code a missing folder yields an empty list, where the other form would
        // throw.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().filename() != ".lock" && entry.path().filename() != ".store.json")
                names.push_back(entry.path().filename());
        // Directory order is unspecified, so the names are sorted to let tests compare whole
        // lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Adds a printer through the platform, as a program would (the folder is writable).
    static DWORD AddPrinter(std::u16string name, std::u16string driver = u"MV7", std::u16string port = u"") {
        // The record points into the parameters, which are taken by value so that they are
        // writable and live until the call is over.
        PRINTER_INFO_2W info{};
        info.pPrinterName = name.data();
        info.pDriverName = driver.data();
        info.pPortName = port.data();
        info.Attributes = PRINTER_ATTRIBUTE_QUEUED;
        Printer added(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
        // The last error is read before the wrapper is destroyed, so closing cannot replace it.
        return added.ok() ? DWORD{ERROR_SUCCESS} : GetLastError();
    }

    // Must be declared before env_, which takes its path: members are initialised in the order of
    // their declaration.
    TempDir home_;
    ScopedEnv env_{"QUORL_HOME", home_.path()};
};

TEST_F(FolderStoreTest, EmptyStoreOffersTheBuiltInPrinterWithoutWritingAFile) {
    DWORD needed = 0;
    DWORD returned = 0;
    // Asks for the size only, so its failure is expected and not checked.
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned);
    // Eight-byte elements keep the records and their pointers aligned. The count rounds up and is
    // at least one: 100 bytes needed would give 13 elements, or 104 bytes.
    std::vector<std::uint64_t> buffer(needed / 8 + 1);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, reinterpret_cast<LPBYTE>(buffer.data()), needed,
                              &needed, &returned))
        << GetLastError();
    ASSERT_EQ(returned, 1u);
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    EXPECT_EQ(std::u16string(info->pPrinterName), u"QUORL Card");
    EXPECT_EQ(std::u16string(info->pDriverName), u"MV7");
    EXPECT_EQ(std::u16string(info->pPortName), u"card.prn");
    EXPECT_EQ(info->Attributes, DWORD{PRINTER_ATTRIBUTE_DIRECT});
    EXPECT_EQ(info->pDevMode, nullptr);

    Printer printer(u"QUORL Card", PRINTER_ACCESS_USE);
    ASSERT_TRUE(printer.ok()) << printer.error();
    std::u16string value = u"Halftone setup";
    BYTE data[4];
    EXPECT_EQ(GetPrinterDataW(printer.get(), value.data(), nullptr, data, 4, &needed), DWORD{ERROR_FILE_NOT_FOUND});
    // Enumerating, opening and reading a missing value have all happened by now, and none of them
    // may create the folder.
    EXPECT_FALSE(fs::exists(Folder())) << "reading wrote to the store";
}

// The built-in printer's port is a file in the current folder.
TEST_F(FolderStoreTest, BuiltInPrinterPrintsToCardPrnInTheCurrentFolder) {
    TempDir work;
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // temporary folder goes away.
    const fs::path before = fs::current_path();
    fs::current_path(work.path());
    {
        // The port is the relative name card.prn, so the whole job runs while the temporary folder
        // is current.
        Printer printer(u"QUORL Card", PRINTER_ACCESS_USE);
        EXPECT_GT(spoolertest::StartDoc(printer.get()), 0u) << GetLastError();
        spoolertest::Write(printer.get(), "AB");
        EXPECT_TRUE(EndDocPrinter(printer.get()));
    }
    fs::current_path(before);
    EXPECT_EQ(FileHex(work.path() + "/card.prn"), "41 42");
}

// The built-in printer stays beside stored printers until it is removed, and a fresh view
// of the store remembers that it was.
TEST_F(FolderStoreTest, BuiltInPrinterStaysUntilRemoved) {
    const auto names = [] {
        DWORD needed = 0;
        DWORD returned = 0;
        EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &returned);
        std::vector<std::uint64_t> buffer(needed / 8 + 1);
        EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, reinterpret_cast<LPBYTE>(buffer.data()), needed,
                                  &needed, &returned));
        // The names are copied out because the records point into buffer, which ends with this
        // lambda.
        std::vector<std::u16string> found;
        for (DWORD i = 0; i < returned; ++i)
            found.emplace_back(reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data())[i].pPrinterName);
        return found;
    };
    ASSERT_EQ(AddPrinter(u"Card A"), DWORD{ERROR_SUCCESS});
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Card A", u"QUORL Card"}));
    {
        Printer builtIn(u"QUORL Card", PRINTER_ALL_ACCESS);
        ASSERT_TRUE(builtIn.ok()) << builtIn.error();
        ASSERT_TRUE(DeletePrinter(builtIn.get())) << GetLastError();
        // The handle is still open, but the printer behind it is gone, so the second delete fails
        // by name.
        EXPECT_FALSE(DeletePrinter(builtIn.get()));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PRINTER_NAME}) << "removed once";
    }
    // Removing the built-in printer leaves no file of its own to delete, so the removal has to be
    // remembered on disk or the printer would come back here.
    qtest::UseFolderStore();
    EXPECT_EQ(names(), std::vector<std::u16string>{u"Card A"});
    Printer gone(u"QUORL Card", PRINTER_ACCESS_USE);
    EXPECT_EQ(gone.error(), DWORD{ERROR_INVALID_PRINTER_NAME});
}

// Changing the built-in printer stores it; every change replaces the file whole (a link to
// the old file keeps the old text, byte for byte), leaves no temporary file behind, and a
// fresh view of the store reads it all back.
TEST_F(FolderStoreTest, ChangesReplaceTheFileWholeAndAFreshViewReadsThemBack) {
    Printer printer(u"QUORL Card", PRINTER_ALL_ACCESS);
    ASSERT_TRUE(printer.ok()) << printer.error() << ": the folder is writable, so the process may administer";
    PRINTER_INFO_5W info{};
    info.Attributes = PRINTER_ATTRIBUTE_QUEUED;
    ASSERT_TRUE(SetPrinterW(printer.get(), 5, reinterpret_cast<LPBYTE>(&info), 0)) << GetLastError();
    const std::string file = File("QUORL Card.json");
    const auto first = ReadBytes(file);
    ASSERT_TRUE(first.has_value());
    const std::string snapshot = home_.path() + "/snapshot";
    // The link sits in the home folder, outside the printers folder, so it does not appear in the
    // listing below. A file rewritten in place would change under both names; a replaced one
    // leaves the link on the old text.
    ASSERT_EQ(link(file.c_str(), snapshot.c_str()), 0);

    std::u16string dword = u"cfgPrintingArea1";
    BYTE five[4] = {5, 0, 0, 0};
    ASSERT_EQ(SetPrinterDataW(printer.get(), dword.data(), REG_DWORD, five, 4), DWORD{ERROR_SUCCESS});
    std::u16string binary = u"Private devmode";
    BYTE block[5] = {'V', 'X', '1', '0', 0x65};
    ASSERT_EQ(SetPrinterDataW(printer.get(), binary.data(), REG_BINARY, block, 5), DWORD{ERROR_SUCCESS});

    EXPECT_EQ(FileHex(snapshot), qtest::Hex(*first)) << "the old file was written in place";
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"QUORL Card.json"});
    const auto text = ReadBytes(file);
    ASSERT_TRUE(text.has_value());
    const nlohmann::json json = nlohmann::json::parse(text->begin(), text->end());
    EXPECT_EQ(json["name"], "QUORL Card");
    EXPECT_EQ(json["attributes"], PRINTER_ATTRIBUTE_QUEUED);
    // The number form turns the bytes 05 00 00 00 into 5, while binary values are written as two
    // hex digits per byte: V, X, 1, 0 and 0x65 give 5658313065.
    EXPECT_EQ(json["data"]["cfgPrintingArea1"]["value"], 5) << json.dump();
    EXPECT_EQ(json["data"]["Private devmode"]["hex"], "5658313065") << json.dump();
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits. A replacement readable by its owner alone, 0600, would
    // fail here.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    qtest::UseFolderStore();
    qtest::PrinterEntry wanted;
    ASSERT_TRUE(qtest::FindPrinter(u"QUORL Card", &wanted));
    // This test set neither the driver nor the port, so storing one changed attribute must have
    // written the built-in printer's other fields as well.
    EXPECT_EQ(wanted.driverName, u"MV7");
    EXPECT_EQ(wanted.port, u"card.prn");
    EXPECT_EQ(wanted.attributes, DWORD{PRINTER_ATTRIBUTE_QUEUED});
    EXPECT_EQ(qtest::Hex(wanted.data[dword].bytes), "05 00 00 00");
    EXPECT_EQ(wanted.data[dword].type, DWORD{REG_DWORD});
    EXPECT_EQ(qtest::Hex(wanted.data[binary].bytes), "56 58 31 30 65");
}

TEST_F(FolderStoreTest, DevmodeAndEveryValueFormSurviveTheFile) {
    qtest::PrinterEntry wanted;
    wanted.name = u"Card A";
    wanted.port = u"FILE:/tmp/x.prn";
    // The size has to match the fields set below, low byte first: 220 in dmSize plus 20 in
    // dmDriverExtra makes 240.
    wanted.devmode.assign(240, 0xA5);
    wanted.devmode[68] = 220;  // dmSize
    wanted.devmode[69] = 0;
    wanted.devmode[70] = 20;  // dmDriverExtra
    wanted.devmode[71] = 0;
    // Two-byte characters with a terminator, the regular form of text. The next two values break
    // their type's usual form, with no terminator and with two bytes in place of four, and must
    // still come back at their exact length.
    wanted.data[u"text"] = {REG_SZ, {'a', 0, 'b', 0, 0, 0}};
    wanted.data[u"unterminated text"] = {REG_SZ, {'a', 0}};
    wanted.data[u"short dword"] = {REG_DWORD, {1, 2}};
    // The bytes form 0xFFFFFFFB, which is -5 when read as signed, so the number form must keep the
    // top bit.
    wanted.data[u"negative"] = {REG_DWORD, {0xFB, 0xFF, 0xFF, 0xFF}};
    wanted.data[u"empty"] = {REG_BINARY, {}};
    wanted.data[u"\u00e9t\u00e9"] = {7, {1, 2, 3}};
    qtest::AddPrinter(wanted);

    qtest::UseFolderStore();
    qtest::PrinterEntry back;
    ASSERT_TRUE(qtest::FindPrinter(u"Card A", &back));
    EXPECT_EQ(qtest::Hex(back.devmode), qtest::Hex(wanted.devmode));
    EXPECT_EQ(back.port, wanted.port);
    // Comparing the sizes first matters, because the lookups in the loop would quietly add an
    // empty value for a missing name.
    ASSERT_EQ(back.data.size(), wanted.data.size());
    for (const auto& [name, value] : wanted.data) {
        EXPECT_EQ(back.data[name].type, value.type);
        EXPECT_EQ(qtest::Hex(back.data[name].bytes), qtest::Hex(value.bytes));
    }
}

// A file the store cannot read is reported once, with its path and why, is kept byte for
// byte, and makes every use of that printer fail with ERROR_INVALID_DATA.
struct BrokenCase {
    const char* name;
    const char* text;
    // A piece of text that the reported line must contain, next to the file's path.
    const char* reason;
};

class BrokenFileTest : public FolderStoreTest, public ::testing::WithParamInterface<BrokenCase> {};

// Opens the printer twice, tries to replace it in two ways and opens the built-in one, then checks
// that all of this gave one report and left the file alone.
TEST_P(BrokenFileTest, ReportedOnceNeverOverwrittenAndRefused) {
    const BrokenCase& c = GetParam();
    // Created by hand, since no stored change has made the folder yet.
    fs::create_directories(Folder());
    const std::string file = File("Card A.json");
    WriteText(file, c.text);
    const auto original = ReadBytes(file);
    qtest::ClearDebugLines();
    // Has to start before the first open, which is when the file is read and reported. No ASSERT
    // stands between here and the end of the capture, so the capture is always ended.
    testing::internal::CaptureStderr();

    Printer first(u"Card A", PRINTER_ACCESS_USE);
    Printer second(u"Card A", PRINTER_ACCESS_USE);
    qtest::PrinterEntry replacement;
    replacement.name = u"Card A";
    qtest::AddPrinter(replacement);
    // The unreadable file still occupies the name, so adding reports an existing printer and not
    // invalid data.
    const DWORD added = AddPrinter(u"Card A");
    Printer builtIn(u"QUORL Card", PRINTER_ACCESS_USE);

    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.error(), DWORD{ERROR_INVALID_DATA});
    EXPECT_EQ(second.error(), DWORD{ERROR_INVALID_DATA});
    EXPECT_EQ(added, DWORD{ERROR_PRINTER_ALREADY_EXISTS});
    EXPECT_EQ(builtIn.error(), DWORD{ERROR_SUCCESS}) << "a broken file leaves the built-in printer alone";
    EXPECT_EQ(FileHex(file), qtest::Hex(*original));

    const std::vector<std::string>& lines = qtest::DebugLines();
    ASSERT_EQ(lines.size(), 1u) << "reported once";
    EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    // Exact equality, so the report reaches stderr in the same words and nothing else is written
    // there.
    EXPECT_EQ(stderrText, lines[0]);
}

// Each text fails at a different stage. NotJson breaks off after a comma, the device mode
// "00112233" is only 4 bytes and ends before the size field at byte 68, and the last one is a
// complete record whose name does not match the file it lies in.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFileTest,
    ::testing::Values(
        BrokenCase{"NotJson", "{\"name\": \"Card A\",", "not valid JSON"},
        BrokenCase{"NotAnObject", "[1, 2]", "not a JSON object"},
        BrokenCase{"AttributesAsText",
                   R"({"name": "Card A", "driver": "MV7", "port": "", "attributes": "2"})", "\"attributes\""},
        BrokenCase{"DevmodeDisagreesWithItsSize",
                   R"({"name": "Card A", "driver": "MV7", "port": "", "attributes": 2, "devmode": "00112233"})",
                   "\"devmode\""},
        BrokenCase{"ValueWithoutBytes",
                   R"({"name": "Card A", "driver": "MV7", "port": "", "attributes": 2, "data": {"x": {"type": 3}}})",
                   "data value \"x\""},
        BrokenCase{"AnotherPrintersName", R"({"name": "Card B", "driver": "MV7", "port": "", "attributes": 2})",
                   "another name"}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever a printer is called, its file is one plain file inside the folder.
struct NameCase {
    // Used as the test's name, which may hold only letters, digits and underscores, unlike the
    // printer names.
    const char* test;
    std::u16string name;
    const char* file;
};

class FileNameTest : public FolderStoreTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNameTest, PrinterFileStaysInsideTheFolderAndReadsBack) {
    const NameCase& c = GetParam();
    ASSERT_EQ(AddPrinter(c.name), DWORD{ERROR_SUCCESS});
    // The exact list proves both the escaped name and that only one file was made.
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{c.file});
    EXPECT_EQ(Entries(home_.path()), std::vector<std::string>{"printers"}) << "a file landed outside the folder";

    qtest::UseFolderStore();
    // Opening in a fresh view shows that the file can be matched to the printer's original name
    // again.
    Printer printer(c.name, PRINTER_ACCESS_USE);
    EXPECT_TRUE(printer.ok()) << printer.error();
}

// A leading dot becomes %2E while later dots stay, so ".." turns into "%2E." before the ending is
// added. The percent sign is escaped as well, which keeps "%41" from looking like an escape.
// Characters outside ASCII are escaped byte by byte in UTF-8, as in %C3%89.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameTest,
    ::testing::Values(NameCase{"Plain", u"Card A-1_x.y", "Card A-1_x.y.json"},
                      NameCase{"Slash", u"../../escape", "%2E.%2F..%2Fescape.json"},
                      NameCase{"DotDot", u"..", "%2E..json"},
                      NameCase{"Dot", u".", "%2E.json"},
                      NameCase{"Percent", u"%41", "%2541.json"},
                      NameCase{"Backslash", u"a\\b", "a%5Cb.json"},
                      NameCase{"NonAscii", u"\u00c9t\u00e9", "%C3%89t%C3%A9.json"}),
    [](const auto& info) { return std::string(info.param.test); });

TEST_F(FolderStoreTest, AddPrinter_RefusesNamesAndDriversItCannotStore) {
    struct Case {
        const char* what;
        std::u16string name;
        std::u16string driver;
        DWORD error;
    };
    // The 100 slashes are well under 220 characters, but each becomes the three characters %2F, so
    // the file name would be 300 long even before its ending. The 221 letters are one over the
    // limit with no escaping at all.
    const Case cases[] = {
        {"an empty name", u"", u"MV7", ERROR_INVALID_PRINTER_NAME},
        {"a control character", u"a\nb", u"MV7", ERROR_INVALID_PRINTER_NAME},
        {"a name whose file name is too long", std::u16string(100, u'/'), u"MV7", ERROR_INVALID_PRINTER_NAME},
        {"a name over 220 characters", std::u16string(221, u'a'), u"MV7", ERROR_INVALID_PRINTER_NAME},
        {"no driver", u"Card A", u"", ERROR_UNKNOWN_PRINTER_DRIVER},
    };
    for (const Case& c : cases) EXPECT_EQ(AddPrinter(c.name, c.driver), c.error) << c.what;
    EXPECT_FALSE(fs::exists(Folder())) << "a refused printer left something behind";
}

TEST_F(FolderStoreTest, DeletePrinter_RemovesTheFile) {
    ASSERT_EQ(AddPrinter(u"Card A"), DWORD{ERROR_SUCCESS});
    ASSERT_EQ(AddPrinter(u"Card B"), DWORD{ERROR_SUCCESS});
    {
        // Closed before the folder is listed, so the file is expected to be gone with no handle
        // left open.
        Printer printer(u"Card A", PRINTER_ALL_ACCESS);
        ASSERT_TRUE(DeletePrinter(printer.get())) << GetLastError();
    }
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"Card B.json"});
}

// Each change is a read, a change and a write of the whole file; threads changing one printer
// at once must not lose each other's values.
TEST_F(FolderStoreTest, ConcurrentValueChangesAreAllKept) {
    ASSERT_EQ(AddPrinter(u"Card A"), DWORD{ERROR_SUCCESS});
    constexpr int kThreads = 4;
    constexpr int kValues = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value, since the loop goes on changing t while the threads run.
        // Each thread works through its own handle.
        threads.emplace_back([t] {
            Printer printer(u"Card A", PRINTER_ALL_ACCESS);
            for (int v = 0; v < kValues; ++v) {
                // Thread and counter make the names distinct, for example "value 3.9", so no write
                // replaces another.
                std::u16string name = spoolertest::U16("value " + std::to_string(t) + "." + std::to_string(v));
                BYTE data[2] = {static_cast<BYTE>(t), static_cast<BYTE>(v)};
                // The result is not checked here; a failed or lost write shows up as a count below
                // 40 after the threads are joined.
                SetPrinterDataW(printer.get(), name.data(), REG_BINARY, data, 2);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    qtest::UseFolderStore();
    qtest::PrinterEntry wanted;
    ASSERT_TRUE(qtest::FindPrinter(u"Card A", &wanted));
    EXPECT_EQ(wanted.data.size(), std::size_t{kThreads * kValues});
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"Card A.json"});
}

// The one-byte binary value of the printer, as a handle reads it; -1 when it cannot be read.
int ByteValue(HANDLE printer, const char* value) {
    std::u16string name = spoolertest::U16(value);
    DWORD type = 0xdeadbeef;
    BYTE data[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    DWORD needed = 0;
    if (GetPrinterDataW(printer, name.data(), &type, data, sizeof data, &needed) != ERROR_SUCCESS) return -1;
    EXPECT_EQ(type, DWORD{REG_BINARY});
    EXPECT_EQ(needed, 1u);
    EXPECT_EQ(data[1], 0xA5) << "only the value's byte is written";
    return data[0];
}

// While a printer is open, what the store holds is read once: a change to its file made
// elsewhere (another process) is seen once every handle has been closed or after a second,
// a change made through this process at once, and a change never loses the other
// process's change.
TEST_F(FolderStoreTest, PrintersAreReadOnceWhileOneIsOpen) {
    ASSERT_EQ(AddPrinter(u"Card A"), DWORD{ERROR_SUCCESS});
    BYTE one = 1;
    std::u16string first = u"first";
    {
        // The scope closes the writer, so no handle is open when the reader below starts.
        Printer writer(u"Card A", PRINTER_ALL_ACCESS);
        ASSERT_EQ(SetPrinterDataW(writer.get(), first.data(), REG_BINARY, &one, 1), DWORD{ERROR_SUCCESS});
    }
    const std::string file = File("Card A.json");
    // Another process sets the value to `value` in the printer's file.
    const auto changeElsewhere = [&file](int value) {
        const auto text = ReadBytes(file);
        ASSERT_TRUE(text.has_value());
        nlohmann::json json = nlohmann::json::parse(text->begin(), text->end());
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", value);
        json["data"]["first"]["hex"] = hex;
        WriteText(file, json.dump(2));
    };

    // Held in an optional so that the handle can be closed in the middle of the test.
    std::optional<Printer> reader;
    reader.emplace(u"Card A", PRINTER_ACCESS_USE);
    ASSERT_TRUE(reader->ok()) << reader->error();
    EXPECT_EQ(ByteValue(reader->get(), "first"), 1);
    changeElsewhere(2);
    // The file already says 2, and the old answer shows that it was not read again.
    EXPECT_EQ(ByteValue(reader->get(), "first"), 1) << "read again while the printer is open";
    {
        Printer second(u"Card A", PRINTER_ACCESS_USE);
        EXPECT_EQ(ByteValue(second.get(), "first"), 1) << "read again through a second handle";
    }

    // A change here reads the file afresh under the store's lock and keeps the other change.
    BYTE three = 3;
    std::u16string other = u"other";
    {
        Printer writer(u"Card A", PRINTER_ALL_ACCESS);
        // Reads the file with first at 2, adds other as 3 and writes both back. What open handles
        // see is renewed by this, which is why the reader then finds 2 without having been closed.
        ASSERT_EQ(SetPrinterDataW(writer.get(), other.data(), REG_BINARY, &three, 1), DWORD{ERROR_SUCCESS});
    }
    EXPECT_EQ(ByteValue(reader->get(), "other"), 3);
    EXPECT_EQ(ByteValue(reader->get(), "first"), 2);

    changeElsewhere(4);
    EXPECT_EQ(ByteValue(reader->get(), "first"), 2);
    // The second reader and the writers ended with their scopes, so this closes the last handle
    // and the next open must read the file, finding 4.
    reader.reset();
    Printer reopened(u"Card A", PRINTER_ACCESS_USE);
    EXPECT_EQ(ByteValue(reopened.get(), "first"), 4) << "every handle was closed in between";
    EXPECT_EQ(ByteValue(reopened.get(), "other"), 3);

    // A program that keeps a printer open sees the change once what it read has grown old.
    changeElsewhere(5);
    // Depends on timing: it has to run within a second of the read made for the reopened handle.
    EXPECT_EQ(ByteValue(reopened.get(), "first"), 4);
    // Waits 100 milliseconds beyond the one second after which a read counts as old.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(ByteValue(reopened.get(), "first"), 5) << "read again after a second";
}

// 0 when full access follows the printer file's write permission, else the failing step.
int CheckAdministerFollowsTheFile(const std::string& file) {
    if (!Printer(u"Card A", PRINTER_ALL_ACCESS).ok()) return 1;
    // Takes the write permission from everyone, the owner included, which is what the refusal in
    // the next step depends on.
    if (chmod(file.c_str(), 0444) != 0) return 2;
    if (Printer(u"Card A", PRINTER_ALL_ACCESS).error() != ERROR_ACCESS_DENIED) return 3;
    if (!Printer(u"Card A", PRINTER_ACCESS_USE).ok()) return 4;
    HANDLE token = RevertToPrinterSelf();
    // The result is kept so that the identity can be given back before returning.
    const bool spoolerGranted = Printer(u"Card A", PRINTER_ALL_ACCESS).ok();
    ImpersonatePrinterClient(token);
    return spoolerGranted ? 0 : 5;
}

// Without the spooler's identity, full access follows the file system. Root may write every
// file, so under root the check runs in a child process as an unprivileged user that owns
// the store.
TEST_F(FolderStoreTest, AdministerFollowsWhetherThePrinterFileIsWritable) {
    ASSERT_EQ(AddPrinter(u"Card A"), DWORD{ERROR_SUCCESS});
    const std::string file = File("Card A.json");
    if (geteuid() != 0) {
        EXPECT_EQ(CheckAdministerFollowsTheFile(file), 0);
        return;
    }
    constexpr uid_t kNobody = 65534;
    // The child needs to own all three: the folders so that it can work in them, and the file
    // because only its owner, or root, may change its mode.
    for (const std::string& path : {home_.path(), Folder(), file}) ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        // The status 99 lies apart from the step numbers 1 to 5.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(99);
        // Ends the child at once. Returning would let it carry on with the test run and remove the
        // temporary folder the parent still uses.
        _exit(CheckAdministerFollowsTheFile(file));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status below has a meaning only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failing step (99: could not drop root)";
}

}  // namespace
