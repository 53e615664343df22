// Message boxes and help requests: each reaches the host side, which sees what a person
// would and answers it; the records of the test hooks keep every one.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "tests/platform/user/user_test_support.h"

namespace {

using usertest::Narrow;

// The number 1234 cannot be mistaken for the zero that DefWindowProcW gives for WM_USER.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) return 1234;
    return DefWindowProcW(window, message, wParam, lParam);
}

class RequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        ASSERT_TRUE(ownerClass_.registered());
    }
    usertest::TestClass ownerClass_{u"QuorlTestOwner", &OwnerProc};
};

// The box waits for the host's answer; meanwhile its owner is disabled and the owner's
// thread still answers messages sent to it. The A form's texts are UTF-8.
TEST_F(RequestTest, AMessageBoxWaitsForTheHostsAnswer) {
    std::atomic<HWND> owner{nullptr};
    std::atomic<int> answer{-1};
    std::thread asker([&] {
        HWND w = CreateWindowExW(0, u"QuorlTestOwner", u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
        // Stored before the box is raised, so the handle is already set once the host sees the
        // request.
        owner = w;
        // The bytes C2 BA are the UTF-8 form of U+00BA. The request must carry that one character,
        // not two.
        answer = MessageBoxA(w, "Release 3.0.15 \xC2\xBA", "QUORL Printer Driver", MB_OKCANCEL | MB_ICONINFORMATION);
        DestroyWindow(w);
    });
    uihost::Request request;
    // Blocks until the asker's box arrives, or fails after kWaitMs, so a box that never comes
    // cannot hang the test here.
    ASSERT_TRUE(uihost::WaitForRequest(usertest::kWaitMs, &request));
    EXPECT_EQ(request.kind, uihost::RequestKind::MessageBox);
    EXPECT_EQ(request.owner, owner.load());
    EXPECT_EQ(request.text, u"Release 3.0.15 \u00BA");
    EXPECT_EQ(request.caption, u"QUORL Printer Driver");
    EXPECT_EQ(request.type, static_cast<UINT>(MB_OKCANCEL | MB_ICONINFORMATION));
    EXPECT_EQ(request.answers, (std::vector<int>{IDOK, IDCANCEL}));
    EXPECT_FALSE(IsWindowEnabled(owner));
    // A message sent to another thread's window runs only when that thread attends to its
    // messages. The answer therefore proves that MessageBoxA keeps serving them while it waits.
    EXPECT_EQ(SendMessageW(owner, WM_USER, 0, 0), 1234);
    EXPECT_EQ(answer, -1) << "returned before it was answered";

    // A refused answer must leave the request open, since the valid answer on the next line still
    // has to succeed.
    EXPECT_FALSE(uihost::AnswerRequest(request.id, IDYES)) << "not a button of this box";
    EXPECT_TRUE(uihost::AnswerRequest(request.id, IDCANCEL));
    EXPECT_FALSE(uihost::AnswerRequest(request.id, IDOK)) << "answered twice";
    // AnswerRequest can return before MessageBoxA does on the other thread, so the result is read
    // only after the join.
    asker.join();
    EXPECT_EQ(answer, IDCANCEL);

    const std::vector<uihost::Request> kept = qtest::UserRequests();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].answered);
    EXPECT_EQ(kept[0].answer, IDCANCEL);
    // A timeout of zero only polls. The answered request stays in the kept records but no longer
    // counts as waiting.
    EXPECT_FALSE(uihost::WaitForRequest(0, nullptr)) << "nothing left to answer";
}

// The value -1 means that no box has been answered yet; it is no button's id. The dialog's thread
// writes it and the test's thread polls it, hence the atomic.
std::atomic<int> gBoxAnswer{-1};

// A double click on the dialog shows a message box over it, as an about box does.
INT_PTR CALLBACK BoxOnDoubleClickProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDBLCLK) {
        // This call holds up the dialog procedure until the host answers, so gBoxAnswer changes
        // only after the box has closed.
        gBoxAnswer = MessageBoxA(dialog, "Release 3.0.15", "QUORL Printer Driver", MB_ICONINFORMATION);
        return FALSE;
    }
    return usertest::RecordingProc(dialog, message, wParam, lParam);
}

