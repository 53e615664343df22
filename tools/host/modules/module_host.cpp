// module_host.cpp — in a picture module, the program's size check and picture memory
// behind the names the readers use.
#include "image_readers.h"
#include "picture_modules.h"

namespace {

// The program's host, set by the module's entry.
const PictureHost* gHost = nullptr;

}  // namespace

bool SetModuleHost(const PictureHost* host) {
    if (host == nullptr || host->checkSize == nullptr || host->allocate == nullptr) return false;
    gHost = host;
    return true;
}

bool CheckImageSize(long long width, long long height, std::string* error) {
    return gHost->checkSize(width, height, error);
}

bool AllocatePicture(long long width, long long height, Picture* picture, std::string* error) {
    return gHost->allocate(width, height, picture, error);
}
