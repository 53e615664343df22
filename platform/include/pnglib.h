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
    bool complete = false;  // every call is there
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
        c.complete = LibHostCalls(library,
                                  LibHostSlot{&c.beginReadFromMemory, "png_image_begin_read_from_memory"},
                                  LibHostSlot{&c.finishRead, "png_image_finish_read"},
                                  LibHostSlot{&c.writeToMemory, "png_image_write_to_memory"},
                                  LibHostSlot{&c.free, "png_image_free"});
        return c;
    }();
    return calls.complete ? &calls : nullptr;
}
