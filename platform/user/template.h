// template.h — dialog templates read into plain records.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "winuser.h"

namespace platform::user {

struct ItemPlan {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::u16string className;  // lower case; the numbered classes by their names
    std::u16string text;       // empty when the template gives a number
};

struct DialogPlan {
    bool extended = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string caption;
    int pointSize = 0;  // 0 without DS_SETFONT
    std::u16string face;
    std::vector<ItemPlan> items;
};

// Reads a template of at most `size` bytes (a template in memory has no known size: pass
// the largest value). False when it is cut short or malformed.
bool ReadTemplate(const BYTE* data, std::size_t size, DialogPlan* plan);

}  // namespace platform::user
