// print_preview.h — what the card printer will really print from a picture: the picture
// printed by `quorl print` on the printer's defaults with an intensity and contrast on top,
// into a file instead of the printer, and its card rendered by the virtual printer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Largest picture taken for a preview: PAPPL cuts an uploaded file at 1 MiB, so one of
// that size may have been cut.
inline constexpr std::uintmax_t kMaxPreviewPicture = (1u << 20) - 1;

// The first card of the job as PNG bytes; false with the reason (quorl print's own words for
// a picture it does not take).
bool RenderPrintPreview(const std::string& printer, const std::string& picture, int intensity, int contrast,
                        std::vector<std::uint8_t>* png, std::string* error);

// Whether `path` is a file that PAPPL made for an uploaded form file (in its folder for
// temporary files, under a name of its own making); a posted text naming some other file
// is not one.
bool IsUploadedFile(const std::string& path);
