// pdf_module.cpp — the module library that reads PDF files through poppler's C++ library:
// the number of pages, each page's size, and a page rendered at the resolution asked for (the
// printer's own, so that its pixels are the card's dots), on white paper.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "image_readers.h"
#include "picture_modules.h"

namespace {

constexpr double kPointsPerInch = 72.0;

// poppler's complaints about a damaged file stay off stderr; the reader says what failed.
void DropPopplerMessage(const std::string&, void*) {}

// The document, or none with the reason (not a PDF, damaged beyond repair, locked).
std::unique_ptr<poppler::document> OpenPdf(std::span<const std::uint8_t> bytes, std::string* error) {
    poppler::set_debug_error_function(DropPopplerMessage, nullptr);
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        *error = "the PDF file is too large";
        return nullptr;
    }
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(
        reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
    if (!document) {
        *error = "bad PDF data: the document cannot be read";
        return nullptr;
    }
    if (document->is_locked()) {
        *error = "the PDF document is locked with a password";
        return nullptr;
    }
    if (document->pages() < 1) {
        *error = "the PDF document has no pages";
        return nullptr;
    }
    return document;
}

// The page, or none with the reason.
std::unique_ptr<poppler::page> OpenPage(const poppler::document& document, int index, std::string* error) {
    std::unique_ptr<poppler::page> page(index >= 0 && index < document.pages() ? document.create_page(index) : nullptr);
    if (!page) *error = "the PDF document has no page " + std::to_string(index + 1);
    return page;
}

// The page's size as it is shown, in points: its crop box, the sides exchanged when the
// page is turned a quarter.
void ShownSize(const poppler::page& page, double* width, double* height) {
    const poppler::rectf box = page.page_rect(poppler::crop_box);
    const bool quarter = page.orientation() == poppler::page::landscape || page.orientation() == poppler::page::seascape;
    *width = quarter ? box.height() : box.width();
    *height = quarter ? box.width() : box.height();
}

// The size in points of an open document's page as it is shown; false with the reason.
bool ShownPageSize(const poppler::document& document, int index, double* width, double* height, std::string* error) {
    std::unique_ptr<poppler::page> page = OpenPage(document, index, error);
    if (!page) return false;
    ShownSize(*page, width, height);
    if (!(*width >= 1 && *height >= 1)) {
        *error = "PDF page " + std::to_string(index + 1) + " is empty";
        return false;
    }
    return true;
}

// The format, the first page's size and the number of pages.
bool ProbeDocument(std::span<const std::uint8_t> bytes, ImageInfo* info, std::string* error) {
    std::unique_ptr<poppler::document> document = OpenPdf(bytes, error);
    if (!document) return false;
    double width = 0;
    double height = 0;
    if (!ShownPageSize(*document, 0, &width, &height, error)) return false;
    *info = ImageInfo{ImageFormat::Pdf, std::lround(width), std::lround(height), document->pages()};
    return true;
}

// A page's size in points as it is shown.
bool PageSize(std::span<const std::uint8_t> bytes, int index, double* width, double* height, std::string* error) {
    std::unique_ptr<poppler::document> document = OpenPdf(bytes, error);
    return document && ShownPageSize(*document, index, width, height, error);
}

// A page rendered into the picture.
bool RenderPage(std::span<const std::uint8_t> bytes, int index, double dpiX, double dpiY, Picture* picture,
                   std::string* error) {
    std::unique_ptr<poppler::document> document = OpenPdf(bytes, error);
    if (!document) return false;
    std::unique_ptr<poppler::page> page = OpenPage(*document, index, error);
    if (!page) return false;
    double width = 0;
    double height = 0;
    ShownSize(*page, &width, &height);
    // The size is checked before poppler allocates anything for it.
    if (!CheckImageSize(std::llround(width * dpiX / kPointsPerInch), std::llround(height * dpiY / kPointsPerInch),
                        error))
        return false;
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_bgr24);
    const poppler::image image = renderer.render_page(page.get(), dpiX, dpiY);
    if (!image.is_valid() || image.format() != poppler::image::format_bgr24) {
        *error = "PDF page " + std::to_string(index + 1) + " cannot be rendered";
        return false;
    }
    if (!AllocatePicture(image.width(), image.height(), picture, error)) return false;
    const auto rowBytes = static_cast<std::size_t>(picture->width) * 3;
    for (long y = 0; y < picture->height; ++y)
        std::memcpy(picture->Row(y), image.const_data() + static_cast<std::size_t>(y) * image.bytes_per_row(), rowBytes);
    return true;
}

constexpr PdfReader kReader{ProbeDocument, PageSize, RenderPage};

}  // namespace

// The readers, for the one table version this module knows.
extern "C" __attribute__((visibility("default"))) const void* QuorlPictureReaders(unsigned version,
                                                                                 const PictureHost* host) {
    if (version != kPictureModuleVersion || !SetModuleHost(host)) return nullptr;
    return &kReader;
}
