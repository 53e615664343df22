// internal.h — the user-interface component's shared state: windows, their classes, the
// per-thread message queues, device contexts and the requests raised to the host.
//
// One lock guards all of it. Window procedures are never called with the lock held, and
// they run only on the thread that owns their window.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "uihost.h"
#include "winuser.h"

namespace platform::user {

using Lock = std::unique_lock<std::recursive_mutex>;

// Work that must run on a window's thread (a message sent from another thread, a host
// action).
struct Task {
    std::function<void()> work;
    bool started = false;
    bool done = false;
};

struct Queue {
    std::thread::id thread;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<Task>> tasks;
    bool quit = false;
    int quitCode = 0;
    bool idle = false;  // waiting for messages or for the host, with nothing of its own to do
    bool ended = false; // its thread has ended: its windows are gone and it takes no work
    HWND focus = nullptr;
};

enum class Builtin { None, Dialog, Static, Button, Trackbar };

// A window's picture of its client area: 0x00RRGGBB per pixel, rows top-down.
struct Surface {
    std::uint32_t* pixels = nullptr;
    LONG width = 0;
    LONG height = 0;
};

struct Window {
    HWND handle = nullptr;
    std::u16string className;
    Builtin builtin = Builtin::None;
    WNDPROC proc = nullptr;
    UINT classStyle = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;  // children only
    HWND owner = nullptr;   // top-level windows only
    std::vector<HWND> children;
    RECT rect{};            // parent's client coordinates (children) or the screen's
    RECT frame{};           // widths of the frame: left, top (caption included), right, bottom
    std::u16string text;
    std::shared_ptr<Queue> queue;
    bool enabled = true;
    bool visible = false;
    bool ready = false;     // creation finished (a dialog: after WM_INITDIALOG)
    bool destroying = false;
    LONG_PTR userData = 0;
    int fontPoints = 8;

    // Dialogs.
    DLGPROC dialogProc = nullptr;
    LONG_PTR dialogValues[3] = {};  // DWLP_MSGRESULT, DWLP_DLGPROC, DWLP_USER
    bool ended = false;
    INT_PTR result = 0;
    int defaultId = 0;
    LONG baseX = 0;
    LONG baseY = 0;

    // Trackbars.
    LONG rangeMin = 0;
    LONG rangeMax = 100;
    LONG position = 0;
    LONG lineSize = 1;
    LONG pageSize = 20;

    // Painting.
    std::vector<std::uint32_t> pixels;
    bool needsPaint = false;
    bool needsErase = false;
    RECT invalid{};

