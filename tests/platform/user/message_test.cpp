// Window classes, the message queue of each thread, and messages sent and posted between
// threads.
#include <atomic>
#include <thread>

#include "tests/platform/user/user_test_support.h"

namespace {

constexpr UINT kAsk = WM_USER + 100;     // answers with lParam + 1
constexpr UINT kRecord = WM_USER + 101;  // remembers its wParam
constexpr LRESULT kAnswerOffset = 1;

// The test's thread and the window threads share this record. Both vectors grow together under the
// lock, one entry each per recorded message, so threads[i] is the thread on which messages[i] ran.
struct Log {
    std::mutex lock;
    std::vector<std::pair<UINT, WPARAM>> messages;
    std::vector<std::thread::id> threads;
};
// A window procedure is a plain function with no way to the fixture, so it finds the current
// test's log here. The pointer is valid only between SetUp and TearDown, and windows of the logger
// class must be gone before it is cleared because their WM_DESTROY is recorded through it.
Log* gLog = nullptr;

LRESULT CALLBACK LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAsk || message == kRecord || message == WM_DESTROY) {
        // The guard ends with this block, before DefWindowProcW is called. The mutex is not
        // recursive, so holding it across a call that can re-enter this procedure would deadlock.
        std::lock_guard guard(gLog->lock);
        gLog->messages.emplace_back(message, wParam);
        gLog->threads.push_back(std::this_thread::get_id());
    }
    if (message == kAsk) return lParam + kAnswerOffset;
    return DefWindowProcW(window, message, wParam, lParam);
}

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtest::Reset();
        gLog = &log_;
        // The class is registered while the fixture is constructed, before SetUp. A fatal failure
        // here keeps the test body from running without it.
        ASSERT_TRUE(loggerClass_.registered());
    }
    void TearDown() override { gLog = nullptr; }
    Log log_;
    usertest::TestClass loggerClass_{u"QuorlTestLogger", &LoggingProc};
};

TEST_F(MessageTest, ClassNamesAreTakenOnceAndCompareWithoutCase) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &LoggingProc;
    // The first name differs from the fixture's class only in case; the other two are system
    // classes, also spelled in a different case.
    for (const char16_t* name : {u"quorltestlogger", u"STATIC", u"msctls_TRACKBAR32"}) {
        wc.lpszClassName = name;
        // A marker value shows that the call itself set the error, not something that ran earlier.
        SetLastError(0xdeadbeef);
        EXPECT_EQ(RegisterClassW(&wc), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    }
    HWND window = CreateWindowExW(0, u"QUORLTESTLOGGER", u"w", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(DestroyWindow(window));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"w", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

// A message sent to another thread's window runs there, and the answer comes back; one
// posted waits in that thread's queue until its loop takes and dispatches it.
TEST_F(MessageTest, SentMessagesRunOnTheOwnerThreadAndPostedOnesWaitInItsQueue) {
    // The handle is published across threads: the test spins until it is non-null. ownerId is a
    // plain variable, written before this store and read only after join.
    std::atomic<HWND> window{nullptr};
    std::thread::id ownerId;
    std::atomic<int> exitCode{-1};
    std::thread owner([&] {
        ownerId = std::this_thread::get_id();
        window = CreateWindowExW(0, u"QuorlTestLogger", u"owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
        // GetMessageW returns zero on WM_QUIT and still fills msg, so wParam holds the exit code,
        // here the posted 7.
        exitCode = static_cast<int>(msg.wParam);
        // Only the thread that created a window may destroy it, so this has to happen here and not
        // in the test's thread.
        DestroyWindow(window);
    });
    while (window == nullptr) std::this_thread::yield();

    EXPECT_EQ(SendMessageW(window, kAsk, 0, 41), 42);
    EXPECT_TRUE(PostMessageW(window, kRecord, 1, 0));
    EXPECT_TRUE(PostMessageW(window, kRecord, 2, 0));
    // This may overtake the two posted records. The wParam of 3 tells it from the first question
    // in the log.
    EXPECT_EQ(SendMessageW(window, kAsk, 3, 99), 100);
    // Posted behind both kRecord messages, WM_QUIT cannot end the loop before they have been
    // taken.
    EXPECT_TRUE(PostMessageW(window, WM_QUIT, 7, 0));
    owner.join();
    EXPECT_EQ(exitCode, 7);

    // The owner takes the posted messages whenever its loop comes round, so only their
    // own order and the sends' order are fixed.
    std::vector<WPARAM> posted, sent;
    // Everything but kRecord counts as sent, so the two questions give 0 and 3 and WM_DESTROY adds
    // its wParam of 0. No lock is needed after join.
    for (const auto& [message, wParam] : log_.messages) (message == kRecord ? posted : sent).push_back(wParam);
    EXPECT_EQ(posted, (std::vector<WPARAM>{1, 2}));
    EXPECT_EQ(sent, (std::vector<WPARAM>{0, 3, 0}));  // the last one is WM_DESTROY
    ASSERT_FALSE(log_.messages.empty());
    EXPECT_EQ(log_.messages.back().first, static_cast<UINT>(WM_DESTROY));
    for (std::thread::id id : log_.threads) EXPECT_EQ(id, ownerId);
}

TEST_F(MessageTest, PostQuitMessageEndsTheLoopAfterThePostedMessages) {
    HWND window = CreateWindowExW(0, u"QuorlTestLogger", u"w", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    PostMessageW(window, kRecord, 5, 0);
    // The quit request is made before the loop starts, with kRecord already queued. GetMessageW
    // must hand out the posted message first and report WM_QUIT only then.
    PostQuitMessage(3);
    MSG msg;
    std::vector<UINT> taken;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        taken.push_back(msg.message);
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.front(), kRecord);
    EXPECT_TRUE(DestroyWindow(window));
}

TEST_F(MessageTest, AWindowThatIsGoneTakesNoMessages) {
    HWND window = CreateWindowExW(0, u"QuorlTestLogger", u"w", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(DestroyWindow(window));
    SetLastError(0xdeadbeef);
    // LoggingProc would have answered 1 + 1 = 2, so zero can only mean that the message was not
    // delivered.
    EXPECT_EQ(SendMessageW(window, kAsk, 0, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(PostMessageW(window, kRecord, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(IsWindow(window));
    // The one entry comes from DestroyWindow; a delivered kAsk or kRecord would add another.
    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_DESTROY, 0}};
    EXPECT_EQ(log_.messages, expected);
}

// A thread that ends takes its windows with it: no record is left, and a message for one
// of them fails at once rather than waiting for a thread that is gone.
TEST_F(MessageTest, AThreadsEndTakesItsWindowsWithIt) {
    const int before = qtest::WindowCount();
    HWND left = nullptr;
    // The thread neither runs a loop nor destroys its windows, so the cleanup must come from its
    // end alone.
    std::thread owner([&] {
        left = CreateWindowExW(0, u"QuorlTestLogger", u"left", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
        // The child is of a system class and leaves no trace in the log; the window count is what
        // shows that it is gone too.
        CreateWindowExW(0, u"static", u"child", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, left, nullptr, nullptr, nullptr);
    });
    owner.join();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(qtest::WindowCount(), before);
    EXPECT_FALSE(IsWindow(left));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(SendMessageW(left, kAsk, 0, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // Not even WM_DESTROY is logged, unlike after a DestroyWindow call.
    EXPECT_TRUE(log_.messages.empty()) << "no procedure runs for a thread that has ended";
}

}  // namespace
