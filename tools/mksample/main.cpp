// main.cpp — mksample FOLDER: writes the sample pictures card.png and photo.png into FOLDER.
// mksample --preview WIDTH HEIGHT FILE: writes the dialog's 8-bit grey preview picture.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "canvas.h"
#include "designs.h"

namespace {

// Largest side of the preview picture, in pixels.
constexpr long kMaxPreviewSide = 4096;

// Returns the process's exit status: 2 for a bad size, 1 when the picture cannot be written, 0 on
// success.
int WritePreview(const char* widthText, const char* heightText, const std::string& path) {
    char* end = nullptr;
    const long width = std::strtol(widthText, &end, 10);
    // Kept now because the second strtol call overwrites `end`.
    const bool widthOk = *end == '\0';
    const long height = std::strtol(heightText, &end, 10);
    // "12x" fails as `end` stops at the x; an empty text passes that test but parses as 0, below
    // the minimum. Overflow yields LONG_MAX or LONG_MIN, so the range check catches it before the
    // casts to int.
    if (!widthOk || *end != '\0' || width < 1 || height < 1 || width > kMaxPreviewSide || height > kMaxPreviewSide) {
        std::fprintf(stderr, "mksample: preview size %s x %s: expected 1 .. %ld\n", widthText, heightText,
                     kMaxPreviewSide);
        return 2;
    }
    std::string error;
    if (!mksample::WriteGreyBmp(mksample::DrawPreview(static_cast<int>(width), static_cast<int>(height)), path,
                                &error)) {
        std::fprintf(stderr, "mksample: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--preview") return WritePreview(argv[2], argv[3], argv[4]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksample FOLDER\n       mksample --preview WIDTH HEIGHT FILE\n");
        return 2;
    }
    std::string folder = argv[1];
    // An empty folder stays empty, giving the relative path "card.png"; a slash would turn it into
    // "/card.png" in the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    struct Output {
        const char* name;
        mksample::Canvas (*draw)();
    };
    // Function pointers delay the drawing, so each canvas exists only while its own file is
    // written.
    const Output outputs[] = {{"card.png", mksample::DrawCard}, {"photo.png", mksample::DrawPhoto}};
    for (const Output& output : outputs) {
        const std::string path = folder + output.name;
        std::string error;
        // The first failure ends the run, leaving earlier pictures in place.
        if (!mksample::WritePng(output.draw(), path, &error)) {
            std::fprintf(stderr, "mksample: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
