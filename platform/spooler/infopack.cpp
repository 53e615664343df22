// infopack.cpp — laying printer and driver records out in a caller's buffer.
#include "spooler/infopack.h"

#include <cstring>
#include <limits>

#include "winerror.h"
#include "winspool.h"

namespace platform::spooler {
namespace {

// Device modes sit at this alignment, enough for every field and for what follows them.
constexpr std::size_t kDevmodeAlign = 8;
// What a level-5 record tells about timeouts: the platform's usual values, in milliseconds.
constexpr DWORD kDeviceNotSelectedTimeout = 15000;
constexpr DWORD kTransmissionRetryTimeout = 45000;
// Printers here have one priority.
constexpr DWORD kPrinterPriority = 1;
constexpr std::u16string_view kRawDatatype = u"RAW";

// The offset rounded up to the alignment.
constexpr std::size_t AlignUp(std::size_t offset, std::size_t alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}

// Places the variable parts behind the fixed records. Without a buffer it only measures,
// and the pointers it gives are none.
class Packer {
public:
    Packer(BYTE* buffer, std::size_t fixedSize) : buffer_(buffer), offset_(fixedSize) {}

    LPWSTR String(std::u16string_view text) {
        offset_ = AlignUp(offset_, alignof(WCHAR));
        BYTE* at = Place(text.size() * sizeof(WCHAR) + sizeof(WCHAR));
        if (at == nullptr) return nullptr;
        std::memcpy(at, text.data(), text.size() * sizeof(WCHAR));
        std::memset(at + text.size() * sizeof(WCHAR), 0, sizeof(WCHAR));
        return reinterpret_cast<LPWSTR>(at);
    }

    // The stored device mode, or none when the printer has none.
    DEVMODEW* Devmode(const std::vector<BYTE>& bytes) {
        if (bytes.empty()) return nullptr;
        offset_ = AlignUp(offset_, kDevmodeAlign);
        BYTE* at = Place(bytes.size());
        if (at == nullptr) return nullptr;
        std::memcpy(at, bytes.data(), bytes.size());
        return reinterpret_cast<DEVMODEW*>(at);
    }

    // Copies a fixed record into its slot (by bytes: the buffer's own alignment is the caller's).
    template <typename Record>
    void Put(std::size_t index, const Record& record) {
        if (buffer_ != nullptr) std::memcpy(buffer_ + index * sizeof(Record), &record, sizeof record);
    }

    std::size_t Size() const { return offset_; }

private:
    BYTE* Place(std::size_t bytes) {
        BYTE* at = buffer_ != nullptr ? buffer_ + offset_ : nullptr;
        offset_ += bytes;
        return at;
    }

    BYTE* buffer_;
    std::size_t offset_;
};

PRINTER_INFO_1W Info1(const PrinterRecord& p, Packer& packer) {
    PRINTER_INFO_1W info{};
    info.pDescription = packer.String(p.name + u"," + p.driverName + u",");
    info.pName = packer.String(p.name);
    info.pComment = packer.String(u"");
    return info;
}

PRINTER_INFO_2W Info2(const PrinterRecord& p, Packer& packer) {
    PRINTER_INFO_2W info{};
    info.pDevMode = packer.Devmode(p.devmode);
    info.pServerName = nullptr;  // a local printer
    info.pPrinterName = packer.String(p.name);
    info.pShareName = packer.String(u"");
    info.pPortName = packer.String(p.port);
    info.pDriverName = packer.String(p.driverName);
    info.pComment = packer.String(u"");
    info.pLocation = packer.String(u"");
    info.pSepFile = packer.String(u"");
    info.pPrintProcessor = packer.String(u"");
    info.pDatatype = packer.String(kRawDatatype);
    info.pParameters = packer.String(u"");
    info.pSecurityDescriptor = nullptr;
    info.Attributes = p.attributes;
    info.Priority = kPrinterPriority;
    info.DefaultPriority = kPrinterPriority;
    return info;
}

PRINTER_INFO_5W Info5(const PrinterRecord& p, Packer& packer) {
    PRINTER_INFO_5W info{};
    info.pPrinterName = packer.String(p.name);
    info.pPortName = packer.String(p.port);
    info.Attributes = p.attributes;
    info.DeviceNotSelectedTimeout = kDeviceNotSelectedTimeout;
    info.TransmissionRetryTimeout = kTransmissionRetryTimeout;
    return info;
}

// The size protocol shared by every query: measure, report, then fill only a buffer that fits.
template <typename Record, typename Item, typename Fill>
DWORD Pack(const std::vector<Item>& items, Fill fill, BYTE* buffer, DWORD size, DWORD* needed) {
    auto layout = [&](BYTE* into) {
        Packer packer(into, items.size() * sizeof(Record));
        for (std::size_t i = 0; i < items.size(); ++i) packer.Put(i, fill(items[i], packer));
        return packer.Size();
    };
    const std::size_t total = layout(nullptr);
    if (total > std::numeric_limits<DWORD>::max()) return ERROR_NOT_ENOUGH_MEMORY;
    if (needed != nullptr) *needed = static_cast<DWORD>(total);
    if (total > 0 && (buffer == nullptr || size < total)) return ERROR_INSUFFICIENT_BUFFER;
    if (total > 0) layout(buffer);
    return ERROR_SUCCESS;
}

}  // namespace

// Levels 1, 2 and 5.
bool IsPrinterInfoLevel(DWORD level) { return level == 1 || level == 2 || level == 5; }

// Packs the records of the level behind one another.
DWORD PackPrinterInfo(DWORD level, const std::vector<PrinterRecord>& printers, BYTE* buffer, DWORD size,
                      DWORD* needed) {
    switch (level) {
        case 1:
            return Pack<PRINTER_INFO_1W>(printers, Info1, buffer, size, needed);
        case 2:
            return Pack<PRINTER_INFO_2W>(printers, Info2, buffer, size, needed);
        case 5:
            return Pack<PRINTER_INFO_5W>(printers, Info5, buffer, size, needed);
        default:
            return ERROR_INVALID_LEVEL;
    }
}

DWORD PackDriverInfo1(const PrinterRecord& printer, BYTE* buffer, DWORD size, DWORD* needed) {
    auto fill = [](const PrinterRecord& p, Packer& packer) {
        DRIVER_INFO_1W info{};
        info.pName = packer.String(p.driverName);
        return info;
    };
    return Pack<DRIVER_INFO_1W>(std::vector<PrinterRecord>{printer}, fill, buffer, size, needed);
}

}  // namespace platform::spooler
