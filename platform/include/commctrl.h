// commctrl.h — the common controls of the user-interface layer: the trackbar.
#pragma once

#include "winuser.h"

// The trackbar's class (names compare without regard to case).
#define TRACKBAR_CLASSW u"msctls_trackbar32"

// Trackbar messages. Positions are clamped to the range; TBM_SETRANGE takes the minimum in
// the low word and the maximum in the high word of lParam, each a signed 16-bit value;
// wParam TRUE redraws.
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)

// Notification codes in the low word of WM_HSCROLL's wParam (the high word carries the
// position for TB_THUMBPOSITION and TB_THUMBTRACK); lParam is the trackbar.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8
