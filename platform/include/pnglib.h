// pnglib.h — the calls of libpng's simplified interface that the platform and the programs
// make, looked up in the library loaded by name (libhost.h) the first time a PNG is read or
// written, so that a run without PNG pictures never loads libpng or zlib.
#pragma once

#include <png.h>

#include <string>

#include "libhost.h"

struct PngLibrary {
    decltype(&png_image_begin_read_from_memory) beginReadFromMemory = nullptr;
    decltype(&png_image_finish_read) finishRead = nullptr;
    decltype(&png_image_write_to_memory) writeToMemory = nullptr;
    decltype(&png_image_free) free = nullptr;

    // Whether every call is there.
    bool Complete() const { return beginReadFromMemory && finishRead && writeToMemory && free; }
};

// libpng's file name, from the version its header declares (libpng16.so.16).
inline std::string PngLibraryFile() {
    return "libpng" + std::to_string(PNG_LIBPNG_VER_DLLNUM) + ".so." + std::to_string(PNG_LIBPNG_VER_SONUM);
}

// The calls, looked up once; none when the library cannot be loaded.
inline const PngLibrary* Png() {
    static const PngLibrary calls = [] {
        const std::string file = PngLibraryFile();
        const char* library = file.c_str();
        PngLibrary c;
        c.beginReadFromMemory =
            LibHostCall<decltype(c.beginReadFromMemory)>(library, "png_image_begin_read_from_memory");
        c.finishRead = LibHostCall<decltype(c.finishRead)>(library, "png_image_finish_read");
        c.writeToMemory = LibHostCall<decltype(c.writeToMemory)>(library, "png_image_write_to_memory");
        c.free = LibHostCall<decltype(c.free)>(library, "png_image_free");
        return c;
    }();
    return calls.Complete() ? &calls : nullptr;
}
