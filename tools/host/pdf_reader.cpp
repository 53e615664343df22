// pdf_reader.cpp — PDF files: recognised here, read by the module library beside the
// program (pdf_module.h), which is loaded the first time a PDF is met and stays loaded.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "image_readers.h"
#include "pdf_module.h"

namespace {

constexpr std::uint8_t kSignature[] = {'%', 'P', 'D', 'F', '-'};

// What the module uses of the program.
constexpr PdfHost kHost{CheckImageSize, AllocatePicture};

// The module's readers, or why it could not be loaded.
struct LoadedReader {
    const PdfReader* reader = nullptr;
    std::string error;
};

// Loads the module by its full path in the program's own folder (never by a search).
LoadedReader LoadReader() {
    LoadedReader loaded;
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed || !program.has_parent_path()) {
        loaded.error = "the PDF reader cannot be loaded: the program's folder is unknown";
        return loaded;
    }
    const std::string file = (program.parent_path() / kPdfModuleFile).string();
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        loaded.error = "the PDF reader cannot be loaded: " + std::string(reason != nullptr ? reason : file);
        return loaded;
    }
    const auto entry = reinterpret_cast<PdfReaderEntry>(dlsym(module, kPdfModuleEntry));
    loaded.reader = entry != nullptr ? entry(kPdfModuleVersion, &kHost) : nullptr;
    if (loaded.reader == nullptr) {
        loaded.error = "the PDF reader cannot be loaded: " + file + " is not this program's PDF reader";
        dlclose(module);
    }
    return loaded;
}

// The readers, loaded once for the whole process (from any thread); none with the reason.
const PdfReader* Reader(std::string* error) {
    static const LoadedReader loaded = LoadReader();
    if (loaded.reader == nullptr) *error = loaded.error;
    return loaded.reader;
}

}  // namespace

bool IsPdf(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

bool ProbePdf(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    const PdfReader* reader = Reader(error);
    return reader != nullptr && reader->probe(bytes, info, error);
}

bool PdfPageSize(std::span<const std::uint8_t> bytes, int page, double* width, double* height, std::string* error) {
    const PdfReader* reader = Reader(error);
    return reader != nullptr && reader->pageSize(bytes, page, width, height, error);
}

bool RenderPdfPage(std::span<const std::uint8_t> bytes, int page, double dpiX, double dpiY, Picture* picture,
                   std::string* error) {
    const PdfReader* reader = Reader(error);
    return reader != nullptr && reader->render(bytes, page, dpiX, dpiY, picture, error);
}
