// compstui.h — the common property sheet library ("compstui.dll"): the records through which
// a caller describes its property-sheet pages (a COMPROPSHEETUI header with OPTITEM entries,
// their OPTTYPE records and option parameters), the property-sheet function protocol
// (PROPSHEETUI_INFO, reasons, CPSFUNC_ requests), item callbacks, and the standard texts and
// icons. The library is loaded at run time; its one entry is CommonPropertySheetUIW.
#pragma once

#include <cstddef>

#include "windef.h"

// ---- Standard texts (string ids of the library, usable wherever a text is expected) ----
#define IDS_CPSUI_STRID_FIRST 64700
#define IDS_CPSUI_SETUP 64700
#define IDS_CPSUI_MORE 64701
#define IDS_CPSUI_CHANGE 64702
#define IDS_CPSUI_OPTION 64703
#define IDS_CPSUI_OF 64704
#define IDS_CPSUI_RANGE_FROM 64705
#define IDS_CPSUI_TO 64706
#define IDS_CPSUI_COLON_SEP 64707
#define IDS_CPSUI_LEFT_ANGLE 64708
#define IDS_CPSUI_RIGHT_ANGLE 64709
#define IDS_CPSUI_SLASH_SEP 64710
#define IDS_CPSUI_PERCENT 64711
#define IDS_CPSUI_LBCB_NOSEL 64712
#define IDS_CPSUI_PROPERTIES 64713
#define IDS_CPSUI_DEFAULTDOCUMENT 64714
#define IDS_CPSUI_DOCUMENT 64715
#define IDS_CPSUI_ADVANCEDOCUMENT 64716
#define IDS_CPSUI_PRINTER 64717
#define IDS_CPSUI_AUTOSELECT 64718
#define IDS_CPSUI_PAPER_OUTPUT 64719
#define IDS_CPSUI_GRAPHIC 64720
#define IDS_CPSUI_OPTIONS 64721
#define IDS_CPSUI_ADVANCED 64722
#define IDS_CPSUI_STDDOCPROPTAB 64723
#define IDS_CPSUI_STDDOCPROPTVTAB 64724
#define IDS_CPSUI_DEVICEOPTIONS 64725
#define IDS_CPSUI_FALSE 64726
#define IDS_CPSUI_TRUE 64727
#define IDS_CPSUI_NO 64728
#define IDS_CPSUI_YES 64729
#define IDS_CPSUI_OFF 64730
#define IDS_CPSUI_ON 64731
#define IDS_CPSUI_DEFAULT 64732
#define IDS_CPSUI_ERROR 64733
#define IDS_CPSUI_NONE 64734
#define IDS_CPSUI_NOT 64735
#define IDS_CPSUI_EXIST 64736
#define IDS_CPSUI_NOTINSTALLED 64737
#define IDS_CPSUI_ORIENTATION 64738
#define IDS_CPSUI_SCALING 64739
#define IDS_CPSUI_NUM_OF_COPIES 64740
#define IDS_CPSUI_SOURCE 64741
#define IDS_CPSUI_PRINTQUALITY 64742
#define IDS_CPSUI_RESOLUTION 64743
#define IDS_CPSUI_COLOR_APPERANCE 64744
#define IDS_CPSUI_DUPLEX 64745
#define IDS_CPSUI_TTOPTION 64746
#define IDS_CPSUI_FORMNAME 64747
#define IDS_CPSUI_ICM 64748
#define IDS_CPSUI_ICMMETHOD 64749
#define IDS_CPSUI_ICMINTENT 64750
#define IDS_CPSUI_MEDIA 64751
#define IDS_CPSUI_DITHERING 64752
#define IDS_CPSUI_PORTRAIT 64753
#define IDS_CPSUI_LANDSCAPE 64754
#define IDS_CPSUI_STRID_LAST 64754

