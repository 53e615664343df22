// elfsection.cpp — the resource section of a library file, read with libelf from the file
// itself: nothing of the library is loaded or run.
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "kernel/parts.h"
#include "kernel/resformat.h"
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

struct ElfEnd {
    void operator()(Elf* elf) const { elf_end(elf); }
};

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
    if (elf_version(EV_CURRENT) == EV_NONE) {
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    std::unique_ptr<Elf, ElfEnd> elf(elf_begin(file.fd, ELF_C_READ, nullptr));
    std::size_t namesIndex = 0;
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF || elf_getshdrstrndx(elf.get(), &namesIndex) != 0) {
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    for (Elf_Scn* section = elf_nextscn(elf.get(), nullptr); section != nullptr;
         section = elf_nextscn(elf.get(), section)) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) == nullptr) continue;
        const char* name = elf_strptr(elf.get(), namesIndex, header.sh_name);
        if (name == nullptr || std::strcmp(name, QUORL_RESOURCE_SECTION) != 0 || header.sh_type == SHT_NOBITS) continue;
        for (Elf_Data* data = elf_rawdata(section, nullptr); data != nullptr; data = elf_rawdata(section, data)) {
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
