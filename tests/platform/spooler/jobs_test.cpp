// Jobs: when the bytes reach the port for direct and queued printers, output files,
// write faults and ports that fail, and the record of every call.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spooler_test_support.h"

namespace {

using spoolertest::Bytes;
using spoolertest::FileHex;
using spoolertest::Printer;
using spoolertest::ReadBytes;
using spoolertest::SpoolerTest;
using spoolertest::StartDoc;
using spoolertest::TempDir;
using spoolertest::U16;
using spoolertest::Write;
using spoolertest::WriteText;

class JobTest : public SpoolerTest {
protected:
    // A printer whose port is `port` (a path in the temporary folder unless it starts with '/').
    Printer Add(const std::u16string& name, const std::string& port, DWORD attributes) {
        qtest::PrinterEntry wanted;
        wanted.name = name;
        wanted.port = U16(port.empty() || port[0] == '/' || port.starts_with("FILE:") ? port : Path(port));
        wanted.attributes = attributes;
        qtest::AddPrinter(wanted);
        return Printer(name, PRINTER_ACCESS_USE);
    }
    std::string Path(const std::string& file) const { return dir_.path() + "/" + file; }
    // The hidden files of the folder: the new files of file ports (".card.prn.quorl-XXXXXX").
    std::vector<std::string> HiddenFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
            if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path().string());
        return names;
    }
    // The one new file of a running job on a file port; empty when there is not exactly one.
    std::string JobFile() const {
        const std::vector<std::string> hidden = HiddenFiles();
        return hidden.size() == 1 ? hidden.front() : std::string();
    }

    TempDir dir_;
};

struct TimingCase {
    const char* name;
    DWORD attributes;
    const char* afterStart;   // the port file's bytes after StartDocPrinterW
    const char* afterPage;    // ... after a page of two writes
};

class DeliveryTest : public JobTest, public ::testing::WithParamInterface<TimingCase> {};