// The host's double click returns once the dialog's thread waits for the box, so the host
// can answer it; the dialog goes on afterwards.
TEST_F(RequestTest, AMessageBoxRaisedByADialogIsAnsweredWhileTheDialogWaits) {
    gBoxAnswer = -1;
    usertest::DialogThread run(IDD_SAMPLE, &BoxOnDoubleClickProc);
    ASSERT_TRUE(run.WaitShown(u"Sample"));
    // The control list is needed only for this one rectangle, so a lambda called on the spot
    // builds it. The click then goes one pixel inside the rectangle's top left corner, and it must
    // still reach the dialog's own procedure, which raises the box.
    const RECT plain = usertest::ControlWithId([&] {
        std::vector<uihost::Control> controls;
        uihost::ListControls(run.window, &controls);
        return controls;
    }(), IDC_PLAIN_TEXT).rect;
    ASSERT_TRUE(uihost::DoubleClick(run.window, POINT{plain.left + 1, plain.top + 1}));
    uihost::Request box;
    ASSERT_TRUE(uihost::WaitForRequest(usertest::kWaitMs, &box));
    EXPECT_EQ(box.owner, run.window);
    EXPECT_EQ(box.text, u"Release 3.0.15");
    EXPECT_EQ(box.answers, std::vector<int>{IDOK});
    EXPECT_FALSE(IsWindowEnabled(run.window)) << "the box is modal over the dialog";
    // The same key ends the dialog with kOkResult further down, so here it must be refused and not
    // kept for later.
    EXPECT_FALSE(uihost::PressKey(run.window, VK_RETURN)) << "the dialog takes no input while the box is up";
    EXPECT_EQ(gBoxAnswer, -1);
    ASSERT_TRUE(uihost::AnswerRequest(box.id, IDOK));
    // The box closes on the dialog's thread, which then gives the dialog back to the user.
    for (int waited = 0; gBoxAnswer == -1 && waited < usertest::kWaitMs; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above gives up after about kWaitMs rounds of one millisecond, so a box that never
    // closes shows up here as -1.
    EXPECT_EQ(gBoxAnswer, IDOK);
    ASSERT_TRUE(uihost::PressKey(run.window, VK_RETURN));
    EXPECT_EQ(run.Result(), usertest::kOkResult);
}

TEST_F(RequestTest, ButtonSetsGiveTheirAnswersAndUnknownOnesFail) {
    // The answers are listed in the order in which the request must report them. The last one is
    // also the expected result, because the handler below picks it: MB_YESNOCANCEL gives IDCANCEL.
    struct Case {
        UINT type;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {MB_OK, {IDOK}},
        {MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
    };
    // A host that answers by itself with the last button of each box.
    uihost::SetRequestHandler([](const uihost::Request& r) { return r.answers.back(); });
    // With the handler installed, each box is answered without a second thread, so MessageBoxW can
    // be called directly from the test.
    for (const Case& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.answers.back()) << c.type;
    const std::vector<uihost::Request> kept = qtest::UserRequests();
    // This must be fatal: the loop below uses the index of a kept request to look into cases.
    ASSERT_EQ(kept.size(), std::size(cases));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].answers, cases[i].answers) << i;
        EXPECT_TRUE(kept[i].answered);
    }

    SetLastError(0xdeadbeef);
    // The type 0x0F names no known button set. The call must fail before a request is recorded, so
    // the count below stays at the number of cases.
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", 0x0F), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(qtest::UserRequests().size(), std::size(cases)) << "an unknown box reaches no one";
}

