// uimodule.h — the interface driver's module-wide state: its instance (kept by DllMain in
// the shared module storage) and its two locks, one for capability queries and one for
// the steps of the property sheets.
#pragma once

#include "winbase.h"
#include "windef.h"

LPCRITICAL_SECTION CapabilitiesLock();
LPCRITICAL_SECTION PropertySheetLock();

// Holds a critical section for the life of the object.
class SectionGuard {
public:
    explicit SectionGuard(LPCRITICAL_SECTION section) : section_(section) { EnterCriticalSection(section_); }
    ~SectionGuard() { LeaveCriticalSection(section_); }
    SectionGuard(const SectionGuard&) = delete;
    SectionGuard& operator=(const SectionGuard&) = delete;

private:
    LPCRITICAL_SECTION section_;
};