// ---- Standard icons (icon ids of the library) ----
#define IDI_CPSUI_ICONID_FIRST 64000
#define IDI_CPSUI_EMPTY 64000
#define IDI_CPSUI_SEL_NONE 64001
#define IDI_CPSUI_WARNING 64002
#define IDI_CPSUI_NO 64003
#define IDI_CPSUI_YES 64004
#define IDI_CPSUI_FALSE 64005
#define IDI_CPSUI_TRUE 64006
#define IDI_CPSUI_OFF 64007
#define IDI_CPSUI_ON 64008
#define IDI_CPSUI_PAPER_OUTPUT 64009
#define IDI_CPSUI_ENVELOPE 64010
#define IDI_CPSUI_MEM 64011
#define IDI_CPSUI_PORTRAIT 64022
#define IDI_CPSUI_LANDSCAPE 64023
#define IDI_CPSUI_ROT_LAND 64024
#define IDI_CPSUI_AUTOSEL 64025
#define IDI_CPSUI_PAPER_TRAY 64026
#define IDI_CPSUI_PRINTER 64062
#define IDI_CPSUI_OPTION 64066
#define IDI_CPSUI_MANUAL_FEED 64094
#define IDI_CPSUI_ICONID_LAST 64094

// ---- Results ----
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3

// Failures of CommonPropertySheetUIW (negative results).
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_ALLOCMEM_FAILED (-2)
#define ERR_CPSUI_INVALID_PDATA (-3)
#define ERR_CPSUI_INVALID_LPARAM (-4)
#define ERR_CPSUI_NULL_HINST (-5)
#define ERR_CPSUI_NULL_CALLERNAME (-6)
#define ERR_CPSUI_NULL_OPTITEMNAME (-7)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)

// ---- Option types (OPTTYPE.Type) ----
#define TVOT_2STATES 0
#define TVOT_3STATES 1
#define TVOT_UDARROW 2
#define TVOT_TRACKBAR 3
#define TVOT_SCROLLBAR 4
#define TVOT_LISTBOX 5
#define TVOT_COMBOBOX 6
#define TVOT_EDITBOX 7
#define TVOT_PUSHBUTTON 8
#define TVOT_CHKBOX 9

// OPTTYPE.Flags.
#define OPTTF_TYPE_DISABLED 0x01
#define OPTTF_NOSPACE_BEFORE_POSTFIX 0x02

// OPTPARAM.Flags.
#define OPTPF_HIDE 0x01
#define OPTPF_DISABLED 0x02
#define OPTPF_ICONID_AS_HICON 0x04
#define OPTPF_OVERLAY_WARNING_ICON 0x08
#define OPTPF_OVERLAY_STOP_ICON 0x10
#define OPTPF_OVERLAY_NO_ICON 0x20

// OPTPARAM.Style of a TVOT_PUSHBUTTON's parameter: what pressing it does.
#define PUSHBUTTON_TYPE_DLGPROC 0
#define PUSHBUTTON_TYPE_CALLBACK 1
#define PUSHBUTTON_TYPE_HTCLRADJ 2
#define PUSHBUTTON_TYPE_HTSETUP 3

// OPTITEM.Flags.
#define OPTIF_COLLAPSE 0x00000001
#define OPTIF_HIDE 0x00000002
#define OPTIF_CALLBACK 0x00000004
#define OPTIF_CHANGED 0x00000008
#define OPTIF_CHANGEONCE 0x00000010
#define OPTIF_DISABLED 0x00000020
#define OPTIF_ECB_CHECKED 0x00000040
#define OPTIF_EXT_HIDE 0x00000080
#define OPTIF_EXT_DISABLED 0x00000100
#define OPTIF_SEL_AS_HICON 0x00000200
#define OPTIF_EXT_IS_EXTPUSH 0x00000400
#define OPTIF_NO_GROUPBOX_NAME 0x00000800
#define OPTIF_OVERLAY_WARNING_ICON 0x00001000
#define OPTIF_OVERLAY_STOP_ICON 0x00002000
#define OPTIF_OVERLAY_NO_ICON 0x00004000
#define OPTIF_INITIAL_TVITEM 0x00008000
#define OPTIF_HAS_POIEXT 0x00010000

// OPTITEM.DMPubID: the public device-mode field an item stands for.
#define DMPUB_NONE 0
#define DMPUB_ORIENTATION 1
#define DMPUB_SCALE 2
#define DMPUB_COPIES_COLLATE 3
#define DMPUB_DEFSOURCE 4
#define DMPUB_PRINTQUALITY 5
#define DMPUB_COLOR 6
#define DMPUB_DUPLEX 7
#define DMPUB_TTOPTION 8
#define DMPUB_FORMNAME 9

