// texts.cpp — the library's standard texts and icons, and how a text or icon field of a
// caller's record becomes words: a value below 0x10000 is a string id (a standard text, or
// a string of the caller's module), anything else points to the text itself.
#include <string>

#include "compstui/sheet.h"
#include "winbase.h"
#include "winuser.h"

namespace compstui {
namespace {

// Field values below this are resource ids, not pointers.
constexpr ULONG_PTR kFirstPointer = 0x10000;
// The longest string loaded from a caller's module.
constexpr int kMaxCallerText = 256;

struct StandardString {
    UINT id;
    const char16_t* text;
};

constexpr StandardString kStandardTexts[] = {
    {IDS_CPSUI_SETUP, u"Setup"},
    {IDS_CPSUI_MORE, u"More..."},
    {IDS_CPSUI_CHANGE, u"Change"},
    {IDS_CPSUI_OPTION, u"Option"},
    {IDS_CPSUI_OF, u"of"},
    {IDS_CPSUI_RANGE_FROM, u"From"},
    {IDS_CPSUI_TO, u"to"},
    {IDS_CPSUI_COLON_SEP, u": "},
    {IDS_CPSUI_LEFT_ANGLE, u"<"},
    {IDS_CPSUI_RIGHT_ANGLE, u">"},
    {IDS_CPSUI_SLASH_SEP, u" / "},
    {IDS_CPSUI_PERCENT, u"%"},
    {IDS_CPSUI_LBCB_NOSEL, u"<No selection>"},
    {IDS_CPSUI_PROPERTIES, u"Properties"},
    {IDS_CPSUI_DEFAULTDOCUMENT, u"Default Document"},
    {IDS_CPSUI_DOCUMENT, u"Document"},
    {IDS_CPSUI_ADVANCEDOCUMENT, u"Advanced Document"},
    {IDS_CPSUI_PRINTER, u"Printer"},
    {IDS_CPSUI_AUTOSELECT, u"Automatically Select"},
    {IDS_CPSUI_PAPER_OUTPUT, u"Paper/Output"},
    {IDS_CPSUI_GRAPHIC, u"Graphic"},
    {IDS_CPSUI_OPTIONS, u"Options"},
    {IDS_CPSUI_ADVANCED, u"Advanced"},
    {IDS_CPSUI_STDDOCPROPTAB, u"Layout"},
    {IDS_CPSUI_STDDOCPROPTVTAB, u"Advanced"},
    {IDS_CPSUI_DEVICEOPTIONS, u"Device Options"},
    {IDS_CPSUI_FALSE, u"False"},
    {IDS_CPSUI_TRUE, u"True"},
    {IDS_CPSUI_NO, u"No"},
    {IDS_CPSUI_YES, u"Yes"},
    {IDS_CPSUI_OFF, u"Off"},
    {IDS_CPSUI_ON, u"On"},
    {IDS_CPSUI_DEFAULT, u"Default"},
    {IDS_CPSUI_ERROR, u"Error"},
    {IDS_CPSUI_NONE, u"None"},
    {IDS_CPSUI_NOT, u"Not"},
    {IDS_CPSUI_EXIST, u"Exist"},
    {IDS_CPSUI_NOTINSTALLED, u"Not Installed"},
    {IDS_CPSUI_ORIENTATION, u"Orientation"},
    {IDS_CPSUI_SCALING, u"Scaling"},
    {IDS_CPSUI_NUM_OF_COPIES, u"Copies"},
    {IDS_CPSUI_SOURCE, u"Paper Source"},
    {IDS_CPSUI_PRINTQUALITY, u"Print Quality"},
    {IDS_CPSUI_RESOLUTION, u"Resolution"},
    {IDS_CPSUI_COLOR_APPERANCE, u"Color Appearance"},
    {IDS_CPSUI_DUPLEX, u"Duplex"},
    {IDS_CPSUI_TTOPTION, u"TrueType Font"},
    {IDS_CPSUI_FORMNAME, u"Form Name"},
    {IDS_CPSUI_ICM, u"Image Color Management"},
    {IDS_CPSUI_ICMMETHOD, u"ICM Method"},
    {IDS_CPSUI_ICMINTENT, u"ICM Intent"},
    {IDS_CPSUI_MEDIA, u"Media"},
    {IDS_CPSUI_DITHERING, u"Dithering"},
    {IDS_CPSUI_PORTRAIT, u"Portrait"},
    {IDS_CPSUI_LANDSCAPE, u"Landscape"},
};

struct StandardIcon {
    ULONG_PTR id;
    const char* name;
};

constexpr StandardIcon kStandardIcons[] = {
    {IDI_CPSUI_EMPTY, "empty"},
    {IDI_CPSUI_SEL_NONE, "no selection"},
    {IDI_CPSUI_WARNING, "warning"},
    {IDI_CPSUI_NO, "no"},
    {IDI_CPSUI_YES, "yes"},
    {IDI_CPSUI_FALSE, "false"},
    {IDI_CPSUI_TRUE, "true"},
    {IDI_CPSUI_OFF, "off"},
    {IDI_CPSUI_ON, "on"},
    {IDI_CPSUI_PAPER_OUTPUT, "paper output"},
    {IDI_CPSUI_ENVELOPE, "envelope"},
    {IDI_CPSUI_MEM, "memory"},
    {IDI_CPSUI_PORTRAIT, "portrait"},
    {IDI_CPSUI_LANDSCAPE, "landscape"},
    {IDI_CPSUI_ROT_LAND, "rotated landscape"},
    {IDI_CPSUI_AUTOSEL, "automatic selection"},
    {IDI_CPSUI_PAPER_TRAY, "paper tray"},
    {IDI_CPSUI_PRINTER, "printer"},
    {IDI_CPSUI_OPTION, "option"},
    {IDI_CPSUI_MANUAL_FEED, "manual feed"},
};

}  // namespace

// The words of a standard text, empty for an id that is not one.
std::u16string StandardText(UINT id) {
    for (const auto& entry : kStandardTexts) {
        if (entry.id == id) return entry.text;
    }
    return std::u16string();
}

// A text field in words: none, a standard text, a string of the caller's module or the text.
std::u16string ResolveText(LPCWSTR field, HINSTANCE instance) {
    const auto value = reinterpret_cast<ULONG_PTR>(field);
    if (value == 0) return std::u16string();
    if (value >= kFirstPointer) return std::u16string(field);
    const auto id = static_cast<UINT>(value);
    if (id >= IDS_CPSUI_STRID_FIRST && id <= IDS_CPSUI_STRID_LAST) return StandardText(id);
    WCHAR buffer[kMaxCallerText];
    const int length = instance != nullptr ? LoadStringW(instance, id, buffer, kMaxCallerText) : 0;
    return length > 0 ? std::u16string(buffer, static_cast<std::size_t>(length)) : std::u16string();
}

// An icon field by name.
std::string IconName(ULONG_PTR iconId, bool isHandle) {
    if (iconId == 0) return std::string();
    if (isHandle) return "caller icon handle";
    for (const auto& entry : kStandardIcons) {
        if (entry.id == iconId) return entry.name;
    }
    if (iconId >= IDI_CPSUI_ICONID_FIRST && iconId <= IDI_CPSUI_ICONID_LAST) return "standard icon " + std::to_string(iconId);
    return "caller icon " + std::to_string(iconId);
}

}  // namespace compstui
