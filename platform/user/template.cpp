// template.cpp — reading the platform's binary dialog templates, both the plain and the
// extended form, every field checked against the template's size.
#include "user/template.h"

#include <cstring>

#include "user/internal.h"

namespace platform::user {

namespace {

constexpr WORD kOrdinalMark = 0xFFFF;
constexpr WORD kExtendedSignature = 0xFFFF;

// The classes that templates give by number.
const char16_t* NumberedClass(WORD number) {
    switch (number) {
        case 0x0080: return u"button";
        case 0x0081: return u"edit";
        case 0x0082: return u"static";
        case 0x0083: return u"listbox";
        case 0x0084: return u"scrollbar";
        case 0x0085: return u"combobox";
        default: return u"";
    }
}

class Reader {
public:
    Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }

    template <typename T>
    T Read() {
        T value{};
        if (!ok_ || size_ - pos_ < sizeof(T)) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return value;
    }
    std::u16string Text() {
        std::u16string text;
        for (WORD c = Read<WORD>(); ok_ && c != 0; c = Read<WORD>()) text += static_cast<char16_t>(c);
        return text;
    }
    // A text, or 0xFFFF and a number (given through `number`, the text then empty).
    std::u16string TextOrNumber(WORD* number) {
        *number = 0;
        std::size_t mark = pos_;
        const WORD first = Read<WORD>();
        if (first == kOrdinalMark) {
            *number = Read<WORD>();
            return std::u16string();
        }
        pos_ = mark;
        return Text();
    }
    void Skip(std::size_t bytes) {
        if (size_ - pos_ < bytes) ok_ = false;
        else pos_ += bytes;
    }
    // Items start at 4-byte boundaries, counted from the start of the template.
    void Align() { Skip((4 - pos_ % 4) % 4); }

private:
    const BYTE* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

bool ReadItem(Reader& r, bool extended, ItemPlan* item) {
    r.Align();
    if (extended) {
        const DLGITEMTEMPLATEEX head = r.Read<DLGITEMTEMPLATEEX>();
        item->style = head.style;
        item->exStyle = head.exStyle;
        item->x = head.x, item->y = head.y, item->cx = head.cx, item->cy = head.cy;
        item->id = static_cast<int>(head.id);
    } else {
        const DLGITEMTEMPLATE head = r.Read<DLGITEMTEMPLATE>();
        item->style = head.style;
        item->exStyle = head.dwExtendedStyle;
        item->x = head.x, item->y = head.y, item->cx = head.cx, item->cy = head.cy;
        item->id = static_cast<SHORT>(head.id);  // −1 and the like are stored in 16 bits
    }
    WORD number = 0;
    std::u16string className = r.TextOrNumber(&number);
    item->className = number != 0 ? std::u16string(NumberedClass(number)) : ToLower(className);
    item->text = r.TextOrNumber(&number);
    const WORD extra = r.Read<WORD>();
    // The plain form counts its size word in; the extended one counts the bytes after it.
    r.Skip(extended ? extra : (extra >= 2 ? extra - 2u : 0u));
    return r.ok();
}

}  // namespace

bool ReadTemplate(const BYTE* data, std::size_t size, DialogPlan* plan) {
    if (data == nullptr) return false;
    Reader r(data, size);
    WORD count = 0;
    WORD version[2] = {};
    std::memcpy(version, data, size >= 4 ? 4 : 0);
    plan->extended = size >= 4 && version[0] == 1 && version[1] == kExtendedSignature;
    if (plan->extended) {
        const DLGTEMPLATEEX head = r.Read<DLGTEMPLATEEX>();
        plan->style = head.style;
        plan->exStyle = head.exStyle;
        count = head.cDlgItems;
        plan->x = head.x, plan->y = head.y, plan->cx = head.cx, plan->cy = head.cy;
    } else {
        const DLGTEMPLATE head = r.Read<DLGTEMPLATE>();
        plan->style = head.style;
        plan->exStyle = head.dwExtendedStyle;
        count = head.cdit;
        plan->x = head.x, plan->y = head.y, plan->cx = head.cx, plan->cy = head.cy;
    }
    WORD number = 0;
    r.TextOrNumber(&number);  // menu: dialogs here have none
    r.TextOrNumber(&number);  // class: always the dialog class here
    plan->caption = r.Text();
    if (plan->style & DS_SETFONT) {
        plan->pointSize = r.Read<WORD>();
        if (plan->extended) {
            r.Read<WORD>();  // weight
            r.Read<BYTE>();  // italic
            r.Read<BYTE>();  // character set
        }
        plan->face = r.Text();
    }
    if (!r.ok()) return false;
    plan->items.resize(count);
    for (ItemPlan& item : plan->items)
        if (!ReadItem(r, plan->extended, &item)) return false;
    return true;
}

}  // namespace platform::user