// COMPROPSHEETUI.Flags.
#define CPSUIF_UPDATE_PERMISSION 0x0001
#define CPSUIF_ICONID_AS_HICON 0x0002
#define CPSUIF_ABOUT_CALLBACK 0x0004

// ---- Item callbacks ----
#define CPSUICB_REASON_SEL_CHANGED 0
#define CPSUICB_REASON_PUSHBUTTON 1
#define CPSUICB_REASON_ECB_CHANGED 2
#define CPSUICB_REASON_DLGPROC 3
#define CPSUICB_REASON_UNDO_CHANGES 4
#define CPSUICB_REASON_EXTPUSH 5
#define CPSUICB_REASON_APPLYNOW 6
#define CPSUICB_REASON_OPTITEM_SETFOCUS 7
#define CPSUICB_REASON_ITEMS_REVERTED 8
#define CPSUICB_REASON_ABOUT 9
#define CPSUICB_REASON_SETACTIVE 10
#define CPSUICB_REASON_KILLACTIVE 11

#define CPSUICB_ACTION_NONE 0
#define CPSUICB_ACTION_OPTIF_CHANGED 1
#define CPSUICB_ACTION_REINIT_ITEMS 2
#define CPSUICB_ACTION_NO_APPLY_EXIT 3
#define CPSUICB_ACTION_ITEMS_APPLIED 4

struct OPTITEM;
struct CPSUICBPARAM;
using POPTITEM = OPTITEM*;
using PCPSUICBPARAM = CPSUICBPARAM*;
using _CPSUICALLBACK = LONG(CALLBACK*)(PCPSUICBPARAM param);

// What an item callback receives.
struct CPSUICBPARAM {
    WORD cbSize;
    WORD Reason;     // CPSUICB_REASON_
    HWND hDlg;       // the page's window: an owner for the callback's own dialogs
    POPTITEM pOptItem;
    WORD cOptItem;
    WORD Flags;
    POPTITEM pCurItem;  // the item concerned (its Sel already holds a new selection)
    union {
        LONG OldSel;
        LPWSTR pOldSel;
    };
    ULONG_PTR UserData;  // the COMPROPSHEETUI's UserData
    ULONG_PTR Result;
};
static_assert(sizeof(CPSUICBPARAM) == 64);
static_assert(offsetof(CPSUICBPARAM, hDlg) == 8 && offsetof(CPSUICBPARAM, pOptItem) == 16 &&
              offsetof(CPSUICBPARAM, cOptItem) == 24 && offsetof(CPSUICBPARAM, pCurItem) == 32 &&
              offsetof(CPSUICBPARAM, OldSel) == 40 && offsetof(CPSUICBPARAM, UserData) == 48 &&
              offsetof(CPSUICBPARAM, Result) == 56);

// ---- Items ----
// One choice of an item. pData is the choice's text (a pointer or a string id); for a
// TVOT_PUSHBUTTON of style PUSHBUTTON_TYPE_CALLBACK it is the _CPSUICALLBACK to call.
struct OPTPARAM {
    WORD cbSize;
    BYTE Flags;
    BYTE Style;
    LPWSTR pData;
    ULONG_PTR IconID;
    LPARAM lParam;
    ULONG_PTR dwReserved[2];
};
static_assert(sizeof(OPTPARAM) == 48);
static_assert(offsetof(OPTPARAM, Flags) == 2 && offsetof(OPTPARAM, Style) == 3 && offsetof(OPTPARAM, pData) == 8 &&
              offsetof(OPTPARAM, IconID) == 16 && offsetof(OPTPARAM, lParam) == 24 &&
              offsetof(OPTPARAM, dwReserved) == 32);
using POPTPARAM = OPTPARAM*;

struct OPTTYPE {
    WORD cbSize;
    BYTE Type;  // TVOT_
    BYTE Flags;
    WORD Count;
    WORD BegCtrlID;
    POPTPARAM pOptParam;
    WORD Style;
    WORD wReserved[3];
    ULONG_PTR dwReserved[3];
};
static_assert(sizeof(OPTTYPE) == 48);
static_assert(offsetof(OPTTYPE, Type) == 2 && offsetof(OPTTYPE, Flags) == 3 && offsetof(OPTTYPE, Count) == 4 &&
              offsetof(OPTTYPE, BegCtrlID) == 6 && offsetof(OPTTYPE, pOptParam) == 8 &&
              offsetof(OPTTYPE, Style) == 16 && offsetof(OPTTYPE, dwReserved) == 24);