// A file port keeps its old file until EndDocPrinter replaces it with the whole job, for
// either kind of printer; the new file has the usual mode.
TEST_P(DeliveryTest, BytesArriveWhenThePrinterKindSays) {
    const TimingCase& c = GetParam();
    WriteText(Path("card.prn"), "old");
    Printer printer = Add(u"Card", "card.prn", c.attributes);
    ASSERT_TRUE(printer.ok()) << printer.error();

    const DWORD job = StartDoc(printer.get());
    ASSERT_GT(job, 0u) << GetLastError();
    EXPECT_EQ(FileHex(Path("card.prn")), qtest::Hex(Bytes(c.afterStart)));
    ASSERT_TRUE(StartPagePrinter(printer.get()));
    EXPECT_EQ(Write(printer.get(), "\x1b" "c").written, 2u);
    EXPECT_EQ(Write(printer.get(), "\x1bi2").written, 3u);
    ASSERT_TRUE(EndPagePrinter(printer.get()));
    EXPECT_EQ(FileHex(Path("card.prn")), qtest::Hex(Bytes(c.afterPage)));

    ASSERT_TRUE(EndDocPrinter(printer.get())) << GetLastError();
    EXPECT_EQ(FileHex(Path("card.prn")), "1B 63 1B 69 32");
    struct stat st {};
    ASSERT_EQ(stat(Path("card.prn").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~[] { mode_t m = umask(0); umask(m); return m; }());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeliveryTest,
                         ::testing::Values(TimingCase{"Direct", PRINTER_ATTRIBUTE_DIRECT, "old", "old"},
                                           TimingCase{"Queued", PRINTER_ATTRIBUTE_QUEUED, "old", "old"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The port's buffer: writes around its size take every path from the job to the port.
constexpr std::size_t kPortBuffer = 64 * 1024;

// Bytes that differ from write to write, so that a lost, doubled or misplaced run shows.
std::vector<BYTE> Pattern(std::size_t size, std::uint32_t& state) {
    std::vector<BYTE> bytes(size);
    for (BYTE& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<BYTE>(state >> 24);
    }
    return bytes;
}

// Compares a file with the bytes expected, at the first offset where they differ.
::testing::AssertionResult FileHolds(const std::string& path, const std::vector<BYTE>& expected) {
    const auto bytes = ReadBytes(path);
    if (!bytes) return ::testing::AssertionFailure() << path << " does not exist";
    const std::size_t common = std::min(bytes->size(), expected.size());
    std::size_t at = 0;
    while (at < common && (*bytes)[at] == expected[at]) ++at;
    if (at == expected.size() && at == bytes->size()) return ::testing::AssertionSuccess();
    const auto around = [at](const std::vector<BYTE>& b) {
        const std::size_t end = std::min(b.size(), at + 8);
        return qtest::Hex(std::vector<BYTE>(b.begin() + static_cast<std::ptrdiff_t>(std::min(at, end)),
                                            b.begin() + static_cast<std::ptrdiff_t>(end)));
    };
    return ::testing::AssertionFailure() << "the file has " << bytes->size() << " bytes, " << expected.size()
                                         << " expected; first difference at " << at << ": \"" << around(*bytes)
                                         << "\" instead of \"" << around(expected) << "\"";
}

// Each page is whole in the job's file when EndPagePrinter returns, whatever the sizes of
// its writes; a write that fails afterwards takes nothing of it away; EndDocPrinter puts
// the file in the port's place.
TEST_F(JobTest, DirectPageIsWholeInTheJobFileWhenItsEndReturns) {
    Printer printer = Add(u"Card", "card.prn", PRINTER_ATTRIBUTE_DIRECT);
    ASSERT_GT(StartDoc(printer.get()), 0u) << GetLastError();
    const std::vector<std::vector<std::size_t>> pages = {
        {1, 7, 700, 4096, 3, 250, 9000, 12, 30000, 20000, 5000, 1},  // small writes that fill the buffer twice
        {kPortBuffer - 5, 3, 2, 1},                                   // up to the buffer's last byte, then past it
        {5, kPortBuffer, 2 * kPortBuffer + 1, 9},                     // writes as large as the buffer or larger
        {1},
    };
    std::uint32_t state = 99;
    std::vector<BYTE> sent;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        ASSERT_TRUE(StartPagePrinter(printer.get()));
        for (std::size_t size : pages[page]) {
            std::vector<BYTE> bytes = Pattern(size, state);
            DWORD written = 0xdeadbeef;
            ASSERT_TRUE(WritePrinter(printer.get(), bytes.data(), static_cast<DWORD>(size), &written)) << GetLastError();
            ASSERT_EQ(written, size);
            sent.insert(sent.end(), bytes.begin(), bytes.end());
        }
        ASSERT_TRUE(EndPagePrinter(printer.get())) << GetLastError();
        EXPECT_TRUE(FileHolds(JobFile(), sent));
        EXPECT_FALSE(ReadBytes(Path("card.prn"))) << "the port's file appears only at the end of the job";
    }
    qtest::FailWriteAt(1);
    EXPECT_FALSE(Write(printer.get(), "lost").ok);
    EXPECT_TRUE(FileHolds(JobFile(), sent)) << "after a failed write";
    ASSERT_TRUE(EndDocPrinter(printer.get())) << GetLastError();
    EXPECT_TRUE(FileHolds(Path("card.prn"), sent)) << "after the end of the job";
    EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
}

TEST_F(JobTest, OutputFileReplacesThePortForThatJobOnly) {
    Printer printer = Add(u"Card", "FILE:" + Path("port.prn"), PRINTER_ATTRIBUTE_DIRECT);
    ASSERT_GT(StartDoc(printer.get(), U16(Path("document.prn"))), 0u) << GetLastError();
    Write(printer.get(), "AB");
    ASSERT_TRUE(EndDocPrinter(printer.get()));
    EXPECT_EQ(FileHex(Path("document.prn")), "41 42");
    EXPECT_EQ(FileHex(Path("port.prn")), "(none)");

    ASSERT_GT(StartDoc(printer.get()), 0u) << GetLastError();
    Write(printer.get(), "CD");
    ASSERT_TRUE(EndDocPrinter(printer.get()));
    EXPECT_EQ(FileHex(Path("port.prn")), "43 44");
}

// Three writes "AB", "CD", "EF" with a fault armed for the second.
struct FaultCase {
    const char* name;
    bool shortWrite;  // else a failed write
    DWORD attributes;
    BOOL secondOk;
    DWORD secondWritten;
    const char* port;  // what reaches the port in the end
};

class WriteFaultTest : public JobTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WriteFaultTest, PortGetsWhatTheFaultLetThroughAndTheRecordKeepsTheRequest) {
    const FaultCase& c = GetParam();
    Printer printer = Add(u"Card", "card.prn", c.attributes);
    ASSERT_GT(StartDoc(printer.get()), 0u) << GetLastError();
    if (c.shortWrite) {
        qtest::ShortWriteAt(2);
    } else {
        qtest::FailWriteAt(2);
    }
    qtest::ClearEvents();

    const auto first = Write(printer.get(), "AB");
    SetLastError(0);
    const auto second = Write(printer.get(), "CD");
    const DWORD secondError = GetLastError();
    const auto third = Write(printer.get(), "EF");
    ASSERT_TRUE(EndDocPrinter(printer.get())) << GetLastError();

    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.written, 2u);
    EXPECT_EQ(second.ok, c.secondOk);
    EXPECT_EQ(second.written, c.secondWritten);
    if (!c.secondOk) {
        EXPECT_EQ(secondError, DWORD{ERROR_WRITE_FAULT});
    }
    EXPECT_TRUE(third.ok) << "a fault hits one write only";
    EXPECT_EQ(FileHex(Path("card.prn")), qtest::Hex(Bytes(c.port)));

    const std::vector<std::vector<BYTE>> writes = qtest::Writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(qtest::Hex(writes[1]), "43 44") << "the record keeps the bytes asked for";
    EXPECT_EQ(qtest::Hex(qtest::WrittenBytes()), qtest::Hex(Bytes(c.port)));
    ASSERT_GE(qtest::Events().size(), 2u);
    const qtest::Event& event = qtest::Events()[1];
    EXPECT_EQ(event.kind, qtest::EventKind::Write);
    EXPECT_EQ(event.written, c.secondWritten);
    EXPECT_EQ(event.ok, c.secondOk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFaultTest,
    ::testing::Values(FaultCase{"FailedDirect", false, PRINTER_ATTRIBUTE_DIRECT, FALSE, 0, "ABEF"},
                      FaultCase{"FailedQueued", false, PRINTER_ATTRIBUTE_QUEUED, FALSE, 0, "ABEF"},
                      FaultCase{"ShortDirect", true, PRINTER_ATTRIBUTE_DIRECT, TRUE, 1, "ABCEF"},
                      FaultCase{"ShortQueued", true, PRINTER_ATTRIBUTE_QUEUED, TRUE, 1, "ABCEF"}),
    [](const auto& info) { return std::string(info.param.name); });

// A direct printer opens its port at the start of the job, a queued one at its end; either
// way the call that opens it fails with the reason.
TEST_F(JobTest, PortThatCannotBeOpenedFailsTheCallThatOpensIt) {
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    struct Case {
        const char* port;
        DWORD error;
    };
    const Case cases[] = {
        {"missing/card.prn", ERROR_PATH_NOT_FOUND},
        {"folder", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        Printer direct = Add(u"Direct", c.port, PRINTER_ATTRIBUTE_DIRECT);
        SetLastError(0);
        EXPECT_EQ(StartDoc(direct.get()), 0u);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_FALSE(Write(direct.get(), "AB").ok) << "no job was started";
        EXPECT_EQ(GetLastError(), DWORD{ERROR_SPL_NO_STARTDOC});

        Printer queued = Add(u"Queued", c.port, PRINTER_ATTRIBUTE_QUEUED);
        ASSERT_GT(StartDoc(queued.get()), 0u);
        EXPECT_TRUE(Write(queued.get(), "AB").ok);
        SetLastError(0);
        EXPECT_FALSE(EndDocPrinter(queued.get()));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_FALSE(EndDocPrinter(queued.get())) << "the job ended all the same";
    }
}

// A device is written as it is; /dev/full refuses every byte. A direct printer finds out
// when it sends its buffer: at the write that does not fit, at the end of the page or at
// the end of the job, and that call fails. What it could not send stays unsent, so the end
// of the job fails as well.
TEST_F(JobTest, DevicePortThatRefusesBytesFailsTheCallThatSendsThem) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    enum class Step { Write, EndPage, EndDoc, Abort };
    struct Call {
        Step step;
        std::size_t size;  // Write: how many bytes
        BOOL ok;
        DWORD written;     // Write: the count reported
    };
    struct Case {
        const char* name;
        std::vector<Call> calls;
    };
    const Case cases[] = {
        {"EndOfPage", {{Step::Write, 2, TRUE, 2}, {Step::EndPage, 0, FALSE, 0}, {Step::EndDoc, 0, FALSE, 0}}},
        {"EndOfJob", {{Step::Write, 2, TRUE, 2}, {Step::EndDoc, 0, FALSE, 0}}},
        {"WriteThatDoesNotFit",
         {{Step::Write, kPortBuffer - 1, TRUE, DWORD{kPortBuffer - 1}},
          {Step::Write, 2, FALSE, 0},
          {Step::Write, 1, TRUE, 1},
          {Step::EndDoc, 0, FALSE, 0}}},
        {"WriteLargerThanTheBuffer", {{Step::Write, kPortBuffer + 1, FALSE, 0}, {Step::EndDoc, 0, TRUE, 0}}},
        {"AbortedJob", {{Step::Write, 2, TRUE, 2}, {Step::Abort, 0, TRUE, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Printer direct = Add(u"Direct", "/dev/full", PRINTER_ATTRIBUTE_DIRECT);
        ASSERT_GT(StartDoc(direct.get()), 0u) << GetLastError();
        ASSERT_TRUE(StartPagePrinter(direct.get()));
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            const Call& call = c.calls[i];
            SCOPED_TRACE("call " + std::to_string(i + 1));
            SetLastError(0xdeadbeef);
            BOOL ok = FALSE;
            DWORD written = 0xdeadbeef;
            switch (call.step) {
                case Step::Write: {
                    std::vector<BYTE> bytes(call.size, 0x1b);
                    ok = WritePrinter(direct.get(), bytes.data(), static_cast<DWORD>(call.size), &written);
                    EXPECT_EQ(written, call.written);
                    break;
                }
                case Step::EndPage: ok = EndPagePrinter(direct.get()); break;
                case Step::EndDoc: ok = EndDocPrinter(direct.get()); break;
                case Step::Abort: ok = AbortPrinter(direct.get()); break;
            }
            EXPECT_EQ(ok, call.ok);
            EXPECT_EQ(GetLastError(), call.ok ? DWORD{0xdeadbeef} : DWORD{ERROR_DISK_FULL});
        }
        SetLastError(0);
        EXPECT_FALSE(EndDocPrinter(direct.get())) << "the job has ended";
        EXPECT_EQ(GetLastError(), DWORD{ERROR_SPL_NO_STARTDOC});
    }

    Printer queued = Add(u"Queued", "FILE:/dev/full", PRINTER_ATTRIBUTE_QUEUED);
    ASSERT_GT(StartDoc(queued.get()), 0u);
    EXPECT_TRUE(Write(queued.get(), "AB").ok);
    EXPECT_TRUE(EndPagePrinter(queued.get())) << "a queued job sends nothing before its end";
    SetLastError(0);
    EXPECT_FALSE(EndDocPrinter(queued.get()));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_DISK_FULL});
}

TEST_F(JobTest, PageAndWriteCallsNeedAStartedDocument) {
    Printer printer = Add(u"Card", "", PRINTER_ATTRIBUTE_DIRECT);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before any job" : "after the job ended");
        SetLastError(0);
        EXPECT_FALSE(Write(printer.get(), "AB").ok);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_SPL_NO_STARTDOC});
        SetLastError(0);
        EXPECT_FALSE(StartPagePrinter(printer.get()));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_SPL_NO_STARTDOC});
        EXPECT_FALSE(EndPagePrinter(printer.get()));
        EXPECT_FALSE(EndDocPrinter(printer.get()));
        EXPECT_FALSE(AbortPrinter(printer.get()));
        if (round == 0) {
            ASSERT_GT(StartDoc(printer.get()), 0u);
            SetLastError(0);
            EXPECT_EQ(StartDoc(printer.get()), 0u) << "one document at a time";
            EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
            ASSERT_TRUE(EndDocPrinter(printer.get()));
        }
    }
}

