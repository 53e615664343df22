// storefile.cpp — printer file names and the JSON text of printer files.
#include "spooler/storefile.h"

#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "kernel/internal.h"
#include "winspool.h"

namespace platform::spooler {
namespace {

using nlohmann::json;

constexpr char kHexDigitsUpper[] = "0123456789ABCDEF";
constexpr char kHexDigitsLower[] = "0123456789abcdef";

// Bytes that stand for themselves in a file name.
bool IsPlainFileByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
           c == '_' || c == '-';
}

// The value of a hex digit, or -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The printer name from UTF-8, only when the bytes are well-formed UTF-8 of a valid name.
bool NameFromUtf8(const std::string& utf8, std::u16string* name) {
    std::u16string text = Utf8ToUtf16(utf8);
    if (Utf16ToUtf8(text) != utf8 || !IsValidPrinterName(text)) return false;
    *name = std::move(text);
    return true;
}

// A JSON string member as UTF-16; false when it is missing or not a string.
bool ReadText(const json& object, const char* key, std::u16string* out) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return false;
    *out = Utf8ToUtf16(it->get_ref<const std::string&>());
    return true;
}

// A JSON integer that fits 32 bits, unsigned or (for values written by hand) negative.
bool ReadDword(const json& value, DWORD* out) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::numeric_limits<DWORD>::max()) return false;
        *out = static_cast<DWORD>(number);
        return true;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<DWORD>::max())
            return false;
        *out = static_cast<DWORD>(number);
        return true;
    }
    return false;
}

// A 32-bit value as 4 little-endian bytes.
std::vector<BYTE> DwordBytes(DWORD value) {
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

// The text of a REG_SZ value when its bytes are exactly one terminated, well-formed string.
bool SingleString(const std::vector<BYTE>& bytes, std::u16string* out) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), bytes.size());
    if (text.back() != u'\0') return false;
    text.pop_back();
    if (text.find(u'\0') != std::u16string::npos || !IsWellFormed(text)) return false;
    *out = std::move(text);
    return true;
}

// A data value in its most readable lossless form.
json ValueToJson(const PrinterValue& value) {
    json entry = {{"type", value.type}};
    std::u16string text;
    if (value.type == REG_DWORD && value.bytes.size() == sizeof(DWORD)) {
        entry["value"] = DWORD{value.bytes[0]} | DWORD{value.bytes[1]} << 8 | DWORD{value.bytes[2]} << 16 |
                         DWORD{value.bytes[3]} << 24;
    } else if (value.type == REG_SZ && SingleString(value.bytes, &text)) {
        entry["value"] = Utf16ToUtf8(text);
    } else {
        entry["hex"] = ToHex(value.bytes);
    }
    return entry;
}

// A data value from any of its three forms; false with the reason.
bool ValueFromJson(const json& entry, PrinterValue* out, std::string* reason) {
    if (!entry.is_object()) return *reason = "is not an object", false;
    const auto type = entry.find("type");
    if (type == entry.end() || !ReadDword(*type, &out->type)) return *reason = "has no 32-bit \"type\"", false;
    if (const auto hex = entry.find("hex"); hex != entry.end()) {
        if (!hex->is_string() || !FromHex(hex->get_ref<const std::string&>(), &out->bytes))
            return *reason = "has a \"hex\" that is not hex text", false;
        return true;
    }
    const auto value = entry.find("value");
    if (value == entry.end()) return *reason = "has neither \"hex\" nor \"value\"", false;
    DWORD number = 0;
    if (out->type == REG_DWORD && ReadDword(*value, &number)) {
        out->bytes = DwordBytes(number);
        return true;
    }
    if (out->type == REG_SZ && value->is_string()) {
        std::u16string text = Utf8ToUtf16(value->get_ref<const std::string&>());
        text.push_back(u'\0');
        out->bytes.resize(text.size() * sizeof(char16_t));
        std::memcpy(out->bytes.data(), text.data(), out->bytes.size());
        return true;
    }
    return *reason = "has a \"value\" that does not suit its type", false;
}

}  // namespace

// Percent-encodes the name (see the header).
std::string PrinterFileName(const std::u16string& name) {
    if (!IsValidPrinterName(name)) return {};
    const std::string utf8 = Utf16ToUtf8(name);
    std::string file;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (IsPlainFileByte(c) && !(i == 0 && c == '.')) {
            file += static_cast<char>(c);
        } else {
            file += '%';
            file += kHexDigitsUpper[c >> 4];
            file += kHexDigitsUpper[c & 0xF];
        }
    }
    file += kPrinterFileSuffix;
    if (file.size() > kMaxFileName) return {};
    return file;
}

