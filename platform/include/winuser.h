// winuser.h — the user-interface services: resource names and string resources, windows and
// their classes, message queues, dialog boxes built from templates and their items, painting,
// message boxes and help.
//
// Every thread has its own message queue; a window belongs to the thread that created it
// and its procedure runs on that thread only (a message sent from another thread waits
// there until the owner takes it). A thread's end takes the windows it still owns with it,
// without messages. See uihost.h for how a program or a test sees and operates the windows
// as a person would.
#pragma once

#include <cstddef>

#include "windef.h"
#include "wingdi.h"
#include "winresrc.h"

// ---- Resource names ----
// A resource's type or name is either a string or a number below 0x10000 carried in the
// pointer itself.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

// ---- String resources ----
// String `id` of the module's string table (language 1033 preferred, then any). An empty
// string counts as absent.
//
// LoadStringW copies the string into the buffer, cut to bufferMax − 1 units and terminated,
// and returns the units copied. With bufferMax 0 the buffer receives instead a read-only
// pointer to the string in the module (not terminated) and the result is its length.
// A missing string: 0, the buffer emptied (when bufferMax > 0), and the last error of
// FindResourceW (ERROR_RESOURCE_TYPE_NOT_FOUND when the module has no string table) or
// ERROR_RESOURCE_NAME_NOT_FOUND.
PLATFORM_API int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
// As LoadStringW, converted to the ANSI code page (UTF-8 here). The text is cut to at most
// bufferMax − 1 bytes, never inside a character, and terminated; the result is the bytes
// copied. bufferMax must be at least 1.
PLATFORM_API int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);

DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HCURSOR);
DECLARE_HANDLE(HFONT);

// ---- Window classes and windows ----
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#define CS_DBLCLKS 0x0008
#define CW_USEDEFAULT (static_cast<int>(0x80000000))

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};
static_assert(sizeof(WNDCLASSW) == 72 && offsetof(WNDCLASSW, lpfnWndProc) == 8 && offsetof(WNDCLASSW, lpszClassName) == 64);

// Built-in classes (names compare without regard to case): "static", "button", the
// trackbar (commctrl.h) and the dialog class "#32770".
#define WC_DIALOG (MAKEINTRESOURCEW(0x8002))

// Registers a class by name for CreateWindowExW. ERROR_CLASS_ALREADY_EXISTS for a name
// taken (the built-in names among them).
PLATFORM_API ATOM RegisterClassW(const WNDCLASSW* windowClass);
PLATFORM_API BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// Creates a window of a registered or built-in class on the calling thread. A WS_CHILD
// window needs a parent (x, y in its client area, `menu` is its control id); any other is
// top-level (x, y on the screen, CW_USEDEFAULT for a place of the platform's choosing) and
// `parent` is its owner. The procedure receives WM_NCCREATE and WM_CREATE (with a
// CREATESTRUCTW); FALSE or −1 from them fails the creation.
PLATFORM_API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys the window and its children: WM_DESTROY to the window, then to its children,
// WM_NCDESTROY last. Only the owner thread may destroy a window.
PLATFORM_API BOOL DestroyWindow(HWND window);
PLATFORM_API BOOL IsWindow(HWND window);
PLATFORM_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A child's parent, or a top-level window's owner.
PLATFORM_API HWND GetParent(HWND window);
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
PLATFORM_API BOOL ShowWindow(HWND window, int command);
PLATFORM_API BOOL IsWindowVisible(HWND window);
PLATFORM_API BOOL EnableWindow(HWND window, BOOL enable);
PLATFORM_API BOOL IsWindowEnabled(HWND window);
PLATFORM_API BOOL SetWindowTextW(HWND window, LPCWSTR text);
PLATFORM_API int GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax);
PLATFORM_API int GetWindowTextLengthW(HWND window);
PLATFORM_API HWND GetFocus(void);
PLATFORM_API HWND SetFocus(HWND window);

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
static_assert(sizeof(CREATESTRUCTW) == 80 && offsetof(CREATESTRUCTW, style) == 48 && offsetof(CREATESTRUCTW, dwExStyle) == 72);

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
// Dialog windows' own values.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
PLATFORM_API LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Returns the previous value. GWLP_WNDPROC replaces the window's procedure.
PLATFORM_API LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

