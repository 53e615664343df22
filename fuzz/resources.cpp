// Fuzz target: a library's compiled resources (.res) of any content, filed as the main
// program's own the way a library files its resources when it is loaded, then read through
// the resource functions as the drivers read them: every string of the first string blocks
// in both forms and into buffers small and large, the dialog templates, and the version
// record's values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "qresources.h"
#include "winbase.h"
#include "winuser.h"
#include "winver.h"

namespace {

constexpr std::size_t kMaxImage = std::size_t{1} << 16;
constexpr UINT kStringIds = 16 * 8;  // the first eight string blocks
constexpr int kSmallBuffer = 4;
constexpr int kLargeBuffer = 512;
constexpr WORD kDialogIds[] = {109, 114, 1};
constexpr WORD kVersionNodeHeader = 6;  // a version node's length, value length and type

// Registration takes only bytes that lie in a loaded image, so the input is copied into
// the program's own data: to the end of this buffer, so that a read past the input's end
// leaves the buffer. Inputs are padded to whole 4-byte units, as an embedded image is.
alignas(4) unsigned char g_image[kMaxImage];

// Whether `at`, `bytes` long, lies inside the registered image.
bool Inside(const void* at, std::size_t bytes, const unsigned char* image, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(at);
    return p >= image && p <= image + size && bytes <= static_cast<std::size_t>(image + size - p);
}

// Every string in both forms: the result fits the buffer and the text is terminated there.
void ReadStrings() {
    for (UINT id = 0; id < kStringIds; ++id) {
        for (const int room : {kSmallBuffer, kLargeBuffer}) {
            std::vector<WCHAR> wide(static_cast<std::size_t>(room), u'\xBEEF');
            const int units = LoadStringW(nullptr, id, wide.data(), room);
            fuzz::Require(units >= 0 && units < room, "LoadStringW fits the buffer");
            fuzz::Require(wide[static_cast<std::size_t>(units)] == u'\0', "LoadStringW terminates");
            std::vector<char> narrow(static_cast<std::size_t>(room), '\x5A');
            const int bytes = LoadStringA(nullptr, id, narrow.data(), room);
            fuzz::Require(bytes >= 0 && bytes < room, "LoadStringA fits the buffer");
            fuzz::Require(narrow[static_cast<std::size_t>(bytes)] == '\0', "LoadStringA terminates");
        }
        const WCHAR* direct = nullptr;
        const int length = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&direct), 0);
        fuzz::Require(length == 0 || direct != nullptr, "a zero-sized buffer receives the string's address");
    }
}

// The resource's bytes lie inside the image.
void CheckFound(HRSRC resource, const unsigned char* image, std::size_t size) {
    if (resource == nullptr) return;
    const void* data = LockResource(LoadResource(nullptr, resource));
    fuzz::Require(data != nullptr, "a found resource loads");
    fuzz::Require(Inside(data, SizeofResource(nullptr, resource), image, size), "a resource lies inside the image");
}

// A value of the version record lies inside the record.
void QueryVersion(const std::vector<std::uint8_t>& record, const WCHAR* key, std::size_t unitBytes) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(record.data(), key, &value, &length)) return;
    fuzz::Require(Inside(value, std::size_t{length} * unitBytes, record.data(), record.size()),
                  "a version value lies inside the record");
}

// The version record as GetFileVersionInfoW hands it out (its root's length, which must
// hold a node's header and fit the resource), walked for its fixed block, its translations and a string of the first.
void ReadVersion(const unsigned char* image, std::size_t size) {
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    CheckFound(resource, image, size);
    if (resource == nullptr) return;
    const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, resource)));
    const DWORD available = SizeofResource(nullptr, resource);
    WORD rootLength = 0;
    if (available < sizeof rootLength) return;
    std::memcpy(&rootLength, data, sizeof rootLength);
    if (rootLength < kVersionNodeHeader || rootLength > available) return;
    const std::vector<std::uint8_t> record = fuzz::ExactCopy({data, rootLength});
    QueryVersion(record, u"\\", 1);
    QueryVersion(record, u"\\VarFileInfo\\Translation", 1);
    LPVOID translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(record.data(), u"\\VarFileInfo\\Translation", &translation, &length) || length < 4) return;
    WORD pair[2];
    std::memcpy(pair, translation, sizeof pair);
    char key[64];
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\FileVersion", pair[0], pair[1]);
    WCHAR wideKey[64] = {};
    for (std::size_t i = 0; key[i] != '\0'; ++i) wideKey[i] = static_cast<WCHAR>(key[i]);
    QueryVersion(record, wideKey, sizeof(WCHAR));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t padded = (size + 3) & ~std::size_t{3};
    if (padded > kMaxImage) return 0;
    unsigned char* image = g_image + (kMaxImage - padded);
    std::memset(image, 0, padded);
    if (size > 0) std::memcpy(image, data, size);
    if (!QuorlRegisterResources(image, padded)) return 0;

    ReadStrings();
    for (const WORD id : kDialogIds) CheckFound(FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG), image, padded);
    CheckFound(FindResourceW(nullptr, u"#109", RT_DIALOG), image, padded);
    CheckFound(FindResourceExW(nullptr, RT_DIALOG, MAKEINTRESOURCEW(109), 1033), image, padded);
    ReadVersion(image, padded);

    QuorlUnregisterResources(image);
    return 0;
}
