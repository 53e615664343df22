// internal.h — services of the kernel component shared with the rest of the platform
// library (spooler, engine). Not exported: nothing here is visible to the drivers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "qtesthooks.h"
#include "windef.h"

namespace platform {

// Every allocation the drivers can see goes through here: it is counted, tracked until
// freed, and fails (nullptr, last error ERROR_NOT_ENOUGH_MEMORY) when the test hook
// qtest::FailAllocationAt or FailHeapAllocationAt picks it. `zero` fills the block with
// zeros; `heap` is the heap the block is counted under.
void* HookedAlloc(std::size_t bytes, bool zero, qtest::Heap heap = qtest::Heap::Engine);
// Frees a block of HookedAlloc; nullptr is ignored. A block it does not know is left
// alone and the last error becomes ERROR_INVALID_HANDLE.
void HookedFree(void* block);
// Whether `block` is a live block of HookedAlloc; its size through `bytes` when it is.
bool HookedBlockSize(const void* block, std::size_t* bytes);
// Makes a live block smaller where it lies (its first `bytes` stay); false for a block it
// does not know or a larger size.
bool HookedShrink(void* block, std::size_t bytes);

// UTF-16 <-> UTF-8; lone surrogates and malformed bytes become U+FFFD, and `replaced`
// (when given) tells whether any did.
std::string Utf16ToUtf8(std::u16string_view text, bool* replaced = nullptr);
std::u16string Utf8ToUtf16(std::string_view text, bool* replaced = nullptr);

// The platform's data folder: $QUORL_HOME, else $XDG_DATA_HOME/quorl, else
// $HOME/.local/share/quorl.
std::string QuorlHome();
// A drive path ("c:\dibs\x.bmp") as a path of this system (<drive c folder>/dibs/x.bmp).
// Drive X's folder is $QUORL_DRIVE_X, else QuorlHome()/drives/x. Backslashes become '/',
// "." and ".." are resolved and never climb above the drive's folder. A path without a
// drive is returned as it is.
std::string MapDrivePath(std::string_view path);
// The path of an existing file or folder with its links, "." and ".." resolved; empty when
// there is none (resolvedpath.cpp).
std::string ResolvedPath(const std::string& path);
// The folder of the platform library itself (its links resolved), where the build puts the
// platform's programs, its own modules (the property sheet library) and the driver's
// files; nothing else is searched for programs and modules named without a folder.
std::string LibraryFolder();

// The loaded image behind a module handle (none: the main program), as an opaque key;
// none for a handle that names no loaded module.
const void* ModuleImage(HMODULE module);
// The loaded image that holds `address`, as the same key; none outside every image.
const void* ImageHolding(const void* address);

// Adds a clean-up that qtest::Reset() runs after clearing the kernel's own state.
// Safe to call from static initialisers.
void RegisterResetHook(void (*hook)());

}  // namespace platform
