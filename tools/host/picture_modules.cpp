// picture_modules.cpp — the formats read by the module libraries beside the program
// (picture_modules.h): recognised here by their first bytes, read by the module, which is
// loaded the first time one of its pictures is met.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "image_readers.h"
#include "picture_modules.h"

namespace {

constexpr std::uint8_t kPdfSignature[] = {'%', 'P', 'D', 'F', '-'};
constexpr std::uint8_t kGif87[] = {'G', 'I', 'F', '8', '7', 'a'};
constexpr std::uint8_t kGif89[] = {'G', 'I', 'F', '8', '9', 'a'};
constexpr std::uint8_t kTiffLittleEndian[] = {'I', 'I', 42, 0};
constexpr std::uint8_t kTiffBigEndian[] = {'M', 'M', 0, 42};
// BigTIFF files (version 43) are read too.
constexpr std::uint8_t kBigTiffLittle[] = {'I', 'I', 43, 0};
constexpr std::uint8_t kBigTiffBig[] = {'M', 'M', 0, 43};

// What the modules use of the program.
constexpr PictureHost kHost{CheckImageSize, AllocatePicture};

// A module's table, or why it could not be loaded.
struct LoadedModule {
    const void* table = nullptr;
    std::string error;
};

// Loads the module `file` by its full path in the program's own folder (never by a search)
// and asks it for its table; `reader` names it in the reason when that fails.
LoadedModule LoadModule(const char* file, const char* reader) {
    LoadedModule loaded;
    const std::string failure = std::string("the ") + reader + " cannot be loaded: ";
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed || !program.has_parent_path()) {
        loaded.error = failure + "the program's folder is unknown";
        return loaded;
    }
    const std::string path = (program.parent_path() / file).string();
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        loaded.error = failure + (reason != nullptr ? reason : path);
        return loaded;
    }
    const auto entry = reinterpret_cast<PictureModuleEntry>(dlsym(module, kPictureModuleEntry));
    loaded.table = entry != nullptr ? entry(kPictureModuleVersion, &kHost) : nullptr;
    if (loaded.table == nullptr) {
        loaded.error = failure + path + " is not this program's module";
        dlclose(module);
    }
    return loaded;
}

// The module's table, loaded once for the whole process (from any thread); none with the reason.
const PdfReader* Pdf(std::string* error) {
    static const LoadedModule loaded = LoadModule(kPdfModuleFile, "PDF reader");
    if (loaded.table == nullptr) *error = loaded.error;
    return static_cast<const PdfReader*>(loaded.table);
}
const FormatReaders* Formats(std::string* error) {
    static const LoadedModule loaded = LoadModule(kFormatsModuleFile, "GIF, TIFF and WebP reader");
    if (loaded.table == nullptr) *error = loaded.error;
    return static_cast<const FormatReaders*>(loaded.table);
}

// Whether the bytes begin with the signature.
template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> bytes, const std::uint8_t (&signature)[N]) {
    return bytes.size() >= N && std::memcmp(bytes.data(), signature, N) == 0;
}

}  // namespace

bool IsPdf(std::span<const std::uint8_t> bytes) { return StartsWith(bytes, kPdfSignature); }

bool IsGif(std::span<const std::uint8_t> bytes) { return StartsWith(bytes, kGif87) || StartsWith(bytes, kGif89); }

bool IsTiff(std::span<const std::uint8_t> bytes) {
    return StartsWith(bytes, kTiffLittleEndian) || StartsWith(bytes, kTiffBigEndian) ||
           StartsWith(bytes, kBigTiffLittle) || StartsWith(bytes, kBigTiffBig);
}

bool IsWebP(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

bool ProbePdf(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    const PdfReader* reader = Pdf(error);
    return reader != nullptr && reader->probe(bytes, info, error);
}

bool PdfPageSize(std::span<const std::uint8_t> bytes, int page, double* width, double* height, std::string* error) {
    const PdfReader* reader = Pdf(error);
    return reader != nullptr && reader->pageSize(bytes, page, width, height, error);
}

bool RenderPdfPage(std::span<const std::uint8_t> bytes, int page, double dpiX, double dpiY, Picture* picture,
                   std::string* error) {
    const PdfReader* reader = Pdf(error);
    return reader != nullptr && reader->render(bytes, page, dpiX, dpiY, picture, error);
}

bool ProbeGif(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    const FormatReaders* readers = Formats(error);
    return readers != nullptr && readers->gif.probe(bytes, info, error);
}

bool DecodeGif(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    const FormatReaders* readers = Formats(error);
    return readers != nullptr && readers->gif.decode(bytes, picture, error);
}

bool ProbeTiff(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    const FormatReaders* readers = Formats(error);
    return readers != nullptr && readers->tiff.probe(bytes, info, error);
}

bool DecodeTiff(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    const FormatReaders* readers = Formats(error);
    return readers != nullptr && readers->tiff.decode(bytes, picture, error);
}

bool ProbeWebP(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    const FormatReaders* readers = Formats(error);
    return readers != nullptr && readers->webp.probe(bytes, info, error);
}

bool DecodeWebP(std::span<const std::uint8_t> bytes, Picture* picture, std::string* error) {
    const FormatReaders* readers = Formats(error);
    return readers != nullptr && readers->webp.decode(bytes, picture, error);
}
