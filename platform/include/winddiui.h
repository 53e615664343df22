// winddiui.h — the contract of a printer interface driver: the records the spooler and the
// property sheet library hand it, the device-mode request modes, capability indices,
// printer events, and the prototypes of the interface driver's exports.
#pragma once

#include <cstddef>

#include "compstui.h"
#include "wingdi.h"
#include "windef.h"

// ---- Device-mode request modes (fMode of the document-property calls) ----
#define DM_UPDATE 0x0001
// These bits share the DM_ prefix with the dmFields bits of wingdi.h and reuse their values:
// DM_COPY and DM_PAPERSIZE are both 0x0002. The compiler cannot tell them apart, so keep fMode
// tests and dmFields tests separate.
#define DM_COPY 0x0002
#define DM_PROMPT 0x0004
#define DM_MODIFY 0x0008
// The DM_OUT_ and DM_IN_ names are aliases, not further bits, so modes combine with OR:
// DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER is 0x0008 | 0x0004 | 0x0002 = 0x000E.
#define DM_OUT_DEFAULT DM_UPDATE
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY
#define DM_ADVANCED 0x0010
#define DM_NOPERMISSION 0x0020
#define DM_USER_DEFAULT 0x0040

// ---- Document and printer property sheets ----
// The lParamInit of a document sheet (and the request without a sheet).
struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    DEVMODEW* pdmIn;
    DEVMODEW* pdmOut;
    // A count of bytes, not of DEVMODEW records: a driver's private data (dmDriverExtra bytes)
    // follows the 220-byte public part, so sizeof(DEVMODEW) alone can be too small.
    DWORD cbOut;
    DWORD fMode;  // DM_ request modes
};
// Two WORDs and 4 bytes of padding, four 8-byte pointers, then two DWORDs: 8 + 32 + 8 = 48, with
// no padding at the end.
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48);
static_assert(offsetof(DOCUMENTPROPERTYHEADER, hPrinter) == 8 && offsetof(DOCUMENTPROPERTYHEADER, pszPrinterName) == 16 &&
              offsetof(DOCUMENTPROPERTYHEADER, pdmIn) == 24 && offsetof(DOCUMENTPROPERTYHEADER, pdmOut) == 32 &&
              offsetof(DOCUMENTPROPERTYHEADER, cbOut) == 40 && offsetof(DOCUMENTPROPERTYHEADER, fMode) == 44);
using PDOCUMENTPROPERTYHEADER = DOCUMENTPROPERTYHEADER*;

#define DPS_NOPERMISSION 0x0001

// The lParamInit of a printer sheet.
struct DEVICEPROPERTYHEADER {
    WORD cbSize;
    // Sits at offset 2, where DOCUMENTPROPERTYHEADER has Reserved. The no-permission bit is 0x0001
    // here but 0x0020 in fMode, so it must be translated rather than copied between the two
    // headers.
    WORD Flags;  // DPS_
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
};
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24);
static_assert(offsetof(DEVICEPROPERTYHEADER, Flags) == 2 && offsetof(DEVICEPROPERTYHEADER, hPrinter) == 8 &&
              offsetof(DEVICEPROPERTYHEADER, pszPrinterName) == 16);
using PDEVICEPROPERTYHEADER = DEVICEPROPERTYHEADER*;

// ---- Print-job check ----
struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    // Counted in characters of 2 bytes, not in bytes: a buffer of 64 characters takes 128 bytes.
    DWORD cchErrorStr;
    DWORD cchNeeded;
};
static_assert(sizeof(DEVQUERYPRINT_INFO) == 40);
static_assert(offsetof(DEVQUERYPRINT_INFO, hPrinter) == 8 && offsetof(DEVQUERYPRINT_INFO, pDevMode) == 16 &&
              offsetof(DEVQUERYPRINT_INFO, pszErrorStr) == 24 && offsetof(DEVQUERYPRINT_INFO, cchErrorStr) == 32 &&
              offsetof(DEVQUERYPRINT_INFO, cchNeeded) == 36);
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// ---- Device-mode conversion modes ----
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// ---- Capability indices ----
#define DC_FIELDS 1
// The indices run from 1 to 33 without gaps and are plain numbers, not bits: DC_PAPERSIZE (3) is
// not DC_FIELDS | DC_PAPERS. Compare them for equality.
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33

#ifndef GDI_ERROR
// wingdi.h, included above, already defines this name with an L suffix, so the guard skips this
// line and avoids a conflicting redefinition. Where long has 64 bits, that constant is 4294967295:
// a DWORD result compares equal to it, but a LONG holding -1 does not.
#define GDI_ERROR 0xFFFFFFFF
#endif

// ---- Printer events ----
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
// Events are consecutive numbers starting at 0, so a zero event is a configuration change and not
// "no event".
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
// A bit for the separate flags argument; its value equals PRINTER_EVENT_ADD_CONNECTION, so the two
// arguments must not be mixed up.
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

// ---- The interface driver's exports ----
DRIVER_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
// DRIVER_EXPORT gives C linkage and default visibility, which keeps the exported name unmangled
// for lookup by name. It also rules out overloading these entries.
DRIVER_EXPORT BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info);
DRIVER_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo);
// size is a pointer because it works both ways: it brings in the capacity of output in bytes and
// takes back the size used or needed.
DRIVER_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode);
// output is untyped because the element type depends on index. Failure is reported as GDI_ERROR,
// since 0 can be a valid answer.
DRIVER_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, PWSTR deviceName, WORD index, void* output,
                                          DEVMODEW* devmode);
DRIVER_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM parameter);
DRIVER_EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
// output comes before input, and both have the same type, so swapped arguments still compile.
DRIVER_EXPORT LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                         DEVMODEW* input, DWORD mode);
DRIVER_EXPORT LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                                 DEVMODEW* input);
// Has the same signature as DrvDocumentPropertySheets, though the sheet's lParamInit is a
// DEVICEPROPERTYHEADER here. The compiler will not notice if the two entries are exchanged.
DRIVER_EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
// The exported dialog procedures (image adjustments, about box).
DRIVER_EXPORT INT_PTR ColorCorrectionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The signature must stay that of DLGPROC in winuser.h, the type the dialog functions accept.
DRIVER_EXPORT INT_PTR AboutBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The same entries as a host looks them up with GetProcAddress.
using PFN_DrvDocumentPropertySheets = LONG (*)(PPROPSHEETUI_INFO info, LPARAM lParam);
using PFN_DrvDevicePropertySheets = LONG (*)(PPROPSHEETUI_INFO info, LPARAM lParam);
using PFN_DrvDocumentProperties = LONG (*)(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                           DEVMODEW* input, DWORD mode);
using PFN_DrvAdvancedDocumentProperties = LONG (*)(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                                   DEVMODEW* input);
using PFN_DrvConvertDevMode = BOOL (*)(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode);
using PFN_DrvDeviceCapabilities = DWORD (*)(HANDLE printer, PWSTR deviceName, WORD index, void* output,
                                            DEVMODEW* devmode);
using PFN_DrvPrinterEvent = BOOL (*)(LPWSTR printerName, INT event, DWORD flags, LPARAM parameter);
using PFN_DevQueryPrintEx = BOOL (*)(PDEVQUERYPRINT_INFO info);
