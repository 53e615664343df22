// text.cpp — text in the windows' pictures, set in DejaVu Sans through FreeType.
//
// The font file is $QUORL_UI_FONT when set, else DejaVuSans.ttf where the Debian package
// fonts-dejavu-core puts it, else the first DejaVuSans.ttf found under the system's font
// folders. Without a font the texts are left out (and one debug line says so).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "libhost.h"
#include "user/internal.h"
#include "winbase.h"

namespace platform::user {

namespace {

constexpr const char* kFontCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
};
constexpr const char* kFontFolders[] = {"/usr/share/fonts", "/usr/local/share/fonts"};
constexpr const char* kFontFileName = "DejaVuSans.ttf";

std::string FindFontFile() {
    if (const char* chosen = std::getenv("QUORL_UI_FONT"); chosen != nullptr && *chosen != 0) return chosen;
    std::error_code error;
    for (const char* path : kFontCandidates)
        if (std::filesystem::is_regular_file(path, error)) return path;
    for (const char* folder : kFontFolders) {
        std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().filename() == kFontFileName) return it->path().string();
    }
    return std::string();
}

// The font library, loaded with the font: a program that draws no text never loads it.
constexpr char kFontLibrary[] = "libfreetype.so.6";

// The font library's calls that the texts use.
struct FontCalls {
    decltype(&FT_Init_FreeType) initFreeType = nullptr;
    decltype(&FT_New_Face) newFace = nullptr;
    decltype(&FT_Set_Pixel_Sizes) setPixelSizes = nullptr;
    decltype(&FT_Load_Char) loadChar = nullptr;
};

struct Font {
    std::mutex lock;
    FontCalls ft;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int em = 0;
};

// The font library's calls; false when it or one of them is missing.
bool LoadFontCalls(FontCalls* ft) {
    return LibHostCalls(kFontLibrary, LibHostSlot{&ft->initFreeType, "FT_Init_FreeType"},
                        LibHostSlot{&ft->newFace, "FT_New_Face"}, LibHostSlot{&ft->setPixelSizes, "FT_Set_Pixel_Sizes"},
                        LibHostSlot{&ft->loadChar, "FT_Load_Char"});
}

// Loaded on first use and kept for the life of the process.
Font& TheFont() {
    static Font* font = [] {
        auto* f = new Font;
        if (!LoadFontCalls(&f->ft)) {
            DbgPrint("user interface: %s cannot be loaded; texts are not drawn\n", kFontLibrary);
            return f;
        }
        const std::string path = FindFontFile();
        if (path.empty() || f->ft.initFreeType(&f->library) != 0 ||
            f->ft.newFace(f->library, path.c_str(), 0, &f->face) != 0) {
            f->face = nullptr;
            DbgPrint("user interface: no font file found (set QUORL_UI_FONT); texts are not drawn\n");
        }
        return f;
    }();
    return *font;
}

bool SetSize(Font& f, int em) {
    if (f.face == nullptr) return false;
    if (f.em != em && f.ft.setPixelSizes(f.face, 0, static_cast<FT_UInt>(em)) != 0) return false;
    f.em = em;
    return true;
}

// The code points of UTF-16 text (a lone surrogate becomes U+FFFD).
std::vector<char32_t> CodePoints(std::u16string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            out.push_back(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
        }
    }
    return out;
}

LONG WidthLocked(Font& f, std::u16string_view text) {
    LONG width = 0;
    for (char32_t c : CodePoints(text))
        if (f.ft.loadChar(f.face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<LONG>(f.face->glyph->advance.x >> 6);
    return width;
}

std::uint32_t Blend(std::uint32_t under, std::uint32_t over, unsigned alpha) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF;
        const unsigned b = (over >> shift) & 0xFF;
        out |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
    }
    return out;
}

void DrawLineLocked(Font& f, Surface surface, const RECT& clip, LONG x, LONG baseline, std::u16string_view text,
                    std::uint32_t colour) {
    const RECT area = Intersect(clip, RECT{0, 0, surface.width, surface.height});
    for (char32_t c : CodePoints(text)) {
        if (f.ft.loadChar(f.face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = f.face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const LONG left = x + glyph->bitmap_left;
        const LONG top = baseline - glyph->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const LONG y = top + static_cast<LONG>(row);
            if (y < area.top || y >= area.bottom) continue;
            const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            std::uint32_t* dst = surface.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.width);
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const LONG px = left + static_cast<LONG>(col);
                if (px < area.left || px >= area.right || src[col] == 0) continue;
                dst[px] = Blend(dst[px], colour, src[col]);
            }
        }
        x += static_cast<LONG>(glyph->advance.x >> 6);
    }
}

// The lines of `text` for a box `width` wide: split at line feeds, and between words when
// wrapping (a word longer than the box stays whole).
std::vector<std::u16string> Lines(Font& f, std::u16string_view text, LONG width, bool wrap) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == u'\r') paragraph.remove_suffix(1);
        if (!wrap) {
            lines.emplace_back(paragraph);
        } else {
            std::u16string line;
            std::size_t pos = 0;
            do {
                std::size_t space = paragraph.find(u' ', pos);
                if (space == std::u16string_view::npos) space = paragraph.size();
                const std::u16string_view word = paragraph.substr(pos, space - pos);
                std::u16string candidate = line.empty() ? std::u16string(word) : line + u" " + std::u16string(word);
                if (!line.empty() && WidthLocked(f, candidate) > width) {
                    lines.push_back(line);
                    line = std::u16string(word);
                } else {
                    line = std::move(candidate);
                }
                pos = space + 1;
            } while (pos <= paragraph.size());
            lines.push_back(line);
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace

int TextEm(int points) { return std::max(1, (points * 5 + 2) / 4); }

LONG TextWidth(std::u16string_view text, int em) {
    Font& f = TheFont();
    std::lock_guard guard(f.lock);
    return SetSize(f, em) ? WidthLocked(f, text) : 0;
}

LONG LineHeight(int em) {
    Font& f = TheFont();
    std::lock_guard guard(f.lock);
    return SetSize(f, em) ? static_cast<LONG>(f.face->size->metrics.height >> 6) : em + em / 5;
}

void DrawTextBox(Surface surface, const RECT& clip, const RECT& box, std::u16string_view text, int em,
                 std::uint32_t colour, Align align, bool wrap, bool middle) {
    Font& f = TheFont();
    std::lock_guard guard(f.lock);
    if (!SetSize(f, em)) return;
    const LONG lineHeight = static_cast<LONG>(f.face->size->metrics.height >> 6);
    const LONG ascent = static_cast<LONG>(f.face->size->metrics.ascender >> 6);
    const std::vector<std::u16string> lines = Lines(f, text, box.right - box.left, wrap);
    const RECT area = Intersect(clip, box);
    LONG y = box.top;
    if (middle) y += (box.bottom - box.top - lineHeight * static_cast<LONG>(lines.size())) / 2;
    for (const std::u16string& line : lines) {
        const LONG width = WidthLocked(f, line);
        LONG x = box.left;
        if (align == Align::Centre) x += (box.right - box.left - width) / 2;
        if (align == Align::Right) x = box.right - width;
        DrawLineLocked(f, surface, area, x, y + ascent, line, colour);
        y += lineHeight;
    }
}

}  // namespace platform::user