// Window rectangles: top-level ones on the screen, children in their parent's client area.
PLATFORM_API BOOL GetClientRect(HWND window, LPRECT rect);
PLATFORM_API BOOL GetWindowRect(HWND window, LPRECT rect);
PLATFORM_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);
static_assert(offsetof(WINDOWPLACEMENT, showCmd) == 8 && offsetof(WINDOWPLACEMENT, ptMinPosition) == 12 &&
              offsetof(WINDOWPLACEMENT, ptMaxPosition) == 20 && offsetof(WINDOWPLACEMENT, rcNormalPosition) == 28);
// Fails with ERROR_INVALID_PARAMETER unless `length` is 44. The normal position of a child
// is its rectangle in the parent's client area.
PLATFORM_API BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);

PLATFORM_API BOOL PtInRect(const RECT* rect, POINT point);
PLATFORM_API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);

// ---- Messages ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_HELP 0x0053
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_USER 0x0400

#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))

// Keys.
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F1 0x70

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate;
};
using LPMSG = MSG*;
static_assert(sizeof(MSG) == 48 && offsetof(MSG, wParam) == 16 && offsetof(MSG, pt) == 36);

// Calls the window's procedure and returns its result; from another thread the message
// waits in the owner's queue until the owner takes it (the sender meanwhile takes the
// messages sent to itself). 0 with ERROR_INVALID_WINDOW_HANDLE for no window.
PLATFORM_API LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Puts the message into the queue of the window's thread (none: the calling thread's).
PLATFORM_API BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Waits for the next message of the calling thread's queue: posted messages first, then
// WM_PAINT for a window that needs painting. Messages sent from other threads are delivered
// while it waits. Returns 0 for WM_QUIT, else nonzero. The filters are accepted and ignored.
PLATFORM_API BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
PLATFORM_API BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
PLATFORM_API BOOL TranslateMessage(const MSG* message);
PLATFORM_API LRESULT DispatchMessageW(const MSG* message);
PLATFORM_API void PostQuitMessage(int exitCode);

// ---- Dialog boxes ----
// Templates are the platform's binary format: a DLGTEMPLATE (or DLGTEMPLATEEX, recognised
// by its version 1 and signature 0xFFFF) followed by the menu, class and caption (each a
// 0-terminated UTF-16 text or 0xFFFF and a number), the font (point size [, weight, italic,
// charset] and face) when DS_SETFONT is set, then per item, at a 4-byte boundary, a
// DLGITEMTEMPLATE(EX), its class and text (text or 0xFFFF and a number; classes 0x0080
// button, 0x0082 static) and a 16-bit count of creation bytes that follow.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
// The fixed start of an extended template and of its items.
struct DLGTEMPLATEEX {
    WORD dlgVer;
    WORD signature;
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    WORD cDlgItems;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATEEX {
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    short x;
    short y;
    short cx;
    short cy;
    DWORD id;
};
#pragma pack(pop)
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;
static_assert(sizeof(DLGTEMPLATE) == 18 && offsetof(DLGTEMPLATE, cdit) == 8 && offsetof(DLGTEMPLATE, cy) == 16);
static_assert(sizeof(DLGITEMTEMPLATE) == 18 && offsetof(DLGITEMTEMPLATE, x) == 8 && offsetof(DLGITEMTEMPLATE, id) == 16);
static_assert(sizeof(DLGTEMPLATEEX) == 26 && offsetof(DLGTEMPLATEEX, style) == 12 &&
              offsetof(DLGTEMPLATEEX, cDlgItems) == 16 && offsetof(DLGTEMPLATEEX, cy) == 24);
static_assert(sizeof(DLGITEMTEMPLATEEX) == 24 && offsetof(DLGITEMTEMPLATEEX, style) == 8 &&
              offsetof(DLGITEMTEMPLATEEX, x) == 12 && offsetof(DLGITEMTEMPLATEEX, id) == 20);

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// Runs a modal dialog from the module's RT_DIALOG resource `templateName`, on the calling
// thread: the owner is disabled while it runs, WM_INITDIALOG carries `initParam`, and the
// call returns the value given to EndDialog (−1 when the dialog could not be made).
PLATFORM_API INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc,
                                     LPARAM initParam);
