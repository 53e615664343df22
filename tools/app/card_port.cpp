// card_port.cpp — the host port of a job, on its PAPPL device.
#include "card_port.h"

#include "printers.h"
#include "wide.h"

namespace {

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
    PrinterDetails details;
    const std::u16string port = HostPortName(printer);
    std::string readError;
    if (ReadPrinter(printer, &details, &readError)) {
        if (details.port == port) return true;
        PrinterChange change;
        change.port = port;
        return ChangePrinter(printer, change, error);
    }
    NewPrinter created;
    created.name = printer;
    created.port = port;
    return AddPrinter(created, error);
}

CardPort::CardPort(pappl_job_t* job, pappl_device_t* device, const std::u16string& printer, bool countCards)
    : job_(job), device_(device), port_(HostPortName(printer)), countCards_(countCards) {
    const HOST_PORT_SINK sink{this, &CardPort::Write, &CardPort::StartPage, &CardPort::EndPage};
    baseline_ = DeviceBytesWritten(device);
    ready_ = SplHostSetPortSink(port_.c_str(), &sink) != FALSE;
}

CardPort::~CardPort() {
    if (ready_) SplHostSetPortSink(port_.c_str(), nullptr);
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
