// card_settings.cpp — the job's device mode, made with the settings model's own operations.
#include "card_settings.h"

#include "common/resolut/resolut.h"

bool CardSettings::AnyGiven() const {
    return orientation || source || copies || colour || halftone || gamma || intensity || contrast || flip || ticket;
}

void ApplyCardSettings(const CardSettings& settings, DriverDevmode* record) {
    DEVMODEW& dm = record->dm;
    PrivateDevmode& priv = record->priv;
    if (settings.orientation) {
        dm.dmOrientation = settings.Landscape() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        dm.dmFields |= DM_ORIENTATION;
    }
    if (settings.source) {
        dm.dmDefaultSource = *settings.source == CardSource::Tray ? kCardTray : kManualFeed;
        dm.dmFields |= DM_DEFAULTSOURCE;
    }
    if (settings.copies) {
        dm.dmCopies = static_cast<SHORT>(*settings.copies);
        dm.dmFields |= DM_COPIES;
    }
    if (settings.colour) priv.colorMode = *settings.colour == CardColour::Grey ? 2 : 1;
    if (settings.halftone) priv.halftoneMethod = *settings.halftone;
    if (settings.gamma) priv.gamma = static_cast<WORD>(static_cast<SHORT>(*settings.gamma));
    if (settings.intensity) priv.intensity = static_cast<SHORT>(*settings.intensity);
    if (settings.contrast) priv.contrast = static_cast<SHORT>(*settings.contrast);
    if (settings.flip) priv.flip180 = 1;
    if (settings.ticket) priv.paperTicket = 1;
    ApplyPageGeometry(record);
}

std::optional<DriverDevmode> MakeJobDevmode(const std::u16string& printer, const CardSettings& settings) {
    if (!settings.AnyGiven()) return std::nullopt;
    DriverDevmode record{};
    BuildDefaultDevmode(&record, printer.c_str());
    // The driver takes a device mode without an orientation for portrait, so it is
    // always written.
    record.dm.dmOrientation = settings.Landscape() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    record.dm.dmFields |= DM_ORIENTATION;
    ApplyCardSettings(settings, &record);
    return record;
}

bool CheckCardSettings(const CardSettings& settings, std::string* error) {
    const auto outside = [](const std::optional<long>& value, long low, long high) {
        return value && (*value < low || *value > high);
    };
    const auto range = [](long low, long high) { return std::to_string(low) + " to " + std::to_string(high); };
    if (outside(settings.copies, kMinCopies, kMaxCopies)) {
        *error = "--copies: " + std::to_string(*settings.copies) + " is out of range (" +
                 range(kMinCopies, kMaxCopies) + ")";
        return false;
    }
    const struct {
        const char* option;
        const std::optional<long>& value;
    } tones[] = {{"--gamma", settings.gamma}, {"--intensity", settings.intensity}, {"--contrast", settings.contrast}};
    for (const auto& tone : tones) {
        if (outside(tone.value, kMinTone, kMaxTone)) {
            *error = std::string(tone.option) + ": " + std::to_string(*tone.value) + " is out of range (" +
                     range(kMinTone, kMaxTone) + ")";
            return false;
        }
    }
    // Grey cards are never halftoned, so a halftone asked for with them would be lost.
    if (settings.halftone && settings.colour == CardColour::Grey) {
        *error = "--halftone: grey cards are not halftoned; use it with --colour bw";
        return false;
    }
    return true;
}
