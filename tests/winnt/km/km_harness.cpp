// km_harness.cpp — the engine's side of the graphics driver for its tests.
#include "km_harness.h"

#include <algorithm>
#include <cstring>

#include "enghost.h"
#include "winspool.h"

namespace kmtest {

namespace {

// Plays the engine's part against a driver's function table. The EngineSession constructor enables
// the driver, sorts its table by index and obtains the device and printer handle; Open adds the
// PDEV and the surface, and PrintPage runs one document over them. Close gives back the surface
// before the PDEV, and the destructor calls it before the device, the driver and the printer
// handle go. The free functions build input for the driver, draw into surface memory, or condense
// what qtest recorded into values a test can compare.
template <class F>
F Typed(PFN function) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

qtest::PrinterEntry CardPrinter(const std::u16string& name) {
    qtest::PrinterEntry printer;
    printer.name = name;
    return printer;
}

DriverDevmode MakeDevmode(const JobSettings& settings) {
    DriverDevmode record{};
    DEVMODEW& dm = record.dm;
    // The name is copied without its terminator; the zeroed record supplies it.
    std::copy_n(kPrinterName, std::char_traits<char16_t>::length(kPrinterName), dm.dmDeviceName);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = kDriverVersion;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = sizeof(PrivateDevmode);
    // These bits declare which public fields the caller has set: the three filled from the
    // settings just below. The private part has no such bits and is marked by its signature
    // instead.
    dm.dmFields = DM_ORIENTATION | DM_COPIES | DM_DEFAULTSOURCE;
    dm.dmOrientation = settings.orientation;
    dm.dmCopies = settings.copies;
    dm.dmDefaultSource = settings.source;
    PrivateDevmode& priv = record.priv;
    std::memcpy(priv.signature, kPrivateSignature, sizeof priv.signature);
    priv.printheadId = 101;
    priv.colorMode = settings.colorMode;
    priv.halftoneMethod = settings.halftoneMethod;
    priv.flip180 = settings.flip180;
    priv.intensity = settings.intensity;
    priv.contrast = settings.contrast;
    priv.modelClass = 1;
    return record;
}

// Entries may come in any order, since the index picks the member. An index without a case is
// skipped, and a function the driver doesn't list stays null.
DriverTable TableOf(const DRVENABLEDATA& data) {
    DriverTable table;
    for (ULONG i = 0; i < data.c; ++i) {
        const PFN f = data.pdrvfn[i].pfn;
        switch (data.pdrvfn[i].iFunc) {
        case INDEX_DrvEnablePDEV: table.enablePdev = Typed<PFN_DrvEnablePDEV>(f); break;
        case INDEX_DrvCompletePDEV: table.completePdev = Typed<PFN_DrvCompletePDEV>(f); break;
        case INDEX_DrvResetPDEV: table.resetPdev = Typed<PFN_DrvResetPDEV>(f); break;
        case INDEX_DrvDisablePDEV: table.disablePdev = Typed<PFN_DrvDisablePDEV>(f); break;
        case INDEX_DrvEnableSurface: table.enableSurface = Typed<PFN_DrvEnableSurface>(f); break;
        case INDEX_DrvDisableSurface: table.disableSurface = Typed<PFN_DrvDisableSurface>(f); break;
        case INDEX_DrvDitherColor: table.ditherColor = Typed<PFN_DrvDitherColor>(f); break;
        case INDEX_DrvStretchBlt: table.stretchBlt = Typed<PFN_DrvStretchBlt>(f); break;
        case INDEX_DrvEscape: table.escape = Typed<PFN_DrvEscape>(f); break;
        case INDEX_DrvQuerySpoolType: table.querySpoolType = Typed<PFN_DrvQuerySpoolType>(f); break;
        case INDEX_DrvStartDoc: table.startDoc = Typed<PFN_DrvStartDoc>(f); break;
        case INDEX_DrvStartPage: table.startPage = Typed<PFN_DrvStartPage>(f); break;
        case INDEX_DrvSendPage: table.sendPage = Typed<PFN_DrvSendPage>(f); break;
        case INDEX_DrvEndDoc: table.endDoc = Typed<PFN_DrvEndDoc>(f); break;
        default: break;
        }
    }
    return table;
}

EngineSession::EngineSession(PFN_DrvEnableDriver enableDriver, PFN_DrvDisableDriver disableDriver,
                             const std::u16string& printerName)
    : name_(printerName), disableDriver_(disableDriver) {
    DRVENABLEDATA data{};
    enabled_ = enableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data) != FALSE;
    // After a refusal data is not read, and the device and printer stay null, so EnablePdev
    // returns false and the destructor leaves the driver alone.
    if (!enabled_) return;
    driver_ = TableOf(data);
    device_ = EngHostCreateDevice(&data);
    OpenPrinterW(name_.data(), &printer_, nullptr);
}

EngineSession::~EngineSession() {
    // A job the test left open is ended first. The printer handle is closed last because the PDEV
    // was given it and may use it until Close has run.
    if (jobOpen_) EndDocPrinter(printer_);
    Close();
    if (device_ != nullptr) EngHostDeleteDevice(device_);
    if (enabled_ && disableDriver_ != nullptr) disableDriver_();
    if (printer_ != nullptr) ClosePrinter(printer_);
}

// Each member is reset once it is given back, so the destructor can call this again after a test
// has closed the session itself.
void EngineSession::Close() {
    if (surfobj_ != nullptr) EngUnlockSurface(surfobj_);
    surfobj_ = nullptr;
    surface_ = nullptr;
    if (pdev_ != nullptr) {
        // The engine disables the surface also when its association failed: the driver
        // still holds it then.
        if (surfaceAsked_) driver_.disableSurface(pdev_);
        driver_.disablePdev(pdev_);
    }
    pdev_ = nullptr;
    surfaceAsked_ = false;
}

bool EngineSession::EnablePdev(const DEVMODEW* devmode) {
    if (device_ == nullptr || printer_ == nullptr) return false;
    pdev_ = driver_.enablePdev(const_cast<DEVMODEW*>(devmode), name_.data(), 0, nullptr, sizeof gdiInfo_,
                               reinterpret_cast<ULONG*>(&gdiInfo_), sizeof devInfo_, &devInfo_, device_,
                               name_.data(), printer_);
    if (pdev_ == nullptr) return false;
    // The device record must hold the PDEV and its description before DrvCompletePDEV hands the
    // device to the driver.
    EngHostSetDeviceInfo(device_, pdev_, &gdiInfo_, &devInfo_);
    driver_.completePdev(pdev_, device_);
    return true;
}

bool EngineSession::EnableSurface() {
    // Set before the call, so that Close disables the surface even if the driver returns none or
    // the lock fails.
    surfaceAsked_ = true;
    surface_ = driver_.enableSurface(pdev_);
    if (surface_ == nullptr) return false;
    surfobj_ = EngLockSurface(surface_);
    return surfobj_ != nullptr;
}

bool EngineSession::Open(const JobSettings& settings) {
    devmode_ = MakeDevmode(settings);
    return EnablePdev(&devmode_.dm) && EnableSurface();
}

BOOL EngineSession::StartDoc() {
    WCHAR docName[] = u"card";
    DOC_INFO_1W info = {docName, nullptr, nullptr};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    // Noted apart from the driver's answer: when DrvStartDoc refuses, the spooler's job exists all
    // the same and EndDoc must still end it.
    jobOpen_ = job != 0;
    return driver_.startDoc(surfobj_, docName, job);
}

BOOL EngineSession::StartPage() {
    StartPagePrinter(printer_);
    return driver_.startPage(surfobj_);
}

BOOL EngineSession::SendPage() { return driver_.sendPage(surfobj_); }

void EngineSession::EndPage() { EndPagePrinter(printer_); }

BOOL EngineSession::EndDoc(FLONG flags) {
    // The driver goes first, while the spooler's job is still open for anything it writes at the
    // end.
    const BOOL done = driver_.endDoc(surfobj_, flags);
    if (jobOpen_) EndDocPrinter(printer_);
    jobOpen_ = false;
    return done;
}

bool EngineSession::PrintPage(const std::function<void(SURFOBJ&)>& draw) {
    if (!StartDoc()) {
        EndDoc(ED_ABORTDOC);
        return false;
    }
    if (!StartPage()) {
        // The spooler's page was started before the driver refused, so it is ended before the
        // document is aborted.
        EndPage();
        EndDoc(ED_ABORTDOC);
        return false;
    }
    draw(*surfobj_);
    const bool sent = SendPage() != FALSE;
    EndPage();
    EndDoc(sent ? 0 : ED_ABORTDOC);
    return sent;
}

// Counts in bytes from the first scan line; a bottom-up surface has a negative lDelta, and the
// same sum then walks backwards.
BYTE* Row(SURFOBJ& surface, LONG y) { return static_cast<BYTE*>(surface.pvScan0) + y * surface.lDelta; }

// Right and bottom are exclusive, and nothing is clipped, so the rectangle must lie within the
// surface. Pixels are stored blue, green, red: x = 100 starts at byte 300 of its row.
void FillRect24(SURFOBJ& surface, const RECTL& rect, BYTE blue, BYTE green, BYTE red) {
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        BYTE* row = Row(surface, y);
        for (LONG x = rect.left; x < rect.right; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
}

void FillRect1(SURFOBJ& surface, const RECTL& rect) {
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        BYTE* row = Row(surface, y);
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. Dots already set stay
        // set.
        for (LONG x = rect.left; x < rect.right; ++x) row[x / 8] |= BYTE(0x80 >> (x % 8));
    }
}

std::vector<std::string> CardsIn(const std::vector<std::vector<BYTE>>& writes) {
    const std::vector<BYTE> cardTray = {0x1B, 0x63};
    const std::vector<BYTE> otherSource = {0x1B, 0x31};
    std::vector<std::vector<BYTE>> cards;
    for (const std::vector<BYTE>& write : writes) {
        // A card starts where a whole write equals one of the commands; writes before the first
        // one are dropped. The writes 00, 1B 63, 32, 1B 63 give two cards, "1B 63 32" and "1B 63".
        if (write == cardTray || write == otherSource) cards.emplace_back();
        if (!cards.empty()) cards.back().insert(cards.back().end(), write.begin(), write.end());
    }
    std::vector<std::string> texts;
    for (const std::vector<BYTE>& card : cards) texts.push_back(qtest::Hex(card));
    return texts;
}

// Counts over the recorded events, so a test that clears them while a handle is open gets a wrong
// balance.
int OpenPrinterHandles() {
    int open = 0;
    for (const qtest::Event& event : qtest::Events()) {
        if (event.kind == qtest::EventKind::OpenPrinter && event.ok) ++open;
        if (event.kind == qtest::EventKind::ClosePrinter && event.ok) --open;
    }
    return open;
}

int CountDebugLines(const std::string& text) {
    const std::vector<std::string>& lines = qtest::DebugLines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), text));
}

std::vector<std::string> LastDebugLines(size_t count) {
    const std::vector<std::string>& lines = qtest::DebugLines();
    // Compared before subtracting because size_t would wrap: with one line and a count of 2 the
    // range starts at 0.
    const size_t from = lines.size() > count ? lines.size() - count : 0;
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
}

}  // namespace kmtest
