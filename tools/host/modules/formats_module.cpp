// formats_module.cpp — the entry of quorlformats.so, the GIF, TIFF and WebP readers.
#include "image_readers.h"
#include "picture_modules.h"

namespace {

constexpr FormatReaders kReaders{{ProbeGif, DecodeGif}, {ProbeTiff, DecodeTiff}, {ProbeWebP, DecodeWebP}};

}  // namespace

// The readers, for the one table version this module knows.
extern "C" __attribute__((visibility("default"))) const void* QuorlPictureReaders(unsigned version,
                                                                                 const PictureHost* host) {
    if (version != kPictureModuleVersion || !SetModuleHost(host)) return nullptr;
    return &kReaders;
}
