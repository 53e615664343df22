// preview.cpp — reading a job back and rendering its cards.
#include "preview.h"

#include <cstdint>
#include <filesystem>

#include "errors.h"
#include "printers.h"
#include "vprint.h"
#include "wide.h"
#include "winbase.h"

namespace {

constexpr char16_t kFilePrefix[] = u"FILE:";
constexpr UINT kReadPiece = 1 << 20;
// A card's job is well under a megabyte; this bounds what a preview reads.
constexpr std::size_t kMaxJobBytes = std::size_t{256} << 20;

// The path of a port name: "FILE:path" or a plain path.
std::u16string PortPath(const std::u16string& port) {
    const std::size_t prefix = std::char_traits<char16_t>::length(kFilePrefix);
    if (port.size() < prefix) return port;
    for (std::size_t i = 0; i < prefix; ++i) {
        char16_t c = port[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != kFilePrefix[i]) return port;
    }
    return port.substr(prefix);
}

// Reads the job file with the platform's file functions, which also map drive paths.
bool ReadJob(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* error) {
    OFSTRUCT info{};
    const HFILE file = OpenFile(path.c_str(), &info, OF_READ);
    if (file == HFILE_ERROR) {
        *error = path + ": cannot read the job back: " + ErrorText(GetLastError());
        return false;
    }
    bool ok = true;
    for (;;) {
        const std::size_t have = bytes->size();
        bytes->resize(have + kReadPiece);
        const UINT got = _lread(file, bytes->data() + have, kReadPiece);
        if (got == static_cast<UINT>(HFILE_ERROR)) {
            *error = path + ": cannot read the job back: " + ErrorText(GetLastError());
            ok = false;
            break;
        }
        bytes->resize(have + got);
        if (got < kReadPiece) break;
        if (bytes->size() > kMaxJobBytes) {
            *error = path + ": the job is too large to preview";
            ok = false;
            break;
        }
    }
    _lclose(file);
    return ok;
}

}  // namespace

bool JobFileFor(const std::u16string& printer, const std::u16string& output, std::string* path, std::string* error) {
    std::u16string file = output;
    if (file.empty()) {
        PrinterDetails details;
        if (!ReadPrinter(printer, &details, error)) return false;
        file = PortPath(details.port);
        if (file.empty()) {
            *error = "--preview: " + PrinterLabel(printer) + " has no port file to read the job back from";
            return false;
        }
    }
    *path = WideToUtf8(file);
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(*path, ignored);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        *error = "--preview: " + *path + " is not a file, so the job cannot be read back from it";
        return false;
    }
    return true;
}

bool CheckPreviewPattern(const std::string& pattern, int cards, std::string* error) {
    for (int card = 0; card <= cards; ++card) {
        // Card 0 stands for the first card of a job that ended after it.
        const std::string name = card == 0 ? vprint::CardFileName(pattern, 1, 1)
                                           : vprint::CardFileName(pattern, card, cards);
        if (std::string reason; !vprint::CheckOutputFile(name, &reason)) {
            *error = "--preview: " + name + ": " + reason;
            return false;
        }
    }
    return true;
}

bool WriteJobPreview(const std::string& jobPath, const std::string& pattern, bool landscape, bool checkJob,
                     std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadJob(jobPath, &bytes, error)) return false;
    vprint::ViewOptions options;
    options.page = true;
    options.layout.orientation = landscape ? vprint::Orientation::Landscape : vprint::Orientation::Portrait;
    const vprint::PreviewResult result = vprint::WritePreview(bytes, pattern, options);
    if (!result.problems.empty()) {
        *error = "--preview: cannot write " + result.problems.front();
        return false;
    }
    if (checkJob && result.error) {
        *error = "--preview: " + jobPath + ": " + result.error->message;
        return false;
    }
    return true;
}
