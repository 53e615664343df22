// winspool.h — the print spooler's client functions: printers, their settings and
// data values, and jobs.
#pragma once

#include "wingdi.h"
#include "windef.h"

#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ALL_ACCESS 0x000F000C

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040

#define PRINTER_ENUM_LOCAL 0x00000002

// Printer-data value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4

struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    DEVMODEW* pDevMode;
    ACCESS_MASK DesiredAccess;
};

struct PRINTER_INFO_1W {
    DWORD Flags;
    LPWSTR pDescription;
    LPWSTR pName;
    LPWSTR pComment;
};

struct PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    DEVMODEW* pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

struct PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};

struct DRIVER_INFO_1W {
    LPWSTR pName;
};

struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;  // none: the printer's port; else the job goes to this file
    LPWSTR pDatatype;
};

// Opens a printer by name. PRINTER_ALL_ACCESS (or ADMINISTER) is granted only to a thread
// that runs as the spooler (after RevertToPrinterSelf) or to a process that may change the
// printer's stored file; anyone else gets ERROR_ACCESS_DENIED.
PLATFORM_API BOOL OpenPrinterW(LPWSTR printerName, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
PLATFORM_API BOOL ClosePrinter(HANDLE printer);

// Levels 1, 2 and 5. With a buffer too small (or none): FALSE, ERROR_INSUFFICIENT_BUFFER,
// and the size needed in *needed.
PLATFORM_API BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// Levels 2 and 5 (attributes, port; level 2 also the stored device mode). Needs ADMINISTER access.
PLATFORM_API BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);
// Level 1: the driver's name.
PLATFORM_API BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer,
                                    DWORD size, LPDWORD needed);
// Status ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such value) or ERROR_MORE_DATA (the value is
// larger than the buffer; *needed tells its size, nothing is copied).
PLATFORM_API DWORD GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data,
                                   DWORD size, LPDWORD needed);
// Setting and deleting change the stored printer: they need ADMINISTER access (else
// ERROR_ACCESS_DENIED), like SetPrinterW.
PLATFORM_API DWORD SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size);
PLATFORM_API DWORD DeletePrinterDataW(HANDLE printer, LPWSTR valueName);

// Printer management (level 2 info: name, port, driver, attributes, device mode).
PLATFORM_API HANDLE AddPrinterW(LPWSTR serverName, DWORD level, LPBYTE info);
PLATFORM_API BOOL DeletePrinter(HANDLE printer);
// Level 1, 2 or 5 records of every printer, strings packed behind the records.
PLATFORM_API BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size,
                                LPDWORD needed, LPDWORD returned);

// The default printer. GetDefaultPrinterW copies its name (terminated) into `buffer` of
// *size characters: with too few (or none), FALSE, ERROR_INSUFFICIENT_BUFFER and the count
// needed in *size; with no printer at all, FALSE and ERROR_FILE_NOT_FOUND. SetDefaultPrinterW
// names an existing printer the default (ERROR_INVALID_PRINTER_NAME otherwise); none or an
// empty name keeps a default that exists, else makes the first printer the default. The
// default stays as it is when printers are added, and moves to the first printer left when
// it is removed.
PLATFORM_API BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size);
PLATFORM_API BOOL SetDefaultPrinterW(LPCWSTR name);

// Jobs. StartDocPrinterW returns the job id, 0 on failure. A printer with
// PRINTER_ATTRIBUTE_DIRECT sends the job's bytes to its port as the job runs, page by page,
// without spooling the job: every page is on the port when EndPagePrinter returns. A queued
// printer keeps the job and sends it to the port when the job ends. A failed port write
// fails the call that sent the bytes (WritePrinter, EndPagePrinter or EndDocPrinter).
PLATFORM_API DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);
PLATFORM_API BOOL StartPagePrinter(HANDLE printer);
PLATFORM_API BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written);
PLATFORM_API BOOL EndPagePrinter(HANDLE printer);
PLATFORM_API BOOL EndDocPrinter(HANDLE printer);
PLATFORM_API BOOL AbortPrinter(HANDLE printer);
