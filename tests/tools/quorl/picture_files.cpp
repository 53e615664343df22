// picture_files.cpp — writing the test pictures through giflib, libtiff, libwebp, libjpeg
// and by hand (PDF, eXIf).
#include "picture_files.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace quorltest {
namespace {

// Tag and type of the single entry in ExifOrientationBlock. Type 3 is a 16-bit number, so the
// value is written with Put16 and then padded to the four bytes that an entry keeps for it.
constexpr int kOrientationTag = 0x0112;
constexpr int kShortType = 3;

// Only pure white counts: FF FF FE is already a colour. The alpha variants of TiffOf and WebPOf
// make exactly these pixels fully transparent and all others opaque.
bool IsWhite(const std::uint8_t* rgb) { return rgb[0] == 0xFF && rgb[1] == 0xFF && rgb[2] == 0xFF; }

// giflib's write callback appends to a byte vector.
int WriteGif(GifFileType* gif, const GifByteType* data, int count) {
    // UserData is the vector whose address GifOf hands to EGifOpen.
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    // Returning the full count tells giflib that everything was taken; a smaller number would
    // count as a write error.
    return count;
}

// Rows of an interlaced GIF in the order they are stored.
std::vector<int> GifRowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    // The four passes of GIF interlacing, which together visit each row once. A height of 10 gives
    // 0 8, then 4, then 2 6, then 1 3 5 7 9. In a low picture a pass whose start lies beyond the
    // last row adds nothing.
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step) rows.push_back(y);
    return rows;
}

// The whole of a temporary file.
Bytes ReadAll(std::FILE* file) {
    Bytes out;
    // The TIFF is written through a duplicate descriptor, which shares its file position with this
    // one, so reading has to go back to the start first.
    std::rewind(file);
    std::uint8_t buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) out.insert(out.end(), buffer, buffer + n);
    return out;
}

// Keeps the low 16 bits of the value. 0x0112 becomes 01 12 when big and 12 01 when little.
void Put16(Bytes* out, unsigned value, bool big) {
    if (big) {
        out->push_back(static_cast<std::uint8_t>(value >> 8));
        out->push_back(static_cast<std::uint8_t>(value));
    } else {
        out->push_back(static_cast<std::uint8_t>(value));
        out->push_back(static_cast<std::uint8_t>(value >> 8));
    }
}
// The flag orders the two halves here and the bytes within each half in Put16. 0x12345678 little
// gives 78 56, then 34 12.
void Put32(Bytes* out, std::uint32_t value, bool big) {
    Put16(out, big ? value >> 16 : value & 0xFFFF, big);
    Put16(out, big ? value & 0xFFFF : value >> 16, big);
}
void PutBe32(Bytes* out, std::uint32_t value) { Put32(out, value, true); }

}  // namespace

Bytes GifOf(const TestPicture& picture, bool transparent, bool interlaced) {
    // Maps a colour, packed as 0xRRGGBB, to its place in the colour table, in order of first
    // appearance.
    std::map<std::uint32_t, int> index;
    std::vector<GifColorType> colours;
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
        const std::uint32_t key = picture.rgb[i] << 16 | picture.rgb[i + 1] << 8 | picture.rgb[i + 2];
        // The number offered is the table's size before the push, so it is the new entry's index.
        // A colour seen before leaves both containers alone: white, black, white gives the indices
        // 0 and 1.
        if (index.emplace(key, static_cast<int>(colours.size())).second)
            colours.push_back({picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]});
    }
    // Pixels are stored as one-byte indices, so 256 colours is the most the format can hold.
    EXPECT_LE(colours.size(), 256u);
    // giflib takes only colour tables whose size is a power of two. Five colours give a table of
    // 8, padded with black; a single colour still gives 2.
    int size = 2;
    while (size < static_cast<int>(colours.size())) size *= 2;
    colours.resize(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteGif, &error);
    ColorMapObject* map = GifMakeMapObject(size, colours.data());
    // Graphics control extensions belong to GIF89a. The version goes out with the screen
    // descriptor, so it has to be chosen before that call.
    EGifSetGifVersion(gif, true);
    EXPECT_EQ(EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map), GIF_OK);
    if (transparent) {
        // White is given the transparent index, and the table's white entry turned red, so
        // that only the transparency can make those pixels white.
        const auto white = index.find(0xFFFFFF);
        GraphicsControlBlock control{};
        control.TransparentColor = white == index.end() ? NO_TRANSPARENT_COLOR : white->second;
        if (white != index.end()) map->Colors[white->second] = GifColorType{0xFF, 0, 0};
        GifByteType block[4];
        // A graphics control extension applies to the image that follows it, so it must be written
        // before the image descriptor.
        EGifGCBToExtension(&control, block);
        EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof block, block), GIF_OK);
    }
    // The flag only marks the image as interlaced. giflib stores lines in the order they arrive,
    // so the loop below must supply them in the matching order.
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, interlaced, nullptr), GIF_OK);
    std::vector<GifPixelType> line(static_cast<std::size_t>(picture.width));
    for (const int y : GifRowOrder(picture.height, interlaced)) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(index[p[0] << 16 | p[1] << 8 | p[2]]);
        }
        EXPECT_EQ(EGifPutLine(gif, line.data(), picture.width), GIF_OK);
    }
    // Closing writes the trailer, so the vector is a complete GIF only after this call.
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return out;
}

