// sheet_calls.cpp — the property sheet library loaded by its platform name on first use.
#include "sheet_calls.h"

#include <mutex>

#include "winbase.h"

namespace {

constexpr char16_t kSheetLibrary[] = u"compstui.dll";

}  // namespace

const SheetHostCalls* SheetCalls() {
    // Once found, the library stays loaded to the end of the process, as the sheets it runs
    // may; a library that could not be loaded is looked for again the next time.
    static std::mutex lock;
    static const SheetHostCalls* calls = nullptr;
    std::lock_guard guard(lock);
    if (calls != nullptr) return calls;
    const HMODULE library = LoadLibraryW(kSheetLibrary);
    if (library == nullptr) return nullptr;
    const auto table = reinterpret_cast<PFN_SheetHostGetCalls>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, SHEETHOST_CALLS_NAME)));
    calls = table != nullptr ? table() : nullptr;
    if (calls == nullptr) FreeLibrary(library);
    return calls;
}