// The in-memory sink of the test store: the whole conversation is in the record.
TEST_F(JobTest, InMemoryPortRecordsEveryCallInOrder) {
    qtest::PrinterEntry wanted;
    wanted.name = u"Card";
    qtest::AddPrinter(wanted);
    {
        Printer printer(u"Card", PRINTER_ACCESS_USE);
        const DWORD first = StartDoc(printer.get());
        StartPagePrinter(printer.get());
        Write(printer.get(), "AB");
        EndPagePrinter(printer.get());
        EndDocPrinter(printer.get());
        const DWORD second = StartDoc(printer.get());
        EXPECT_GT(first, 0u);
        EXPECT_GT(second, first) << "every job has its own id";
        AbortPrinter(printer.get());
    }
    using K = qtest::EventKind;
    const std::vector<K> expected = {K::OpenPrinter, K::StartDoc, K::StartPage, K::Write,
                                     K::EndPage,     K::EndDoc,   K::StartDoc,  K::ClosePrinter};
    std::vector<K> kinds;
    for (const qtest::Event& event : qtest::Events()) {
        kinds.push_back(event.kind);
        EXPECT_EQ(event.printer, u"Card");
        EXPECT_TRUE(event.ok);
    }
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(qtest::Hex(qtest::WrittenBytes()), "41 42");
}