// The same from a template in memory.
PLATFORM_API INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                             DLGPROC dialogProc, LPARAM initParam);
// A modeless dialog from a template in memory (the caller's own loop dispatches for it).
PLATFORM_API HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner,
                                             DLGPROC dialogProc, LPARAM initParam);
// Ends a modal dialog: its loop returns `result` once the procedure has returned. The
// first EndDialog fixes the result; later calls (while the dialog is being destroyed,
// for example) leave it.
PLATFORM_API BOOL EndDialog(HWND dialog, INT_PTR result);
PLATFORM_API HWND GetDlgItem(HWND dialog, int id);
PLATFORM_API int GetDlgCtrlID(HWND window);
PLATFORM_API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
PLATFORM_API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferMax);
PLATFORM_API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog units to pixels by the dialog's base units (each field on its own).
PLATFORM_API BOOL MapDialogRect(HWND dialog, LPRECT rect);
// The base units of an 8-point font: horizontal in the low word, vertical in the high word.
PLATFORM_API LONG GetDialogBaseUnits(void);
// Handles the keyboard for a dialog: Enter (WM_COMMAND with the focused push button, else
// the default push button, else IDOK), Esc (IDCANCEL), Tab, F1 (WM_HELP); other keys go to
// the focused control. TRUE when the message was the dialog's.
PLATFORM_API BOOL IsDialogMessageW(HWND dialog, LPMSG message);
PLATFORM_API LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Control notifications (high word of WM_COMMAND's wParam).
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define BM_CLICK 0x00F5

// ---- Painting ----
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;
static_assert(sizeof(PAINTSTRUCT) == 72 && offsetof(PAINTSTRUCT, fErase) == 8 && offsetof(PAINTSTRUCT, rcPaint) == 12 &&
              offsetof(PAINTSTRUCT, rgbReserved) == 36);

// Marks part of the client area (none: all of it) for painting; `erase` asks for the
// background to be erased first (WM_ERASEBKGND).
PLATFORM_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
PLATFORM_API BOOL ValidateRect(HWND window, const RECT* rect);
// Sends WM_PAINT now when the window needs painting.
PLATFORM_API BOOL UpdateWindow(HWND window);
// A device context clipped to the area to be painted, which becomes valid.
PLATFORM_API HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
PLATFORM_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// A device context over the whole client area; ReleaseDC gives it back.
PLATFORM_API HDC GetDC(HWND window);
PLATFORM_API int ReleaseDC(HWND window, HDC dc);

// ---- Message boxes ----
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION

// Shows a message box to the user interface host (uihost.h) and waits for its answer
// (IDOK, IDCANCEL, IDYES...); the caller's thread keeps taking messages sent to it
// meanwhile. The A form reads its texts in the ANSI code page. 0 for an unknown button set
// (ERROR_INVALID_PARAMETER).
PLATFORM_API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
PLATFORM_API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- Help ----
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_CONTENTS 0x0003
#define HELP_INDEX 0x0003
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FINDER 0x000B

#define HELPINFO_WINDOW 0x0001
// The lParam of WM_HELP.
struct HELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
using LPHELPINFO = HELPINFO*;
static_assert(sizeof(HELPINFO) == 40 && offsetof(HELPINFO, hItemHandle) == 16 && offsetof(HELPINFO, MousePos) == 32);

// Opens the help file `file` (a path of the platform, drive paths included) at a topic:
// HELP_CONTEXT and HELP_CONTEXTPOPUP the topic numbered `data`, HELP_CONTENTS and
// HELP_FINDER its contents topic; HELP_QUIT closes the help. The request goes to the user
// interface host with the topic's text; a file that cannot be read or a topic that does not
// exist is reported to the host the way a help viewer reports it, and the call then returns
// FALSE (ERROR_FILE_NOT_FOUND, ERROR_INVALID_DATA).
PLATFORM_API BOOL WinHelpW(HWND owner, LPCWSTR file, UINT command, ULONG_PTR data);
