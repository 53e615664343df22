// critsec.cpp — critical sections: recursive locks owned by the caller's record.
#include <mutex>

#include "winbase.h"

namespace {

std::recursive_mutex* Impl(LPCRITICAL_SECTION section) {
    return section == nullptr ? nullptr : static_cast<std::recursive_mutex*>(section->impl);
}

}  // namespace

PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    if (section != nullptr) section->impl = new std::recursive_mutex;
}

PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION section) {
    if (auto* lock = Impl(section)) lock->lock();
}

PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    if (auto* lock = Impl(section)) lock->unlock();
}

// Frees the lock; the record may be initialised again afterwards.
PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (section == nullptr) return;
    delete Impl(section);
    section->impl = nullptr;
}
