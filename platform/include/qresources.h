// qresources.h — how a library's compiled resources reach the platform (not a platform
// interface; the build writes the only users of it).
//
// The build compiles a library's resource script into the standard .res format and embeds
// the bytes as an array in the section QUORL_RESOURCE_SECTION, with a registration object
// beside it. When the library is loaded the object hands the array to the platform, which
// files it under the loaded module that holds it; FindResourceW and LoadStringW then find
// it from the module's handle, and the array is dropped again when the library is unloaded.
// Version readers find the same section in library files that are not loaded.
#pragma once

#include "windef.h"

#define QUORL_RESOURCE_SECTION "quorl_resources"
#define QUORL_RESOURCE_DATA __attribute__((section(QUORL_RESOURCE_SECTION), used))

// Files a module's .res bytes under the module that holds `data`; FALSE when they are not
// a well-formed .res, do not start on a 4-byte boundary or lie in no loaded module.
PLATFORM_API BOOL QuorlRegisterResources(const BYTE* data, SIZE_T size);
// Forgets the bytes filed by QuorlRegisterResources.
PLATFORM_API void QuorlUnregisterResources(const BYTE* data);

// Registers the array for the lifetime of the module that holds it.
class QuorlResourceRegistration {
public:
    QuorlResourceRegistration(const unsigned char* data, SIZE_T size) : data_(data) {
        QuorlRegisterResources(data, size);
    }
    ~QuorlResourceRegistration() { QuorlUnregisterResources(data_); }
    QuorlResourceRegistration(const QuorlResourceRegistration&) = delete;
    QuorlResourceRegistration& operator=(const QuorlResourceRegistration&) = delete;

private:
    const unsigned char* data_;
};