    LONG ClientWidth() const { return rect.right - rect.left - frame.left - frame.right; }
    LONG ClientHeight() const { return rect.bottom - rect.top - frame.top - frame.bottom; }
    Surface Picture() { return Surface{pixels.data(), ClientWidth(), ClientHeight()}; }
};

struct DeviceContext {
    HWND window = nullptr;
    RECT clip{};  // client coordinates
};

struct RegisteredClass {
    WNDCLASSW info{};
    std::u16string name;
};

struct State {
    std::recursive_mutex lock;
    std::condition_variable_any changed;
    std::map<std::uintptr_t, std::unique_ptr<Window>> windows;
    std::uintptr_t nextHandle = 0x10010;
    std::map<std::u16string, RegisteredClass> classes;  // by lower-case name
    std::map<std::uintptr_t, DeviceContext> dcs;
    std::uintptr_t nextDc = 0x20010;
    int failCreationAt = 0;
    std::vector<uihost::Request> requests;
    std::uint64_t nextRequest = 1;
    std::function<int(const uihost::Request&)> handler;
};

State& Shared();
// The window behind a handle, or nullptr (the lock must be held).
Window* Find(HWND handle);
// The calling thread's queue, made on first use.
std::shared_ptr<Queue> ThisQueue();
bool IsOwnerThread(const Window& window);

// ---- Queues (queue.cpp) ----
// Runs `work` on the window's thread: at once on that thread, else as a task. Waits until
// it is done, or (`untilIdle`) until the owner waits again for messages or the host after
// starting it. False when the window is gone or the wait timed out.
bool RunOnOwner(HWND window, std::function<void()> work, bool untilIdle, int timeoutMs);
// Waits on the shared lock (held once) until `ready` holds, running the calling thread's
// tasks meanwhile and counting as idle while it waits.
void WaitServing(Lock& lock, const std::function<bool()>& ready);
// Wakes the window's thread (after EndDialog, a request answered...).
void Wake(const std::shared_ptr<Queue>& queue);
// Calls the window's procedure on the calling thread (which must own it).
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Windows (window.cpp) ----
struct WindowPlan {
    DWORD exStyle = 0;
    std::u16string className;
    std::u16string text;
    DWORD style = 0;
    RECT rect{};  // window rectangle (parent's client coordinates or the screen's)
    HWND parent = nullptr;
    HWND owner = nullptr;
    int id = 0;
    HINSTANCE instance = nullptr;
    LPVOID param = nullptr;
    int fontPoints = 8;
    DLGPROC dialogProc = nullptr;
    LONG baseX = 0;
    LONG baseY = 0;
};
HWND MakeWindow(const WindowPlan& plan);
// The frame a window of `style` gets: a one-pixel border, and the caption bar of WS_CAPTION.
RECT FrameFor(DWORD style, bool child);
// The platform's screen, on which top-level windows are placed.
constexpr LONG kScreenWidth = 1280;
constexpr LONG kScreenHeight = 800;
// Whether the k-th creation fault fires now (counts one creation).
bool CreationFaultFires();
// The window's ancestor without a parent.
HWND TopLevelOf(HWND window);
// Offset of a window's client area within the client area of `ancestor`.
bool ClientOffset(HWND window, HWND ancestor, POINT* offset);

// ---- Built-in controls ----
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TrackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Moves a trackbar as the user does (clamped), sending the notification codes in order.
void UserMoveTrackbar(HWND trackbar, LONG position, const std::vector<WORD>& codes);
// Sends WM_HELP for `window` as F1 there does.
void SendHelpFor(HWND window);

// ---- Painting (paint.cpp) ----
void InvalidateAll(Window& window, bool erase);
// Paints every window of the tree rooted at `window` that needs it (owner thread).
void PaintTree(HWND window);
// The colours the platform draws with.
constexpr std::uint32_t kFaceColour = 0xF0F0F0;
constexpr std::uint32_t kTextColour = 0x000000;
constexpr std::uint32_t kGreyTextColour = 0x8C8C8C;

// ---- Requests (requests.cpp) ----
// Raises a request to the host; a message box waits for its answer (serving the thread's
// tasks), a help request returns at once.
int RaiseRequest(uihost::Request request, bool wait);

// ---- Text (text.cpp) ----
// The text is set in pixel size points × 5/4 (10 pixels per em for 8 points).
int TextEm(int points);
LONG TextWidth(std::u16string_view text, int em);
LONG LineHeight(int em);
enum class Align { Left, Centre, Right };
// Draws `text` inside `box` (lines split at line feeds and, with `wrap`, between words),
// clipped to `clip` and the surface; `middle` centres the lines vertically.
void DrawTextBox(Surface surface, const RECT& clip, const RECT& box, std::u16string_view text, int em,
                 std::uint32_t colour, Align align, bool wrap, bool middle);

// ---- Drawing (draw.cpp) ----
void FillRect(Surface surface, const RECT& clip, const RECT& box, std::uint32_t colour);
void FrameRect(Surface surface, const RECT& clip, const RECT& box, std::uint32_t colour, int thickness);
RECT Intersect(const RECT& a, const RECT& b);
bool IsEmpty(const RECT& r);

// Text helpers.
std::u16string ToLower(std::u16string_view text);
std::u16string FromWide(LPCWSTR text);

}  // namespace platform::user
