// onepass — the least a program can do to turn a binary PPM card into dots: the file
// mapped and read in, its rows copied into the padded page the kernels work on (memory
// that comes populated, so that no page is first touched on the way), one halftoning
// pass, one write of the dots. bench/compare times it as the lower bound of a card.
//
// Usage: bench_onepass threshold|ordered|diffusion|grey PICTURE.ppm OUTPUT
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <span>

#include "common/dib/dib.h"

namespace {

// The header fields of a "P6 W H 255" file without comments; false for anything else.
bool ParseHeader(std::span<const unsigned char> file, long* width, long* height, std::size_t* at) {
    unsigned long values[3];
    std::size_t i = 2;
    if (file.size() < 2 || file[0] != 'P' || file[1] != '6') return false;
    for (unsigned long& value : values) {
        while (i < file.size() && (file[i] == ' ' || file[i] == '\n' || file[i] == '\t' || file[i] == '\r')) ++i;
        if (i >= file.size() || file[i] < '0' || file[i] > '9') return false;
        value = 0;
        while (i < file.size() && file[i] >= '0' && file[i] <= '9') value = value * 10 + (file[i++] - '0');
    }
    *width = static_cast<long>(values[0]);
    *height = static_cast<long>(values[1]);
    *at = i + 1;
    return values[2] == 255 && *width > 0 && *height > 0 &&
           file.size() >= *at + static_cast<std::size_t>(*width * *height * 3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: bench_onepass threshold|ordered|diffusion|grey PICTURE.ppm OUTPUT\n", stderr);
        return 2;
    }
    const std::string_view mode = argv[1];
    const int in = open(argv[2], O_RDONLY);
    if (in < 0) return 1;
    struct stat status{};
    if (fstat(in, &status) != 0) return 1;
    const auto size = static_cast<std::size_t>(status.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
    close(in);
    if (mapped == MAP_FAILED) return 1;
    const std::span<const unsigned char> file(static_cast<const unsigned char*>(mapped), size);
    long width = 0, height = 0;
    std::size_t at = 0;
    if (!ParseHeader(file, &width, &height, &at)) return 1;

    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    const std::size_t stride = (24 * static_cast<std::size_t>(width) + 31) / 32 * 4;
    void* memory = mmap(nullptr, stride * height, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) return 1;
    const std::span<BYTE> page(static_cast<BYTE*>(memory), stride * height);
    for (long y = 0; y < height; ++y) std::memcpy(&page[y * stride], &file[at + y * width * 3], width * 3);

    std::size_t outBytes = (static_cast<std::size_t>(width) + 31) / 32 * 4 * height;
    if (mode == "threshold") {
        ConvertByThreshold(&header, page.data(), &header, page.data(), 0);
    } else if (mode == "ordered") {
        ConvertByOrderedDither(&header, page.data(), &header, page.data(), 0);
    } else if (mode == "diffusion") {
        ConvertByFloydSteinberg(&header, page.data(), &header, page.data(), 0);
    } else if (mode == "grey") {
        ReduceToFourLevels(&header, page.data(), 0);
        outBytes = static_cast<std::size_t>(width) * height;
    } else {
        return 2;
    }
    const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) return 1;
    const bool written = write(out, page.data(), outBytes) == static_cast<ssize_t>(outBytes);
    close(out);
    return written ? 0 : 1;
}
