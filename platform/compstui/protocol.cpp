// protocol.cpp — CommonPropertySheetUIW: the property-sheet function's protocol (INIT with
// the page requests, GET_INFO_HEADER, then the sheet until OK or Cancel, SET_RESULT and
// DESTROY) and the requests the owner makes through pfnComPropSheet.
#include "compstui/sheet.h"
#include "winbase.h"

namespace compstui {
namespace {

// The sheet behind a handle the library gave out (the sheet's own address).
Sheet* SheetOf(HANDLE handle) { return static_cast<Sheet*>(handle); }

// Adds a page of the owner's description; its handle, or 0 to refuse.
LONG_PTR AddPage(Sheet& sheet, COMPROPSHEETUI* ui, LPARAM pagesAdded) {
    if (!sheet.adding || ui == nullptr || !PageIsValid(*ui) || TakeRefusal()) return 0;
    HeapPtr<Page> page = HeapNew<Page>();
    if (page == nullptr) return 0;
    page->ui = ui;
    sheet.pages.push_back(std::move(page));
    if (pagesAdded != 0) *reinterpret_cast<LONG*>(pagesAdded) = 1;
    return reinterpret_cast<LONG_PTR>(sheet.pages.back().get());
}

// Copies a standard text into the owner's buffer: lParam1 the buffer, lParam2 the unit
// count (low word) and the string id (high word). Returns the length, 0 when unknown.
LONG_PTR LoadStandardText(LPARAM buffer, LPARAM countAndId) {
    const auto count = static_cast<std::size_t>(countAndId & 0xFFFF);
    const std::u16string text = StandardText(static_cast<UINT>((countAndId >> 16) & 0xFFFF));
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    if (out == nullptr || count == 0 || text.empty()) return 0;
    const std::size_t length = text.size() < count ? text.size() : count - 1;
    text.copy(out, length);
    out[length] = u'\0';
    return static_cast<LONG_PTR>(length);
}

// The owner's requests through pfnComPropSheet; 0 refuses.
LONG_PTR CALLBACK ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
    Sheet* sheet = SheetOf(handle);
    if (sheet == nullptr) return 0;
    switch (function) {
        case CPSFUNC_ADD_PCOMPROPSHEETUIW: return AddPage(*sheet, reinterpret_cast<COMPROPSHEETUI*>(lParam1), lParam2);
        case CPSFUNC_GET_PAGECOUNT: return static_cast<LONG_PTR>(sheet->pages.size());
        case CPSFUNC_LOAD_CPSUI_STRINGW: return LoadStandardText(lParam1, lParam2);
        default: return 0;  // requests the library does not offer are refused
    }
}

// The title the info header asks for.
std::u16string Title(const PROPSHEETUI_INFO_HEADER& header) {
    std::u16string title = ResolveText(header.pTitle, header.hInst);
    if ((header.Flags & PSUIHDRF_EXACT_PTITLE) != 0) return title;
    if ((header.Flags & PSUIHDRF_DEFTITLE) != 0) return title + u" " + StandardText(IDS_CPSUI_DEFAULTDOCUMENT) + u" " +
                                                          StandardText(IDS_CPSUI_PROPERTIES);
    if ((header.Flags & PSUIHDRF_PROPTITLE) != 0) return title + u" " + StandardText(IDS_CPSUI_PROPERTIES);
    return title;
}

// INIT, during which pages may be added; false when the owner refuses.
bool Init(Sheet& sheet) {
    sheet.info.cbSize = sizeof(PROPSHEETUI_INFO);
    sheet.info.Version = PROPSHEETUI_INFO_VERSION;
    sheet.info.Reason = PROPSHEETUI_REASON_INIT;
    sheet.info.hComPropSheet = &sheet;
    sheet.info.pfnComPropSheet = &ComPropSheet;
    sheet.info.lParamInit = sheet.lParam;
    sheet.adding = true;
    const LONG init = sheet.pfnPropSheetUI(&sheet.info, sheet.lParam);
    sheet.adding = false;
    return init > 0;
}

// GET_INFO_HEADER: the sheet's title, icon and buttons; false when the owner refuses.
bool ReadHeader(Sheet& sheet) {
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof(PROPSHEETUI_INFO_HEADER);
    header.hWndParent = sheet.owner;
    sheet.info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    if (sheet.pfnPropSheetUI(&sheet.info, reinterpret_cast<LPARAM>(&header)) <= 0) return false;
    sheet.title = Title(header);
    sheet.icon = IconName(header.IconID, (header.Flags & PSUIHDRF_USEHICON) != 0);
    sheet.applyButton = (header.Flags & PSUIHDRF_NOAPPLYNOW) == 0;
    return true;
}

// The owner is told the sheet is over without a result when it cannot be shown after INIT.
void Abandon(Sheet& sheet) {
    sheet.info.Reason = PROPSHEETUI_REASON_DESTROY;
    sheet.pfnPropSheetUI(&sheet.info, 0);
}

// The whole life of a sheet, from INIT to DESTROY; the outcome or an ERR_CPSUI_ code.
LONG RunProtocol(HWND owner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD result) {
    HeapPtr<Sheet> record = HeapNew<Sheet>();
    if (record == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return ERR_CPSUI_ALLOCMEM_FAILED;
    }
    Sheet& sheet = *record;
    sheet.owner = owner;
    sheet.pfnPropSheetUI = pfnPropSheetUI;
    sheet.lParam = lParam;
    // A refused INIT has cleaned up after itself; after a successful one the owner is
    // always told the sheet is over.
    if (!Init(sheet)) {
        SetLastError(ERROR_CANCELLED);
        return ERR_CPSUI_GETLASTERROR;
    }
    if (sheet.pages.empty()) {
        Abandon(sheet);
        return ERR_CPSUI_NO_PROPSHEETPAGE;
    }
    if (!ReadHeader(sheet)) {
        Abandon(sheet);
        SetLastError(ERROR_CANCELLED);
        return ERR_CPSUI_GETLASTERROR;
    }
    sheet.window = MakeSheetWindow(sheet);
    if (sheet.window == nullptr) {
        const DWORD error = GetLastError();
        Abandon(sheet);
        SetLastError(error);
        return ERR_CPSUI_GETLASTERROR;
    }
    RunSheet(sheet);
    DestroySheetWindow(sheet);
    // The owner's function copies the SET_RESULT outcome into the info's Result.
    if (result != nullptr) *result = static_cast<DWORD>(sheet.info.Result);
    return sheet.outcome;
}

}  // namespace
}  // namespace compstui

extern "C" __attribute__((visibility("default"))) LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI pfnPropSheetUI,
                                                                              LPARAM lParam, LPDWORD result) {
    if (pfnPropSheetUI == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERR_CPSUI_INVALID_LPARAM;
    }
    return compstui::RunProtocol(owner, pfnPropSheetUI, lParam, result);
}
