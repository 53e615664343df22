// elfsection.cpp — the resource section of a library file, read from the file itself through
// its ELF headers (the file header, the section table and the section names): nothing of the
// library is loaded or run, and no other library is needed to read it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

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

// The 64-bit ELF file header as it lies at the start of the file, little-endian.
struct ElfFileHeader {
    BYTE ident[16];      // magic, class, byte order, version
    BYTE type[2];
    BYTE machine[2];
    BYTE version[4];
    BYTE entry[8];
    BYTE programTable[8];
    BYTE sectionTable[8];  // file offset of the section table
    BYTE flags[4];
    BYTE headerSize[2];
    BYTE programEntrySize[2];
    BYTE programCount[2];
    BYTE sectionEntrySize[2];
    BYTE sectionCount[2];  // 0: the count is the first section's size
    BYTE namesSection[2];  // kExtendedIndex: the index is the first section's link
};
static_assert(sizeof(ElfFileHeader) == 64);
static_assert(offsetof(ElfFileHeader, sectionTable) == 40);
static_assert(offsetof(ElfFileHeader, sectionEntrySize) == 58);
static_assert(offsetof(ElfFileHeader, sectionCount) == 60);
static_assert(offsetof(ElfFileHeader, namesSection) == 62);

// One entry of the 64-bit section table, little-endian.
struct ElfSectionHeader {
    BYTE name[4];  // offset of the name in the section names
    BYTE type[4];
    BYTE flags[8];
    BYTE address[8];
    BYTE offset[8];  // where the section's bytes lie in the file
    BYTE size[8];
    BYTE link[4];
    BYTE info[4];
    BYTE alignment[8];
    BYTE entrySize[8];
};
static_assert(sizeof(ElfSectionHeader) == 64);
static_assert(offsetof(ElfSectionHeader, type) == 4);
static_assert(offsetof(ElfSectionHeader, offset) == 24);
static_assert(offsetof(ElfSectionHeader, size) == 32);
static_assert(offsetof(ElfSectionHeader, link) == 40);

constexpr BYTE kMagic[] = {0x7F, 'E', 'L', 'F'};
constexpr std::size_t kClassAt = 4;
constexpr std::size_t kByteOrderAt = 5;
constexpr std::size_t kIdentVersionAt = 6;
constexpr BYTE kClass64 = 2;
constexpr BYTE kLittleEndian = 1;
constexpr BYTE kCurrentVersion = 1;
constexpr std::uint32_t kNoBits = 8;  // a section that takes no room in the file (.bss)
constexpr std::uint16_t kExtendedIndex = 0xFFFF;

// An unsigned little-endian number of sizeof bytes.
template <std::size_t N>
std::uint64_t Le(const BYTE (&bytes)[N]) {
    std::uint64_t value = 0;
    for (std::size_t i = N; i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

// Whether `size` bytes at `offset` lie within a file of `fileSize` bytes.
bool WithinFile(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

// Reads `count` bytes at `offset`; false on a read error or a file that ends before them.
bool ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t count, DWORD* error) {
    auto* to = static_cast<BYTE*>(buffer);
    while (count > 0) {
        const ssize_t got = pread(fd, to, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            *error = got < 0 ? DWORD{ERROR_READ_FAULT} : DWORD{ERROR_BAD_FORMAT};
            return false;
        }
        to += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// The section table of the file. False with ERROR_BAD_FORMAT when the header is not that
// of a 64-bit little-endian ELF file or its table does not lie within the file.
bool ReadSectionTable(int fd, std::uint64_t fileSize, std::vector<ElfSectionHeader>* sections,
                      std::uint64_t* namesIndex, DWORD* error) {
    ElfFileHeader header;
    if (fileSize < sizeof header || !ReadAt(fd, 0, &header, sizeof header, error)) {
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    if (std::memcmp(header.ident, kMagic, sizeof kMagic) != 0 || header.ident[kClassAt] != kClass64 ||
        header.ident[kByteOrderAt] != kLittleEndian || header.ident[kIdentVersionAt] != kCurrentVersion) {
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    const std::uint64_t tableAt = Le(header.sectionTable);
    std::uint64_t count = Le(header.sectionCount);
    *namesIndex = Le(header.namesSection);
    sections->clear();
    if (tableAt == 0) return true;  // no sections at all
    if (Le(header.sectionEntrySize) != sizeof(ElfSectionHeader) ||
        !WithinFile(tableAt, sizeof(ElfSectionHeader), fileSize)) {
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    // Files of very many sections keep the count and the names' index in the first entry.
    if (count == 0 || *namesIndex == kExtendedIndex) {
        ElfSectionHeader first;
        if (!ReadAt(fd, tableAt, &first, sizeof first, error)) return false;
        if (count == 0) count = Le(first.size);
        if (*namesIndex == kExtendedIndex) *namesIndex = Le(first.link);
    }
    // The whole table lies within the file, which also bounds the count.
    if (count > (fileSize - tableAt) / sizeof(ElfSectionHeader)) {
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    sections->resize(static_cast<std::size_t>(count));
    return ReadAt(fd, tableAt, sections->data(), sections->size() * sizeof(ElfSectionHeader), error);
}

// The bytes of a section that lies within the file (none for one that takes no room).
bool ReadSection(int fd, std::uint64_t fileSize, const ElfSectionHeader& section, std::vector<BYTE>* bytes,
                 DWORD* error) {
    bytes->clear();
    if (Le(section.type) == kNoBits) return true;
    const std::uint64_t offset = Le(section.offset);
    const std::uint64_t size = Le(section.size);
    if (!WithinFile(offset, size, fileSize)) {
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    bytes->resize(static_cast<std::size_t>(size));
    return ReadAt(fd, offset, bytes->data(), bytes->size(), error);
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
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    std::vector<ElfSectionHeader> sections;
    std::uint64_t namesIndex = 0;
    if (!ReadSectionTable(file.fd, fileSize, &sections, &namesIndex, error)) return false;
    if (sections.empty()) {
        *error = ERROR_RESOURCE_DATA_NOT_FOUND;
        return false;
    }
    std::vector<BYTE> names;
    if (namesIndex >= sections.size()) {
        *error = ERROR_BAD_FORMAT;
        return false;
    }
    if (!ReadSection(file.fd, fileSize, sections[static_cast<std::size_t>(namesIndex)], &names, error)) return false;
    const std::string_view wanted(QUORL_RESOURCE_SECTION);
    for (const ElfSectionHeader& section : sections) {
        const std::uint64_t nameAt = Le(section.name);
        // The name and its terminator lie within the names.
        if (nameAt >= names.size() || names.size() - nameAt <= wanted.size()) continue;
        const auto* name = reinterpret_cast<const char*>(names.data() + nameAt);
        if (std::string_view(name, wanted.size()) != wanted || name[wanted.size()] != '\0') continue;
        if (!ReadSection(file.fd, fileSize, section, bytes, error)) return false;
        if (bytes->empty()) break;
        return true;
    }
    *error = ERROR_RESOURCE_DATA_NOT_FOUND;
    return false;
}

}  // namespace platform::kernel
