// main.cpp — mksample FOLDER: writes the sample pictures card.png and photo.png into FOLDER.
#include <cstdio>
#include <string>

#include "canvas.h"
#include "designs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksample FOLDER\n");
        // Status 2 means wrong usage, while 1 means a picture could not be written.
        return 2;
    }
    std::string folder = argv[1];
    // An empty folder stays empty, so the files go to the current directory, not the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    struct Output {
        const char* name;
        mksample::Canvas (*draw)();
    };
    const Output outputs[] = {{"card.png", mksample::DrawCard}, {"photo.png", mksample::DrawPhoto}};
    for (const Output& output : outputs) {
        const std::string path = folder + output.name;
        std::string error;
        // Each picture is drawn just before writing; a failure ends the run and leaves earlier
        // files.
        if (!mksample::WritePng(output.draw(), path, &error)) {
            std::fprintf(stderr, "mksample: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