// Help files of the project's own format under drive C's folder.
class HelpTest : public RequestTest {
protected:
    void SetUp() override {
        RequestTest::SetUp();
        // The process id keeps test processes that run side by side out of each other's folders.
        // Tests within one process reuse the name, which works because TearDown removes the
        // folder.
        drive_ = std::filesystem::temp_directory_path() / ("quorl-help-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(drive_ / "help");
        ::setenv("QUORL_DRIVE_C", drive_.c_str(), 1);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test opens it. Topic 4003 has blank lines around its text and a carriage return; the
        // expected text has none of these, so the reader must strip them.
        std::ofstream(drive_ / "help" / "QUORL.HLP") << "QUORL-HELP 1\n"
                                                        "# the sheet's items\n"
                                                        "@contents QUORL printer driver\n"
                                                        "Printer configuration\nImage adjustments\n"
                                                        "@topic 4003 Printer configuration\n"
                                                        "\nStarts the configuration program.\r\n\n"
                                                        "@topic 4008 Image adjustments\n"
                                                        "Intensity and contrast \xC2\xBA.\n";
        // There is no @contents section, so a request for the contents has to fall back to topic
        // 7, the first one.
        std::ofstream(drive_ / "help" / "NOCONTENTS.HLP") << "QUORL-HELP 1\n@topic 7 First\nfirst text\n@topic 8 Second\n";
        // The first line is not the QUORL-HELP header, which is what makes the file count as
        // foreign.
        std::ofstream(drive_ / "help" / "OTHER.HLP") << "?_\x03 not ours\n";
    }
    void TearDown() override {
        ::unsetenv("QUORL_DRIVE_C");
        std::filesystem::remove_all(drive_);
    }
    std::filesystem::path drive_;
};

TEST_F(HelpTest, TheHostReceivesTheTopicOrWhatTheViewerReports) {
    // One call of WinHelpW and the request that the host should see. The error is compared only
    // when ok is FALSE. A failed call expects topic 0 with empty title and text and a filled
    // report; a successful one expects an empty report.
    struct Case {
        const char* name;
        const char16_t* file;
        UINT command;
        ULONG_PTR data;
        BOOL ok;
        DWORD error;
        long topic;
        const char16_t* title;
        const char16_t* text;
        const char16_t* report;
    };
    const Case cases[] = {
        {"a numbered topic", u"C:\\help\\QUORL.HLP", HELP_CONTEXT, 4003, TRUE, 0, 4003, u"Printer configuration",
         u"Starts the configuration program.", u""},
        {"another, not ASCII", u"c:/help/QUORL.HLP", HELP_CONTEXT, 4008, TRUE, 0, 4008, u"Image adjustments",
         u"Intensity and contrast \u00BA.", u""},
        {"the contents", u"C:\\help\\QUORL.HLP", HELP_CONTENTS, 0, TRUE, 0, 0, u"QUORL printer driver",
         u"Printer configuration\nImage adjustments", u""},
        {"the first topic stands in for missing contents", u"C:\\help\\NOCONTENTS.HLP", HELP_CONTENTS, 0, TRUE, 0, 7,
         u"First", u"first text", u""},
        {"no such topic", u"C:\\help\\QUORL.HLP", HELP_CONTEXT, 4242, FALSE, ERROR_INVALID_DATA, 0, u"", u"",
         u"The topic 4242 does not exist in \"QUORL.HLP\"."},
        {"no such file", u"C:\\help\\VANTORIX.HLP", HELP_CONTENTS, 0, FALSE, ERROR_FILE_NOT_FOUND, 0, u"", u"",
         u"Cannot open the help file \"VANTORIX.HLP\"."},
        {"not a help file", u"C:\\help\\OTHER.HLP", HELP_CONTEXT, 1, FALSE, ERROR_INVALID_DATA, 0, u"", u"",
         u"\"OTHER.HLP\" is not a help file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's request, so that the poll below can find only this one.
        qtest::Reset();
        SetLastError(0xdeadbeef);
        // The call must return without waiting for the host, as the same thread answers the
        // request further down. The owner 0x99 is just a number that has to arrive unchanged.
        EXPECT_EQ(WinHelpW(reinterpret_cast<HWND>(0x99), c.file, c.command, c.data), c.ok);
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        uihost::Request r;
        ASSERT_TRUE(uihost::WaitForRequest(0, &r)) << "the host sees every request";
        EXPECT_EQ(r.kind, uihost::RequestKind::Help);
        EXPECT_EQ(r.owner, reinterpret_cast<HWND>(0x99));
        // The request keeps the path as the caller wrote it, so c:/help/QUORL.HLP stays in that
        // form; hostFile holds the translated path.
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.command, c.command);
        EXPECT_EQ(r.data, c.data);
        EXPECT_EQ(r.topic, c.topic);
        EXPECT_EQ(Narrow(r.title), Narrow(c.title));
        EXPECT_EQ(r.topicText, c.text);
        EXPECT_EQ(Narrow(r.error), Narrow(c.report));
        // Calling rfind from position 0 tests for a prefix. The path must lie in the test's help
        // folder even when the file does not exist, as with VANTORIX.HLP.
        EXPECT_EQ(r.hostFile.rfind(drive_.string() + "/help/", 0), 0u) << r.hostFile;
        EXPECT_TRUE(uihost::AnswerRequest(r.id, 0));
        EXPECT_FALSE(uihost::WaitForRequest(0, nullptr));
    }
}

TEST_F(HelpTest, RequestsItCannotMakeSenseOfReachNoOne) {
    SetLastError(0xdeadbeef);
    // The file exists, so only the unknown command 0x4242 can be the reason for the refusal.
    EXPECT_FALSE(WinHelpW(nullptr, u"C:\\help\\QUORL.HLP", 0x4242, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0xdeadbeef);
    // Here the command is valid and the file name is null. Unlike a name that leads to no file,
    // which the host is still told about, this leaves no request at all.
    EXPECT_FALSE(WinHelpW(nullptr, nullptr, HELP_CONTENTS, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(qtest::UserRequests().empty());
}

}  // namespace
