// pages.cpp — the pages of a sheet: which descriptions can be shown, the items by the
// host's numbers, and the sheet as its user sees it.
#include "compstui/sheet.h"

namespace compstui {
namespace {

// Items of each offered type and the number of choices it must have (0: any, at least one).
struct TypeRule {
    BYTE type;
    const char* name;
    WORD choices;
};
constexpr TypeRule kTypes[] = {
    {TVOT_2STATES, "2states", 2},
    {TVOT_3STATES, "3states", 3},
    {TVOT_LISTBOX, "listbox", 0},
    {TVOT_COMBOBOX, "combobox", 0},
    {TVOT_PUSHBUTTON, "pushbutton", 1},
};

// The rule of an item type, or none for a type the library does not offer.
const TypeRule* FindType(BYTE type) {
    for (const auto& rule : kTypes) {
        if (rule.type == type) return &rule;
    }
    return nullptr;
}

// Whether an item can be shown: its size, type and choices.
bool ItemIsValid(const OPTITEM& item) {
    if (item.cbSize < sizeof(OPTITEM) || item.pOptType == nullptr) return false;
    const OPTTYPE& type = *item.pOptType;
    const TypeRule* rule = FindType(type.Type);
    if (type.cbSize < sizeof(OPTTYPE) || rule == nullptr || type.pOptParam == nullptr || type.Count == 0) return false;
    if (rule->choices != 0 && type.Count != rule->choices) return false;
    for (WORD i = 0; i < type.Count; ++i) {
        if (type.pOptParam[i].cbSize < sizeof(OPTPARAM)) return false;
    }
    return true;
}

// A standard page set's title; the library offers no pages of the caller's own dialogs.
std::u16string PageTitle(const COMPROPSHEETUI& ui) {
    if (ui.pDlgPage == CPSUI_PDLGPAGE_DOCPROP) return StandardText(IDS_CPSUI_STDDOCPROPTAB);
    if (ui.pDlgPage == CPSUI_PDLGPAGE_PRINTERPROP) return StandardText(IDS_CPSUI_DEVICEOPTIONS);
    if (ui.pDlgPage == CPSUI_PDLGPAGE_TREEVIEWONLY) return StandardText(IDS_CPSUI_OPTIONS);
    return StandardText(IDS_CPSUI_ADVANCED);
}

// Whether a page names one of the library's standard page sets.
bool IsStandardPageSet(PDLGPAGE page) {
    return page == CPSUI_PDLGPAGE_DOCPROP || page == CPSUI_PDLGPAGE_ADVDOCPROP ||
           page == CPSUI_PDLGPAGE_PRINTERPROP || page == CPSUI_PDLGPAGE_TREEVIEWONLY;
}

// One item as the user sees it.
SheetHostItem DescribeItem(const Page& page, const OPTITEM& item, int number, int pageNumber) {
    SheetHostItem view;
    view.item = number;
    view.page = pageNumber;
    view.name = ResolveText(item.pName, page.ui->hInstCaller);
    view.type = TypeName(item.pOptType->Type);
    for (WORD i = 0; i < item.pOptType->Count; ++i) {
        const OPTPARAM& param = item.pOptType->pOptParam[i];
        const bool isCallback = item.pOptType->Type == TVOT_PUSHBUTTON;  // pData is code, not text
        view.choices.push_back(isCallback ? view.name : ResolveText(param.pData, page.ui->hInstCaller));
        view.choiceIcons.push_back(IconName(param.IconID, (param.Flags & OPTPF_ICONID_AS_HICON) != 0));
    }
    view.selection = item.Sel;
    view.helpIndex = item.HelpIndex;
    view.changeable = ItemChangeable(page, item);
    return view;
}

}  // namespace

// The host's name of an item type.
std::string TypeName(BYTE type) {
    const TypeRule* rule = FindType(type);
    return rule != nullptr ? rule->name : std::string();
}

// Whether a page description can be shown: its size, page set and every item.
bool PageIsValid(const COMPROPSHEETUI& ui) {
    if (ui.cbSize < sizeof(COMPROPSHEETUI) || ui.pOptItem == nullptr || ui.cOptItem == 0) return false;
    if (!IsStandardPageSet(ui.pDlgPage)) return false;
    for (WORD i = 0; i < ui.cOptItem; ++i) {
        if (!ItemIsValid(ui.pOptItem[i])) return false;
    }
    return true;
}

// The item with the host's number across all pages, and its page.
OPTITEM* FindItem(Sheet& sheet, int item, Page** page) {
    if (item < 0) return nullptr;
    int first = 0;
    for (auto& candidate : sheet.pages) {
        const int count = candidate->ui->cOptItem;
        if (item < first + count) {
            *page = candidate.get();
            return &candidate->ui->pOptItem[item - first];
        }
        first += count;
    }
    return nullptr;
}

// Whether the user may change the item: permission, not disabled or hidden.
bool ItemChangeable(const Page& page, const OPTITEM& item) {
    return (page.ui->Flags & CPSUIF_UPDATE_PERMISSION) != 0 && (item.Flags & (OPTIF_DISABLED | OPTIF_HIDE)) == 0 &&
           (item.pOptType->Flags & OPTTF_TYPE_DISABLED) == 0;
}

// The whole sheet as the user sees it; hidden items are left out.
SheetHostView Describe(Sheet& sheet) {
    SheetHostView view;
    view.title = sheet.title;
    view.icon = sheet.icon;
    view.applyButton = sheet.applyButton;
    int number = 0;
    for (std::size_t p = 0; p < sheet.pages.size(); ++p) {
        const Page& page = *sheet.pages[p];
        view.pages.push_back(PageTitle(*page.ui));
        view.callers.push_back(ResolveText(page.ui->pCallerName, page.ui->hInstCaller));
        view.helpFiles.push_back(ResolveText(page.ui->pHelpFile, page.ui->hInstCaller));
        view.about = view.about || (page.ui->Flags & CPSUIF_ABOUT_CALLBACK) != 0;
        for (WORD i = 0; i < page.ui->cOptItem; ++i, ++number) {
            const OPTITEM& item = page.ui->pOptItem[i];
            if ((item.Flags & OPTIF_HIDE) == 0) view.items.push_back(DescribeItem(page, item, number, static_cast<int>(p)));
        }
    }
    return view;
}

}  // namespace compstui
