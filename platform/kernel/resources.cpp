// resources.cpp — the resources of loaded modules: each library's embedded .res image,
// filed under the loaded image that holds it when the library registers it at load time,
// and looked up from a module handle.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/internal.h"
#include "kernel/resformat.h"
#include "qresources.h"
#include "winbase.h"

namespace {

using platform::kernel::ResourceEntry;

struct ResourceBlock {
    const void* image;  // the loaded image holding the bytes
    const BYTE* data;
    std::vector<ResourceEntry> entries;
};

struct Registry {
    std::mutex lock;
    std::vector<std::unique_ptr<ResourceBlock>> blocks;
};

Registry& Blocks() {
    static Registry* registry = new Registry;  // never destroyed: libraries unregister during exit
    return *registry;
}

// The resources of the module's image (a module may hold several blocks), or false with
// the last error set when the handle names no loaded module.
bool EntriesOf(HMODULE module, std::vector<const ResourceEntry*>* entries) {
    const void* image = platform::ModuleImage(module);
    if (image == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    Registry& r = Blocks();
    std::lock_guard guard(r.lock);
    for (const auto& block : r.blocks) {
        if (block->image != image) continue;
        for (const ResourceEntry& entry : block->entries) entries->push_back(&entry);
    }
    return true;
}

HRSRC Find(HMODULE module, LPCWSTR type, LPCWSTR name, const WORD* language) {
    std::vector<const ResourceEntry*> entries;
    if (!EntriesOf(module, &entries)) return nullptr;
    if (entries.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    const ResourceEntry* entry = platform::kernel::ChooseResource(entries, type, name, language, &error);
    if (entry == nullptr) {
        SetLastError(error);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(entry));
}

// The entry behind a resource handle when it is one of the module's, else none.
const ResourceEntry* EntryOf(HMODULE module, HRSRC resource) {
    std::vector<const ResourceEntry*> entries;
    if (resource == nullptr || !EntriesOf(module, &entries)) return nullptr;
    const auto* wanted = reinterpret_cast<const ResourceEntry*>(resource);
    return std::find(entries.begin(), entries.end(), wanted) != entries.end() ? wanted : nullptr;
}

}  // namespace

PLATFORM_API BOOL QuorlRegisterResources(const BYTE* data, SIZE_T size) {
    const void* image = platform::ImageHolding(data);
    // The entries' records are read in place, so the image starts on a 4-byte boundary.
    if (data == nullptr || image == nullptr || reinterpret_cast<ULONG_PTR>(data) % 4 != 0) return FALSE;
    auto block = std::make_unique<ResourceBlock>(ResourceBlock{image, data, {}});
    if (!platform::kernel::ParseResources(data, size, &block->entries)) return FALSE;
    Registry& r = Blocks();
    std::lock_guard guard(r.lock);
    r.blocks.push_back(std::move(block));
    return TRUE;
}

PLATFORM_API void QuorlUnregisterResources(const BYTE* data) {
    Registry& r = Blocks();
    std::lock_guard guard(r.lock);
    std::erase_if(r.blocks, [data](const auto& block) { return block->data == data; });
}

PLATFORM_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (name == nullptr || type == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Find(module, type, name, nullptr);
}

PLATFORM_API HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
    if (name == nullptr || type == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Find(module, type, name, &language);
}

PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const ResourceEntry* entry = EntryOf(module, resource);
    if (entry == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<BYTE*>(entry->data);
}

// The handle LoadResource gives is the data's address.
PLATFORM_API LPVOID LockResource(HGLOBAL loaded) { return loaded; }

PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const ResourceEntry* entry = EntryOf(module, resource);
    if (entry == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return entry->size;
}
