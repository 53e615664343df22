// print_preview.cpp — the printed card of an uploaded picture.
#include "print_preview.h"

#include <pappl/pappl.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "run_program.h"
#include "ui_driver.h"
#include "wide.h"

namespace fs = std::filesystem;

namespace {

// Prints an uploaded picture with the quorl program into a scratch folder and returns the first
// card as PNG bytes. RenderPrintPreview checks the file's size, runs the program, and reads the
// card back before the folder goes away; a failed run is put into words by Reason. IsUploadedFile
// is a separate test, to be made on a posted path before it is used as a picture.
constexpr char kCardPattern[] = "card-%d.png";
// Must stay what kCardPattern gives for card number 1, or the finished card is not found.
constexpr char kFirstCard[] = "card-1.png";

// A folder of its own for one preview, removed with everything in it when it goes.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::path(papplGetTempDir()) / "quorl-preview-XXXXXX").string();
        // mkdtemp fills in the X's in place. If it fails, path_ stays empty, which callers must
        // test and the destructor skips.
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

constexpr std::string_view kErrorPrefix = "quorl: error: ";

// quorl's reason from the last line of its error output, with the server's file name of the
// picture as "the picture".
std::string Reason(std::string text, const std::string& picture) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (const std::size_t newline = text.rfind('\n'); newline != std::string::npos) text = text.substr(newline + 1);
    // For example "quorl: error: cannot read /tmp/1a2b" becomes "cannot read the picture".
    if (text.starts_with(kErrorPrefix)) text = text.substr(kErrorPrefix.size());
    for (std::size_t at; (at = text.find(picture)) != std::string::npos;) text.replace(at, picture.size(), "the picture");
    return text;
}

}  // namespace

bool IsUploadedFile(const std::string& path) {
    const fs::path file(path);
    const std::string name = file.filename().string();
    std::error_code error;
    // symlink_status does not follow links, so a symbolic link is refused even if it points to a
    // regular file.
    if (name.empty() || !fs::is_regular_file(fs::symlink_status(file, error))) return false;
    for (const char c : name)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    // Compares the folders themselves, not their spelling; if either cannot be examined the answer
    // is false.
    return fs::equivalent(file.parent_path(), fs::path(papplGetTempDir()), error);
}

bool RenderPrintPreview(const std::string& printer, const std::string& picture, int intensity, int contrast,
                        std::vector<std::uint8_t>* png, std::string* error) {
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(picture, sizeError);
    if (sizeError || size == 0) {
        *error = "no picture was sent";
        return false;
    }
    // The message rounds down: 1048575 / 1024 gives 1023 KiB.
    if (size > kMaxPreviewPicture) {
        *error = "the picture is larger than the " + std::to_string(kMaxPreviewPicture / 1024) + " KiB a preview takes";
        return false;
    }
    ScratchFolder scratch;
    if (scratch.path().empty()) {
        *error = "no room for the preview";
        return false;
    }
    const std::string quorl = WideToUtf8(PathBesideProgram(u"quorl"));
    const ProgramRun run = RunProgram(
        quorl, {"quorl", "print", "-P", printer, "-o", (scratch.path() / "job.prn").string(), "--intensity",
                std::to_string(intensity), "--contrast", std::to_string(contrast), "--preview",
                (scratch.path() / kCardPattern).string(), "--", picture});
    if (run.exitCode != 0) {
        *error = run.started ? Reason(run.errors, picture) : "quorl could not be started";
        return false;
    }
    // A card file that is missing reads as empty and is caught below. The bytes are copied out
    // before scratch removes the folder on return.
    std::ifstream card(scratch.path() / kFirstCard, std::ios::binary);
    png->assign(std::istreambuf_iterator<char>(card), std::istreambuf_iterator<char>());
    if (png->empty()) {
        *error = "the virtual printer rendered no card";
        return false;
    }
    return true;
}
