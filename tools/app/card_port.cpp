// card_port.cpp — the host port of a job, on its PAPPL device.
#include "card_port.h"

#include <sys/stat.h>

#include "errors.h"
#include "winbase.h"
#include "printers.h"
#include "wide.h"

namespace {

constexpr int kEnsureTries = 2;

// What the device has written so far, by its own count.
std::size_t DeviceBytesWritten(pappl_device_t* device) {
    pappl_devmetrics_t metrics{};
    papplDeviceGetMetrics(device, &metrics);
    return metrics.write_bytes;
}

}  // namespace

std::u16string PlatformPrinterName(pappl_printer_t* printer) {
    std::u16string name;
    Utf8ToWide(papplPrinterGetName(printer), &name);
    return name;
}

std::u16string HostPortName(const std::u16string& printer) { return u"HOST:" + printer; }

bool EnsurePlatformPrinter(const std::u16string& printer, std::string* error) {
    const std::u16string port = HostPortName(printer);
    // A job and the saving of the defaults may both find the printer missing; the one whose
    // add comes second finds it there on the next look.
    for (int attempt = 0; attempt < kEnsureTries; ++attempt) {
        PrinterDetails details;
        if (std::string readError; ReadPrinter(printer, &details, &readError)) {
            if (details.port == port) return true;
            PrinterChange change;
            change.port = port;
            return ChangePrinter(printer, change, error);
        }
        NewPrinter created;
        created.name = printer;
        created.port = port;
        if (AddPrinter(created, error)) return true;
    }
    return false;
}

CardPort::CardPort(pappl_job_t* job, pappl_device_t* device, const std::u16string& printer, bool countCards)
    : job_(job), device_(device), port_(HostPortName(printer)), countCards_(countCards) {
    if (!LockDevicePath(papplJobGetPrinter(job))) return;
    const HOST_PORT_SINK sink{this, &CardPort::Write, &CardPort::StartPage, &CardPort::EndPage};
    baseline_ = DeviceBytesWritten(device);
    ready_ = SplHostSetPortSink(port_.c_str(), &sink) != FALSE;
    if (!ready_) problem_ = "cannot set up the printer's port: " + ErrorText(GetLastError());
}

CardPort::~CardPort() {
    if (ready_) SplHostSetPortSink(port_.c_str(), nullptr);
    if (lock_ != nullptr) SplHostUnlockPort(lock_);
}

// A file (not a folder, whose jobs each get a file of their own) is locked as quorl print
// locks a printer's port of that path, so that their jobs never mix in it. Other devices
// have no path that a platform printer could name.
bool CardPort::LockDevicePath(pappl_printer_t* printer) {
    const char* uri = papplPrinterGetDeviceURI(printer);
    char scheme[32] = "";
    char user[256] = "";
    char host[256] = "";
    char path[1024] = "";
    int portNumber = 0;
    if (uri == nullptr || httpSeparateURI(HTTP_URI_CODING_ALL, uri, scheme, sizeof scheme, user, sizeof user, host,
                                          sizeof host, &portNumber, path, sizeof path) < HTTP_URI_STATUS_OK)
        return true;
    struct stat st {};
    if (std::string_view(scheme) != "file" || ::stat(path, &st) != 0 || S_ISDIR(st.st_mode)) return true;
    std::u16string wide;
    if (!Utf8ToWide(path, &wide)) return true;
    lock_ = SplHostLockPort(wide.c_str());
    if (lock_ != nullptr) return true;
    problem_ = std::string("cannot lock the device ") + path + ": " + ErrorText(GetLastError());
    return false;
}

BOOL CardPort::Write(void* context, const BYTE* data, DWORD size) {
    auto* self = static_cast<CardPort*>(context);
    if (papplDeviceWrite(self->device_, data, size) != static_cast<ssize_t>(size)) {
        self->pageOk_ = false;
        self->deviceFailed_ = true;
        return FALSE;
    }
    self->pageBytes_ += size;
    self->handed_ += size;
    return TRUE;
}

// A card starts: refused once the job is cancelled, so the cancel falls between cards.
BOOL CardPort::StartPage(void* context) {
    auto* self = static_cast<CardPort*>(context);
    if (papplJobIsCanceled(self->job_)) {
        self->cancelled_ = true;
        self->pageOk_ = false;
        return FALSE;
    }
    self->pageOk_ = !self->deviceFailed_;
    self->pageBytes_ = 0;
    return TRUE;
}

// A card ends: it counts only when the device wrote every one of its bytes.
BOOL CardPort::EndPage(void* context) {
    auto* self = static_cast<CardPort*>(context);
    papplDeviceFlush(self->device_);
    const bool whole = self->pageOk_ && DeviceBytesWritten(self->device_) - self->baseline_ == self->handed_;
    self->pageOk_ = false;
    if (!whole) {
        self->deviceFailed_ = true;
        return FALSE;
    }
    if (self->pageBytes_ > 0) {
        ++self->cardsOut_;
        if (self->countCards_) papplJobSetImpressionsCompleted(self->job_, 1);
    }
    return TRUE;
}