using POPTTYPE = OPTTYPE*;

struct OPTITEM {
    WORD cbSize;
    BYTE Level;
    BYTE DlgPageIdx;
    DWORD Flags;  // OPTIF_
    ULONG_PTR UserData;
    LPWSTR pName;  // a pointer or a string id
    union {
        LONG Sel;
        LPWSTR pSel;
    };
    union {
        void* pExtChkBox;
        void* pExtPush;
    };
    POPTTYPE pOptType;
    DWORD HelpIndex;
    BYTE DMPubID;
    BYTE UserItemID;
    WORD wReserved;
    void* pOIExt;
    ULONG_PTR dwReserved[3];
};
static_assert(sizeof(OPTITEM) == 88);
static_assert(offsetof(OPTITEM, Level) == 2 && offsetof(OPTITEM, DlgPageIdx) == 3 && offsetof(OPTITEM, Flags) == 4 &&
              offsetof(OPTITEM, UserData) == 8 && offsetof(OPTITEM, pName) == 16 && offsetof(OPTITEM, Sel) == 24 &&
              offsetof(OPTITEM, pExtChkBox) == 32 && offsetof(OPTITEM, pOptType) == 40 &&
              offsetof(OPTITEM, HelpIndex) == 48 && offsetof(OPTITEM, DMPubID) == 52 &&
              offsetof(OPTITEM, UserItemID) == 53 && offsetof(OPTITEM, pOIExt) == 56 &&
              offsetof(OPTITEM, dwReserved) == 64);

// ---- The page description ----
struct DLGPAGE;
using PDLGPAGE = DLGPAGE*;
// Standard page sets a caller may ask for instead of its own dialog pages.
#define CPSUI_PDLGPAGE_DOCPROP (reinterpret_cast<PDLGPAGE>(1))
#define CPSUI_PDLGPAGE_ADVDOCPROP (reinterpret_cast<PDLGPAGE>(2))
#define CPSUI_PDLGPAGE_PRINTERPROP (reinterpret_cast<PDLGPAGE>(3))
#define CPSUI_PDLGPAGE_TREEVIEWONLY (reinterpret_cast<PDLGPAGE>(4))

struct COMPROPSHEETUI {
    WORD cbSize;
    WORD Flags;  // CPSUIF_
    HINSTANCE hInstCaller;
    LPWSTR pCallerName;  // a pointer or a string id (of hInstCaller, or a standard one)
    ULONG_PTR UserData;
    LPWSTR pHelpFile;
    _CPSUICALLBACK pfnCallBack;
    POPTITEM pOptItem;
    PDLGPAGE pDlgPage;
    WORD cOptItem;
    WORD cDlgPage;
    ULONG_PTR IconID;
    LPWSTR pOptItemName;
    WORD CallerVersion;
    WORD OptItemVersion;
    ULONG_PTR dwReserved[4];
};
static_assert(sizeof(COMPROPSHEETUI) == 128);
static_assert(offsetof(COMPROPSHEETUI, Flags) == 2 && offsetof(COMPROPSHEETUI, hInstCaller) == 8 &&
              offsetof(COMPROPSHEETUI, pCallerName) == 16 && offsetof(COMPROPSHEETUI, UserData) == 24 &&
              offsetof(COMPROPSHEETUI, pHelpFile) == 32 && offsetof(COMPROPSHEETUI, pfnCallBack) == 40 &&
              offsetof(COMPROPSHEETUI, pOptItem) == 48 && offsetof(COMPROPSHEETUI, pDlgPage) == 56 &&
              offsetof(COMPROPSHEETUI, cOptItem) == 64 && offsetof(COMPROPSHEETUI, cDlgPage) == 66 &&
              offsetof(COMPROPSHEETUI, IconID) == 72 && offsetof(COMPROPSHEETUI, pOptItemName) == 80 &&
              offsetof(COMPROPSHEETUI, CallerVersion) == 88 && offsetof(COMPROPSHEETUI, OptItemVersion) == 90 &&
              offsetof(COMPROPSHEETUI, dwReserved) == 96);
