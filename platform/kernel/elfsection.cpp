// elfsection.cpp — the resource section of a library file, read with libelf (loaded the
// first time it is needed) from the file itself: nothing of the library is loaded or run.
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "kernel/parts.h"
#include "kernel/resformat.h"
#include "libhost.h"
#include "qresources.h"
#include "winerror.h"

namespace platform::kernel {

namespace {

// Closes a descriptor when it goes.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// The ELF library, loaded the first time a version record is read from a file.
constexpr char kElfLibrary[] = "libelf.so.1";

// The ELF library's calls that the reading uses.
struct ElfCalls {
    decltype(&elf_version) version = nullptr;
    decltype(&elf_begin) begin = nullptr;
    decltype(&elf_end) end = nullptr;
    decltype(&elf_kind) kind = nullptr;
    decltype(&elf_getshdrstrndx) getshdrstrndx = nullptr;
    decltype(&elf_nextscn) nextscn = nullptr;
    decltype(&gelf_getshdr) getshdr = nullptr;
    decltype(&elf_strptr) strptr = nullptr;
    decltype(&elf_rawdata) rawdata = nullptr;
    bool complete = false;  // every call is there
};

// The calls, looked up once; null when the library or one of them is missing.
const ElfCalls* ElfLibrary() {
    static const ElfCalls calls = [] {
        ElfCalls c;
        c.complete = LibHostCalls(kElfLibrary,
                                  LibHostSlot{&c.version, "elf_version"},
                                  LibHostSlot{&c.begin, "elf_begin"},
                                  LibHostSlot{&c.end, "elf_end"},
                                  LibHostSlot{&c.kind, "elf_kind"},
                                  LibHostSlot{&c.getshdrstrndx, "elf_getshdrstrndx"},
                                  LibHostSlot{&c.nextscn, "elf_nextscn"},
                                  LibHostSlot{&c.getshdr, "gelf_getshdr"},
                                  LibHostSlot{&c.strptr, "elf_strptr"},
                                  LibHostSlot{&c.rawdata, "elf_rawdata"});
        return c;
    }();
    return calls.complete ? &calls : nullptr;
}

}  // namespace

bool ReadResourceSection(const std::string& path, std::vector<BYTE>* bytes, DWORD* error) {
    bytes->clear();
    Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) {
        *error = OpenError(errno, path);
        return false;
    }
    struct stat status;
    if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = ERROR_ACCESS_DENIED;
        return false;
    }
    const ElfCalls* e = ElfLibrary();
    if (e == nullptr) {
        *error = ERROR_MOD_NOT_FOUND;
        return false;
    }
    if (e->version(EV_CURRENT) == EV_NONE) {
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    const auto end = [e](Elf* elf) { e->end(elf); };
    std::unique_ptr<Elf, decltype(end)> elf(e->begin(file.fd, ELF_C_READ, nullptr), end);
    std::size_t namesIndex = 0;
    if (!elf || e->kind(elf.get()) != ELF_K_ELF || e->getshdrstrndx(elf.get(), &namesIndex) != 0) {
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    for (Elf_Scn* section = e->nextscn(elf.get(), nullptr); section != nullptr;
         section = e->nextscn(elf.get(), section)) {
        GElf_Shdr header;
        if (e->getshdr(section, &header) == nullptr) continue;
        const char* name = e->strptr(elf.get(), namesIndex, header.sh_name);
        if (name == nullptr || std::strcmp(name, QUORL_RESOURCE_SECTION) != 0 || header.sh_type == SHT_NOBITS) continue;
        for (Elf_Data* data = e->rawdata(section, nullptr); data != nullptr; data = e->rawdata(section, data)) {
            if (data->d_buf == nullptr) continue;
            const auto* start = static_cast<const BYTE*>(data->d_buf);
            bytes->insert(bytes->end(), start, start + data->d_size);
        }
        if (bytes->empty()) break;
        return true;
    }
    *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return false;
}

}  // namespace platform::kernel