// A job that never ended is not printed: a file port keeps its old file (or none) and no
// new file is left beside it, for either kind of printer.
TEST_F(JobTest, UnfinishedJobLeavesThePortAsItWas) {
    struct Case {
        const char* name;
        DWORD attributes;
        const char* port;  // the port file after the handle is gone
    };
    const Case kinds[] = {{"queued", PRINTER_ATTRIBUTE_QUEUED, "6F 6C 64"}, {"direct", PRINTER_ATTRIBUTE_DIRECT, "6F 6C 64"}};
    for (const Case& kind : kinds) {
        for (bool abort : {true, false}) {
            SCOPED_TRACE(std::string(kind.name) + (abort ? ", AbortPrinter" : ", ClosePrinter"));
            WriteText(Path("card.prn"), "old");
            {
                Printer printer = Add(u"Card", "card.prn", kind.attributes);
                ASSERT_GT(StartDoc(printer.get()), 0u);
                Write(printer.get(), "AB");
                if (abort) {
                    EXPECT_TRUE(AbortPrinter(printer.get()));
                    EXPECT_EQ(FileHex(Path("card.prn")), kind.port) << "when AbortPrinter returns";
                }
            }
            EXPECT_EQ(FileHex(Path("card.prn")), kind.port);
            EXPECT_EQ(HiddenFiles(), std::vector<std::string>{});
        }
    }
}

