// version.cpp — version records: the version resource of a library file, read from the
// file's resource section, and the walk through its tree of named values.
//
// A node is: length (2 bytes, the whole node), value length (2; in characters for a text,
// in bytes otherwise), type (2; 1 text, 0 binary), the key (UTF-16, terminated), padding to
// 4 bytes, the value, padding to 4 bytes, and the child nodes up to the length.
#include <cstring>
#include <string>
#include <vector>

#include "kernel/internal.h"
#include "kernel/resformat.h"
#include "winbase.h"
#include "winuser.h"
#include "winver.h"

namespace {

using platform::kernel::ResourceEntry;

constexpr WORD kTextValue = 1;
constexpr std::size_t kNodeHeader = 6;

struct Node {
    std::size_t start;     // offset of the node in the record
    std::size_t length;    // the node's bytes
    std::u16string key;
    std::size_t value;     // offset of the value
    WORD valueLength;      // as stored
    std::size_t children;  // offset of the first child
};

std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

WORD ReadWord(const BYTE* record, std::size_t at) {
    WORD value;
    std::memcpy(&value, record + at, sizeof value);
    return value;
}

// The node at `start`, which must end within `end`.
bool ReadNode(const BYTE* record, std::size_t start, std::size_t end, Node* node) {
    if (start + kNodeHeader > end) return false;
    node->start = start;
    node->length = ReadWord(record, start);
    if (node->length < kNodeHeader || node->length > end - start) return false;
    const std::size_t nodeEnd = start + node->length;
    node->valueLength = ReadWord(record, start + 2);
    const WORD type = ReadWord(record, start + 4);
    node->key.clear();
    std::size_t at = start + kNodeHeader;
    for (;;) {
        if (at + 2 > nodeEnd) return false;
        const WORD unit = ReadWord(record, at);
        at += 2;
        if (unit == 0) break;
        node->key.push_back(static_cast<WCHAR>(unit));
    }
    node->value = Align4(at);
    const std::size_t valueBytes = type == kTextValue ? std::size_t{node->valueLength} * 2 : node->valueLength;
    if (node->value > nodeEnd || valueBytes > nodeEnd - node->value) {
        if (node->valueLength != 0) return false;
        node->value = nodeEnd;
    }
    node->children = std::min(Align4(node->value + valueBytes), nodeEnd);
    return true;
}

bool SameKey(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (platform::kernel::UpperAscii(a[i]) != platform::kernel::UpperAscii(b[i])) return false;
    }
    return true;
}

// The version resource of the file at `path`, copied out, or false with the last error set.
bool ReadVersionResource(LPCWSTR path, std::vector<BYTE>* record) {
    if (path == nullptr || path[0] == u'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::string file = platform::MapDrivePath(platform::Utf16ToUtf8(path));
    std::vector<BYTE> section;
    std::vector<ResourceEntry> entries;
    DWORD error = ERROR_SUCCESS;
    if (!platform::kernel::ReadResourceSection(file, &section, &error)) {
        SetLastError(error);
        return false;
    }
    if (!platform::kernel::ParseResources(section.data(), section.size(), &entries)) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    std::vector<const ResourceEntry*> candidates;
    for (const ResourceEntry& entry : entries) candidates.push_back(&entry);
    const ResourceEntry* version = platform::kernel::ChooseResource(
        candidates, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), nullptr, &error);
    Node root;
    if (version == nullptr) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return false;
    }
    // The root must describe exactly what the walk may read.
    if (!ReadNode(version->data, 0, version->size, &root)) {
        SetLastError(ERROR_BAD_FORMAT);
        return false;
    }
    record->assign(version->data, version->data + root.length);
    return true;
}

}  // namespace

PLATFORM_API DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle) {
    if (handle != nullptr) *handle = 0;
    std::vector<BYTE> record;
    if (!ReadVersionResource(path, &record)) return 0;
    return static_cast<DWORD>(record.size());
}

PLATFORM_API BOOL GetFileVersionInfoW(LPCWSTR path, DWORD /*handle*/, DWORD size, LPVOID data) {
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> record;
    if (!ReadVersionResource(path, &record)) return FALSE;
    if (record.size() > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, record.data(), record.size());
    return TRUE;
}

// Walks from the root through one child per key of `subBlock`.
PLATFORM_API BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, UINT* length) {
    if (block == nullptr || subBlock == nullptr || value == nullptr || length == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* record = static_cast<const BYTE*>(block);
    Node node;
    if (!ReadNode(record, 0, ReadWord(record, 0), &node)) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    std::u16string_view rest = subBlock;
    for (;;) {
        while (!rest.empty() && rest.front() == u'\\') rest.remove_prefix(1);
        if (rest.empty()) break;
        const std::size_t cut = rest.find(u'\\');
        const std::u16string_view key = rest.substr(0, cut);
        rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut);
        const std::size_t end = node.start + node.length;
        Node child;
        bool found = false;
        for (std::size_t at = node.children; at < end && ReadNode(record, at, end, &child);
             at = Align4(at + child.length)) {
            if (SameKey(child.key, key)) {
                found = true;
                break;
            }
        }
        if (!found) {
            SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
            return FALSE;
        }
        node = child;
    }
    if (node.valueLength == 0 && node.start == 0) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    *value = const_cast<BYTE*>(record + node.value);
    *length = node.valueLength;
    return TRUE;
}
