// The interface driver's dialog templates as compiled into quorlui.so: the standard binary
// template records, read here field by field.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "winbase.h"
#include "winnt/ui/resource.h"
#include "winuser.h"

namespace {

// As the first word of a name field, this value says that a number follows instead of text.
constexpr WORD kAtomMark = 0xFFFF;
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;
constexpr DWORD kDialogStyle = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kItem = WS_CHILD | WS_VISIBLE;

// The expected tables fill this by position, so reordering the fields would silently shift their
// values.
struct Item {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    WORD id;
    std::u16string className;  // the class atom as "#128" when it is one
    std::u16string text;
};

struct Template {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    std::u16string menu, className, caption;
    WORD pointSize;
    std::u16string font;
    std::vector<Item> items;
};

// Reads the little-endian records of a template, never past its end.
class Reader {
public:
    // The bytes are borrowed, not copied, so the module must stay loaded while the reader is in
    // use.
    Reader(const BYTE* data, std::size_t size) : data_(data), size_(size) {}
    template <class T>
    T Next() {
        T value{};
        // A short read records a failure and yields zero instead of stopping the test. Moving to
        // the end makes later reads fail too, and the zero ends any string being read.
        if (at_ + sizeof value > size_) {
            ADD_FAILURE() << "template cut at " << at_;
            at_ = size_;
            return value;
        }
        // Copying avoids dereferencing a BYTE pointer as a wider type, which would need suitable
        // alignment.
        std::memcpy(&value, data_ + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    // A string, or a number after 0xFFFF written as "#n"; 0 alone is empty.
    std::u16string NameOrNumber() {
        const WORD first = Next<WORD>();
        if (first == kAtomMark) return u"#" + Digits(Next<WORD>());
        std::u16string text;
        // The terminating zero is consumed but not stored: the units 'O', 'k', 0 give "Ok" and
        // leave the cursor on the next field.
        for (WORD unit = first; unit != 0 && at_ < size_; unit = Next<WORD>()) text.push_back(static_cast<WCHAR>(unit));
        return text;
    }
    // Rounds the offset from the start of the template, not the address: 66 becomes 68, and 68
    // stays.
    void AlignTo4() { at_ = (at_ + 3) & ~std::size_t{3}; }

private:
    static std::u16string Digits(WORD n) {
        const std::string text = std::to_string(n);
        return std::u16string(text.begin(), text.end());
    }
    const BYTE* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The fields have no stored offsets, so they must be read in exactly this order. A missing
// template records a failure and returns an empty result; the strings returned are copies that
// outlive the module.
Template ReadTemplate(HMODULE module, WORD id) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    EXPECT_NE(found, nullptr) << "template " << id;
    Template t{};
    if (found == nullptr) return t;
    Reader r(static_cast<const BYTE*>(LockResource(LoadResource(module, found))), SizeofResource(module, found));
    t.style = r.Next<DWORD>();
    t.exStyle = r.Next<DWORD>();
    const WORD count = r.Next<WORD>();
    // The comma operator fixes the order of the four reads, which arguments of a single call would
    // not.
    t.x = r.Next<short>(), t.y = r.Next<short>(), t.cx = r.Next<short>(), t.cy = r.Next<short>();
    t.menu = r.NameOrNumber();
    t.className = r.NameOrNumber();
    t.caption = r.NameOrNumber();
    // The size and font are present only with this style bit; reading them without it would
    // consume bytes of the first item.
    if (t.style & DS_SETFONT) {
        t.pointSize = r.Next<WORD>();
        t.font = r.NameOrNumber();
    }
    for (WORD i = 0; i < count; ++i) {
        // Items start on 4-byte boundaries, while the strings before them end on any even offset.
        // In the About box, with empty menu and class fields, the header takes 66 bytes, so the
        // first item starts at 68.
        r.AlignTo4();
        Item item{};
        item.style = r.Next<DWORD>();
        item.exStyle = r.Next<DWORD>();
        item.x = r.Next<short>(), item.y = r.Next<short>(), item.cx = r.Next<short>(), item.cy = r.Next<short>();
        item.id = r.Next<WORD>();
        item.className = r.NameOrNumber();
        item.text = r.NameOrNumber();
        // Creation data is skipped byte by byte through Next, which keeps the bounds check and
        // leaves the cursor at the item's end.
        const WORD extra = r.Next<WORD>();
        for (WORD b = 0; b < extra; ++b) r.Next<BYTE>();
        t.items.push_back(item);
    }
    return t;
}

// Class names compare without regard to case, as the compiler stores some upper case.
std::u16string Upper(std::u16string text) {
    // Only a to z change, so an atom such as "#128" passes through as it is.
    for (WCHAR& c : text) {
        if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
    }
    return text;
}

void ExpectItems(const std::vector<Item>& actual, const std::vector<Item>& expected) {
    // A fatal assertion leaves only this function, not the calling test. It keeps the loop from
    // indexing past a shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Item& a = actual[i];
        const Item& e = expected[i];
        // The signed cast prints the id 0xFFFF as -1 instead of 65535.
        SCOPED_TRACE("item " + std::to_string(i) + ", id " + std::to_string(static_cast<short>(e.id)));
        EXPECT_EQ(a.style, e.style) << std::hex << a.style;
        EXPECT_EQ(a.exStyle, 0u);
        EXPECT_EQ(a.x, e.x);
        EXPECT_EQ(a.y, e.y);
        EXPECT_EQ(a.cx, e.cx);
        EXPECT_EQ(a.cy, e.cy);
        EXPECT_EQ(a.id, e.id);
        EXPECT_EQ(Upper(a.className), Upper(e.className));
        EXPECT_EQ(a.text, e.text);
    }
}

class Templates : public ::testing::Test {
protected:
    // The member initializer has already loaded the library by now; a fatal failure here keeps the
    // test body from running with a null module.
    void SetUp() override { ASSERT_NE(ui_, nullptr); }
    void TearDown() override { FreeLibrary(ui_); }
    HMODULE ui_ = LoadLibraryA(QUORLUI_PATH);
};

// Predefined classes are spelled the way NameOrNumber renders atoms, in decimal: 0x0080 is "#128".
const std::u16string kButton = u"#128";
const std::u16string kStatic = u"#130";
const std::u16string kTrackbar = u"msctls_trackbar32";
constexpr WORD kNoId = static_cast<WORD>(IDC_STATIC);
constexpr DWORD kTrackbarStyle = kItem | WS_TABSTOP | TBS_AUTOTICKS | TBS_NOTICKS | TBS_HORZ;

TEST_F(Templates, ImageAdjustmentsDialog) {
    // Ties the decimal spellings in kButton and kStatic to the hexadecimal atoms.
    static_assert(kButtonAtom == 128 && kStaticAtom == 130);
    const Template t = ReadTemplate(ui_, IDD_IMAGE_ADJUSTMENTS);
    EXPECT_EQ(t.style, kDialogStyle) << std::hex << t.style;
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    EXPECT_EQ(t.cx, 232);
    EXPECT_EQ(t.cy, 186);
    EXPECT_EQ(t.menu, u"");
    EXPECT_EQ(t.className, u"");
    EXPECT_EQ(t.caption, u"Image");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.font, u"MS Sans Serif");
    // Rows are matched by position, so the order of the controls in the template is checked as
    // well as their contents.
    ExpectItems(t.items, {
        {kItem | WS_GROUP | SS_LEFT, 0, 14, 83, 49, 8, kNoId, kStatic, u"Intensity"},
        {kTrackbarStyle, 0, 14, 98, 204, 16, IDC_INTENSITY_SLIDER, kTrackbar, u"Slider1"},
        {kItem | WS_GROUP | SS_RIGHT, 0, 196, 82, 17, 8, IDC_INTENSITY_VALUE, kStatic, u"3"},
        {kItem | WS_GROUP | SS_LEFT, 0, 14, 120, 56, 8, kNoId, kStatic, u"Contrast"},
        {kTrackbarStyle, 0, 14, 134, 204, 16, IDC_CONTRAST_SLIDER, kTrackbar, u"Slider1"},
        {kItem | WS_GROUP | SS_RIGHT, 0, 196, 120, 17, 8, IDC_CONTRAST_VALUE, kStatic, u"5"},
        {kItem | WS_TABSTOP | BS_PUSHBUTTON, 0, 7, 165, 60, 14, IDC_RESTORE_DEFAULTS, kButton, u"Restore defaults"},
        {kItem | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 87, 165, 60, 14, IDC_CLOSE, kButton, u"Close"},
        {kItem | WS_TABSTOP | BS_PUSHBUTTON, 0, 165, 165, 60, 14, IDC_HELP_BUTTON, kButton, u"Help"},
    });
}

TEST_F(Templates, AboutBox) {
    const Template t = ReadTemplate(ui_, IDD_ABOUT);
    EXPECT_EQ(t.style, kDialogStyle) << std::hex << t.style;
    EXPECT_EQ(t.cx, 142);
    EXPECT_EQ(t.cy, 49);
    EXPECT_EQ(t.caption, u"About ");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ(t.font, u"MS Sans Serif");
    ExpectItems(t.items, {
        {kItem | WS_GROUP | SS_LEFT, 0, 7, 7, 128, 21, IDC_ABOUT_TEXT, kStatic, u"QUORL Printer Driver\nVersion 3.0"},
        {kItem | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 91, 28, 44, 14, IDOK, kButton, u"Ok"},
    });
    // ExpectItems returns here even when the counts differ, so an empty list has to be ruled out
    // before the first item is used.
    ASSERT_FALSE(t.items.empty());
    // A static control with SS_NOTIFY takes mouse clicks itself and notifies its parent; without
    // it the clicks pass through to the dialog.
    EXPECT_EQ(t.items[0].style & SS_NOTIFY, 0u) << "double clicks on the text must reach the dialog";
}

}  // namespace
