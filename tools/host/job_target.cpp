// job_target.cpp — the job's target before the job.
#include "job_target.h"

#include <sys/stat.h>

#include "printers.h"
#include "splhost.h"
#include "wide.h"
#include "winspool.h"

namespace {

// Longest target path asked of the spooler.
constexpr DWORD kMaxTargetPath = 4096;

}  // namespace

bool FindJobTarget(const std::u16string& printer, const std::u16string& output, JobTarget* target,
                   std::string* error) {
    PrinterDetails details;
    if (!ReadPrinter(printer, &details, error)) return false;
    const std::u16string port = output.empty() ? details.port : output;
    *target = JobTarget{};
    target->queued = (details.attributes & PRINTER_ATTRIBUTE_DIRECT) == 0;
    if (port.empty()) return true;
    std::u16string path(kMaxTargetPath, u'\0');
    const DWORD length = SplHostPortPath(port.c_str(), path.data(), kMaxTargetPath);
    if (length == 0) return true;  // the spooler refuses it when the job starts, with its reason
    path.resize(length);
    target->path = WideToUtf8(path);
    // What the spooler writes in place: a device, FIFO or socket, and anything under /dev.
    struct stat st {};
    const bool exists = ::stat(target->path.c_str(), &st) == 0;
    const bool device = exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    target->file = !device && target->path.rfind("/dev/", 0) != 0;
    target->existed = exists;
    return true;
}

std::string PictureThatIsTarget(const std::vector<std::string>& images, const JobTarget& target) {
    struct stat out {};
    if (target.path.empty() || ::stat(target.path.c_str(), &out) != 0) return {};
    for (const std::string& image : images) {
        struct stat in {};
        if (::stat(image.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) return image;
    }
    return {};
}