// Goes through a temporary file because libtiff seeks back to fill in offsets. Samples are 8 or 16
// bits wide.
Bytes TiffOf(const TestPicture& picture, int bitsPerChannel, bool alpha) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    // libtiff closes the descriptor it is given, so it gets a copy.
    TIFF* tiff = TIFFFdOpen(::dup(fileno(file)), "picture.tif", "w");
    const int channels = alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bitsPerChannel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // The samples of a pixel lie side by side, which is how the row buffer below is filled.
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (alpha) {
        // Unassociated alpha means that the colours are not multiplied by it: a transparent white
        // pixel is still stored as FF FF FF with alpha 0.
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    const int bytesPerSample = bitsPerChannel / 8;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width) * channels * bytesPerSample);
    for (int y = 0; y < picture.height; ++y) {
        std::size_t at = 0;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            // The fourth sample is always worked out, but the loop over channels stops before it
            // when there is no alpha.
            std::uint8_t samples[4] = {p[0], p[1], p[2], static_cast<std::uint8_t>(IsWhite(p) ? 0 : 0xFF)};
            for (int c = 0; c < channels; ++c) {
                if (bytesPerSample == 2) {
                    // Multiplying by 257 repeats the byte, so the full range is kept: 0x80 becomes
                    // 0x8080 and 0xFF becomes 0xFFFF.
                    const std::uint16_t wide = static_cast<std::uint16_t>(samples[c] * 257);
                    std::memcpy(&row[at], &wide, 2);  // in the machine's order, as libtiff takes it
                } else {
                    row[at] = samples[c];
                }
                at += static_cast<std::size_t>(bytesPerSample);
            }
        }
        EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0), 1);
    }
    // Closing writes out the remaining data and the directory, so it must come before the file is
    // read back. It closes only the duplicate descriptor; the temporary file stays open for
    // ReadAll.
    TIFFClose(tiff);
    Bytes out = ReadAll(file);
    std::fclose(file);
    return out;
}

// Lossless encoding brings opaque pixels back exactly. With alpha, libwebp may change the colour
// hidden under fully transparent pixels, so only their transparency can be relied on.
Bytes WebPOf(const TestPicture& picture, bool alpha) {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (alpha) {
        std::vector<std::uint8_t> rgba;
        for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
            rgba.insert(rgba.end(), picture.rgb.begin() + static_cast<long>(i), picture.rgb.begin() + static_cast<long>(i) + 3);
            rgba.push_back(IsWhite(&picture.rgb[i]) ? 0 : 0xFF);
        }
        size = WebPEncodeLosslessRGBA(rgba.data(), picture.width, picture.height, picture.width * 4, &data);
    } else {
        size = WebPEncodeLosslessRGB(picture.rgb.data(), picture.width, picture.height, picture.width * 3, &data);
    }
    // The encoder reports failure as a size of zero.
    EXPECT_GT(size, 0u);
    Bytes out(data, data + size);
    // The buffer was allocated by libwebp and has to be released through it.
    WebPFree(data);
    return out;
}