// Decodes a file name and accepts it only in the spelling PrinterFileName makes.
bool PrinterNameFromFile(const std::string& fileName, std::u16string* name) {
    if (fileName.size() <= kPrinterFileSuffix.size() || !fileName.ends_with(kPrinterFileSuffix)) return false;
    const std::string stem = fileName.substr(0, fileName.size() - kPrinterFileSuffix.size());
    std::string utf8;
    for (std::size_t i = 0; i < stem.size(); ++i) {
        if (stem[i] != '%') {
            utf8 += stem[i];
            continue;
        }
        if (i + 2 >= stem.size()) return false;
        const int high = HexValue(stem[i + 1]);
        const int low = HexValue(stem[i + 2]);
        if (high < 0 || low < 0) return false;
        utf8 += static_cast<char>(high << 4 | low);
        i += 2;
    }
    std::u16string decoded;
    // Only the one spelling that PrinterFileName makes stands for the printer.
    if (!NameFromUtf8(utf8, &decoded) || PrinterFileName(decoded) != fileName) return false;
    *name = std::move(decoded);
    return true;
}

// The file text of a printer, indented for people who read it.
std::string PrinterToJson(const PrinterRecord& record) {
    json data = json::object();
    for (const auto& [valueName, value] : record.data) data[Utf16ToUtf8(valueName)] = ValueToJson(value);
    const json root = {
        {"name", Utf16ToUtf8(record.name)},
        {"driver", Utf16ToUtf8(record.driverName)},
        {"port", Utf16ToUtf8(record.port)},
        {"attributes", record.attributes},
        {"devmode", ToHex(record.devmode)},
        {"data", std::move(data)},
    };
    return root.dump(2) + "\n";
}

// Checks every member it takes; unknown members are ignored.
bool PrinterFromJson(const std::string& text, PrinterRecord* out, std::string* reason) {
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) return *reason = "not valid JSON", false;
    if (!root.is_object()) return *reason = "not a JSON object", false;

    PrinterRecord record;
    if (!ReadText(root, "name", &record.name) || !IsValidPrinterName(record.name))
        return *reason = "\"name\" is missing or not a printer name", false;
    if (!ReadText(root, "driver", &record.driverName)) return *reason = "\"driver\" is missing or not text", false;
    if (!ReadText(root, "port", &record.port)) return *reason = "\"port\" is missing or not text", false;
    const auto attributes = root.find("attributes");
    if (attributes == root.end() || !ReadDword(*attributes, &record.attributes))
        return *reason = "\"attributes\" is missing or not a 32-bit number", false;

    if (const auto devmode = root.find("devmode"); devmode != root.end()) {
        if (!devmode->is_string() || !FromHex(devmode->get_ref<const std::string&>(), &record.devmode))
            return *reason = "\"devmode\" is not hex text", false;
        if (!IsConsistentDevmode(record.devmode))
            return *reason = "\"devmode\" does not match its own dmSize and dmDriverExtra", false;
    }
    if (const auto data = root.find("data"); data != root.end()) {
        if (!data->is_object()) return *reason = "\"data\" is not an object", false;
        for (const auto& [key, entry] : data->items()) {
            PrinterValue value;
            std::string why;
            if (!ValueFromJson(entry, &value, &why)) return *reason = "data value \"" + key + "\" " + why, false;
            record.data.emplace(Utf8ToUtf16(key), std::move(value));
        }
    }
    *out = std::move(record);
    return true;
}

// Two lower-case digits per byte.
std::string ToHex(const std::vector<BYTE>& bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (BYTE b : bytes) {
        text += kHexDigitsLower[b >> 4];
        text += kHexDigitsLower[b & 0xF];
    }
    return text;
}

// Bytes from pairs of hex digits.
bool FromHex(const std::string& text, std::vector<BYTE>* out) {
    if (text.size() % 2 != 0) return false;
    std::vector<BYTE> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexValue(text[2 * i]);
        const int low = HexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<BYTE>(high << 4 | low);
    }
    *out = std::move(bytes);
    return true;
}

}  // namespace platform::spooler