using PCOMPROPSHEETUI = COMPROPSHEETUI*;

// ---- The property-sheet function protocol ----
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4
#define PROPSHEETUI_REASON_BEFORE_INIT 5

#define PROPSHEETUI_INFO_VERSION 0x0100

// Requests a property-sheet function makes of the library through pfnComPropSheet.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_ADD_PCOMPROPSHEETUIA 2
#define CPSFUNC_ADD_PCOMPROPSHEETUIW 3
#define CPSFUNC_ADD_PFNPROPSHEETUIA 4
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5
#define CPSFUNC_DELETE_HCOMPROPSHEET 6
#define CPSFUNC_SET_HSTARTPAGE 7
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9
#define CPSFUNC_GET_HPSUIPAGES 10
#define CPSFUNC_LOAD_CPSUI_STRINGA 11
#define CPSFUNC_LOAD_CPSUI_STRINGW 12

// (handle, request, first and second parameter) -> a request's answer; 0 refuses.
using PFNCOMPROPSHEET = LONG_PTR(CALLBACK*)(HANDLE hComPropSheet, UINT function, LPARAM lParam1, LPARAM lParam2);

struct PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;  // PROPSHEETUI_REASON_
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
static_assert(sizeof(PROPSHEETUI_INFO) == 48);
static_assert(offsetof(PROPSHEETUI_INFO, Flags) == 4 && offsetof(PROPSHEETUI_INFO, Reason) == 6 &&
              offsetof(PROPSHEETUI_INFO, hComPropSheet) == 8 && offsetof(PROPSHEETUI_INFO, pfnComPropSheet) == 16 &&
              offsetof(PROPSHEETUI_INFO, lParamInit) == 24 && offsetof(PROPSHEETUI_INFO, UserData) == 32 &&
              offsetof(PROPSHEETUI_INFO, Result) == 40);
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;

// PROPSHEETUI_INFO_HEADER.Flags.
#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020

// What GET_INFO_HEADER fills in (its lParam): the sheet's title and icon.
struct PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;  // a pointer or a string id of hInst
    HWND hWndParent;
    HINSTANCE hInst;
    union {
        HICON hIcon;
        ULONG_PTR IconID;
    };
};
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40);
static_assert(offsetof(PROPSHEETUI_INFO_HEADER, Flags) == 2 && offsetof(PROPSHEETUI_INFO_HEADER, pTitle) == 8 &&
              offsetof(PROPSHEETUI_INFO_HEADER, hWndParent) == 16 && offsetof(PROPSHEETUI_INFO_HEADER, hInst) == 24 &&
              offsetof(PROPSHEETUI_INFO_HEADER, IconID) == 32);
using PPROPSHEETUI_INFO_HEADER = PROPSHEETUI_INFO_HEADER*;

// What SET_RESULT carries (its lParam): how the sheet ended (CPSUI_OK or CPSUI_CANCEL).
struct SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
};
static_assert(sizeof(SETRESULT_INFO) == 24);
static_assert(offsetof(SETRESULT_INFO, hSetResult) == 8 && offsetof(SETRESULT_INFO, Result) == 16);
using PSETRESULT_INFO = SETRESULT_INFO*;

// A caller's property-sheet function, called with each step of the sheet's life.
using PFNPROPSHEETUI = LONG(CALLBACK*)(PPROPSHEETUI_INFO info, LPARAM lParam);

// The library's entry, looked up by name after LoadLibraryW(L"compstui.dll"). Runs a whole
// sheet on the calling thread: INIT, GET_INFO_HEADER, the user's work in the pages, then
// SET_RESULT and DESTROY. Returns the outcome (CPSUI_OK or CPSUI_CANCEL, also written to
// *result) or a negative ERR_CPSUI_ code when the sheet could not be shown.
#define COMMONPROPERTYSHEETUIW_NAME "CommonPropertySheetUIW"
using PFNCOMMONPROPERTYSHEETUIW = LONG (*)(HWND owner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD result);
extern "C" LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD result);