namespace {

// A JPEG compressed in memory: `setup` chooses the rest before compression starts, `app1`
// (when not empty) is written as an APP1 block, `rows` gives each row's samples. Quality 100
// has no chroma subsampling, so that the colours of blocks of whole coding units stay flat.
template <typename Setup, typename Row>
Bytes CompressJpeg(const TestPicture& picture, int components, J_COLOR_SPACE space, Setup setup,
                   const Bytes& app1, Row rows, int quality = 100) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager must be in place before the compressor is created, since creating it can
    // already report errors. The standard one ends the program on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer, libjpeg allocates the buffer and enlarges it as needed. The
    // pointer and size are final only after jpeg_finish_compress, and the buffer is then ours to
    // free.
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = components;
    info.in_color_space = space;
    // The defaults depend on the input colour space, so that has to be set first. They would also
    // overwrite earlier choices, which is why quality and `setup` come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    setup(&info);
    // Runs after `setup`, because jpeg_set_colorspace resets the sampling factors. At any quality
    // but 100 the loop does nothing and the library's own factors stay.
    for (int c = 0; quality == 100 && c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    // libjpeg accepts extra markers only between the start of compression and the first scanline.
    // It adds the marker code and length itself.
    if (!app1.empty()) jpeg_write_marker(&info, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(picture.width) * components);
    // jpeg_write_scanlines advances next_scanline, so each pass asks `rows` for the next row;
    // finishing before all rows are in is an error.
    while (info.next_scanline < info.image_height) {
        rows(static_cast<int>(info.next_scanline), samples.data());
        JSAMPROW row = samples.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(memory, memory + size);
    std::free(memory);
    return out;
}

// The picture's rows as they are.
auto RgbRows(const TestPicture& picture) {
    // The returned function refers to the picture without copying it, so the picture must outlive
    // the compression.
    return [&picture](int y, std::uint8_t* out) {
        std::memcpy(out, picture.At(0, y), static_cast<std::size_t>(picture.width) * 3);
    };
}

}  // namespace

Bytes JpegOf(const TestPicture& picture, int quality) {
    return CompressJpeg(picture, 3, JCS_RGB, [](jpeg_compress_struct*) {}, {}, RgbRows(picture), quality);
}

Bytes InkJpegOf(const TestPicture& picture, JpegInks inks, bool adobe) {
    return CompressJpeg(
        picture, 4, JCS_CMYK,
        [&](jpeg_compress_struct* info) {
            // The rows are handed over as CMYK in both cases; for YCCK libjpeg converts them while
            // compressing.
            jpeg_set_colorspace(info, inks == JpegInks::Ycck ? JCS_YCCK : JCS_CMYK);
            // jpeg_set_colorspace sets this flag too, so the choice must be made after it.
            info->write_Adobe_marker = adobe ? TRUE : FALSE;
        },
        {},
        [&](int y, std::uint8_t* out) {
            for (int x = 0; x < picture.width; ++x, out += 4) {
                // Black ink for what the three colours share, the rest in colour inks.
                const std::uint8_t* p = picture.At(x, y);
                // The lightest channel decides the black ink. For 200, 100, 50 black is 55, and
                // the colour inks are 0, 127 and 191.
                const int k = 255 - std::max({p[0], p[1], p[2]});
                for (int c = 0; c < 3; ++c) {
                    // Each ink is scaled to the range black leaves free. Pure black leaves none,
                    // so it is handled apart to avoid dividing by zero.
                    const int ink = k == 255 ? 0 : (255 - p[c] - k) * 255 / (255 - k);
                    // With the Adobe marker the samples are stored inverted, 0 standing for full
                    // ink: the example above becomes 255, 128, 64 and, for black, 200.
                    out[c] = static_cast<std::uint8_t>(adobe ? 255 - ink : ink);
                }
                out[3] = static_cast<std::uint8_t>(adobe ? 255 - k : k);
            }
        });
}

Bytes ExifOrientationBlock(int orientation, bool bigEndian) {
    // A minimal TIFF structure of 26 bytes: header 8, entry count 2, one entry of 12,
    // next-directory offset 4. The first two letters name the byte order that all later numbers
    // must follow.
    Bytes out = bigEndian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    Put32(&out, 8, bigEndian);  // the first directory follows the header
    Put16(&out, 1, bigEndian);  // one entry
    Put16(&out, kOrientationTag, bigEndian);
    Put16(&out, kShortType, bigEndian);
    Put32(&out, 1, bigEndian);
    // A short value sits at the front of its four-byte field in either byte order, so the padding
    // comes after it: 6 is 00 06 00 00 big and 06 00 00 00 little. The orientation is written as
    // given, without a range check.
    Put16(&out, static_cast<unsigned>(orientation), bigEndian);
    Put16(&out, 0, bigEndian);
    Put32(&out, 0, bigEndian);  // no next directory
    return out;
}

Bytes JpegWithOrientation(const TestPicture& picture, int orientation) {
    // This prefix marks the APP1 block as Exif. Offsets inside the block count from the byte order
    // letters after it. The pixels are not turned; only the tag says how to show them.
    Bytes exif = {'E', 'x', 'i', 'f', 0, 0};
    const Bytes block = ExifOrientationBlock(orientation);
    exif.insert(exif.end(), block.begin(), block.end());
    return CompressJpeg(picture, 3, JCS_RGB, [](jpeg_compress_struct*) {}, exif, RgbRows(picture));
}

Bytes PngWithOrientation(const TestPicture& picture, int orientation) {
    const Bytes png = PngOf(picture);
    // The eXIf chunk goes right after the header chunk (signature 8 bytes, IHDR 25).
    constexpr std::size_t kAfterHeader = 8 + 25;
    const Bytes block = ExifOrientationBlock(orientation, true);
    Bytes chunk;
    // The length counts the data alone, here 26, without the type or checksum.
    PutBe32(&chunk, static_cast<std::uint32_t>(block.size()));
    const Bytes type = {'e', 'X', 'I', 'f'};
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), block.begin(), block.end());
    // The checksum covers type and data but not the length, hence the skipped four bytes. It
    // completes a chunk of 38 bytes.
    PutBe32(&chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
    Bytes out(png.size() + chunk.size());
    std::copy(png.begin(), png.begin() + kAfterHeader, out.begin());
    std::copy(chunk.begin(), chunk.end(), out.begin() + kAfterHeader);
    std::copy(png.begin() + kAfterHeader, png.end(), out.begin() + static_cast<long>(kAfterHeader + chunk.size()));
    return out;
}