// With events not kept, calls are not recorded and writes still deliver; Reset keeps them again.
TEST_F(JobTest, EventsNotKeptRecordNothingAndWritesStillDeliver) {
    Printer printer = Add(u"Card", "card.prn", PRINTER_ATTRIBUTE_DIRECT);
    ASSERT_GT(StartDoc(printer.get()), 0u);
    qtest::ClearEvents();
    qtest::KeepEvents(false);
    const auto write = Write(printer.get(), "AB");
    EXPECT_TRUE(write.ok);
    EXPECT_EQ(write.written, 2u);
    EXPECT_TRUE(EndPagePrinter(printer.get()));
    EXPECT_EQ(qtest::Events().size(), 0u);
    EXPECT_EQ(FileHex(JobFile()), "41 42");

    qtest::KeepEvents(true);
    Write(printer.get(), "CD");
    EXPECT_EQ(qtest::Hex(qtest::WrittenBytes()), "43 44");

    qtest::KeepEvents(false);
    qtest::Reset();
    qtest::PrinterEntry memory;
    memory.name = u"Memory";
    qtest::AddPrinter(memory);
    Printer again(u"Memory", PRINTER_ACCESS_USE);
    ASSERT_GT(StartDoc(again.get()), 0u);
    Write(again.get(), "EF");
    EXPECT_EQ(qtest::Hex(qtest::WrittenBytes()), "45 46") << "Reset keeps events again";
}

}  // namespace