Bytes PdfOf(double widthPt, double heightPt, const std::vector<std::vector<PdfBox>>& pages) {
    std::vector<std::string> objects;  // object n is objects[n - 1]
    const int count = static_cast<int>(pages.size());
    std::string kids;
    // Objects 1 and 2 are the catalog and the page tree; page i is object 3 + 2i and its content 4
    // + 2i. Two pages give 3 and 5, with contents 4 and 6. The pushes below must keep this order,
    // since an object's number is its position.
    for (int i = 0; i < count; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    for (int i = 0; i < count; ++i) {
        std::ostringstream content;
        content << "0 g\n";
        // Boxes are measured from the top of the page, PDF coordinates from the bottom. On a page
        // 100 high, a box at top 10 with height 20 starts at y = 70.
        for (const PdfBox& box : pages[static_cast<std::size_t>(i)])
            content << box.left << ' ' << heightPt - box.top - box.height << ' ' << box.width << ' ' << box.height
                    << " re f\n";
        std::ostringstream page;
        page << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << widthPt << ' ' << heightPt << "] /Contents "
             << 4 + 2 * i << " 0 R >>";
        objects.push_back(page.str());
        objects.push_back("<< /Length " + std::to_string(content.str().size()) + " >>\nstream\n" + content.str() +
                          "endstream");
    }
    std::string text = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t n = 0; n < objects.size(); ++n) {
        // Noted before the object is appended, because the cross-reference table needs the byte
        // where the object begins.
        offsets.push_back(text.size());
        text += std::to_string(n + 1) + " 0 obj\n" + objects[n] + "\nendobj\n";
    }
    const std::size_t xref = text.size();
    // Entry 0 is the required head of the free list, so the table has one entry more than there
    // are objects.
    text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[21];
        // Each table entry must be exactly 20 bytes, including the space and newline at its end,
        // as readers find entries by multiplication. The buffer has one more for the terminating
        // zero.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        text += line;
    }
    text += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
    return Bytes(text.begin(), text.end());
}

}  // namespace quorltest
