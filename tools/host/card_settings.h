// card_settings.h — what a print job asks of the driver, and the device mode that carries it.
#pragma once

#include <optional>
#include <string>

#include "winnt/common/devmode/devmode.h"

// Limits of the options.
inline constexpr long kMinCopies = 1;
inline constexpr long kMaxCopies = 999;
inline constexpr long kMinTone = -100;  // gamma, intensity and contrast
inline constexpr long kMaxTone = 100;

enum class CardOrientation { Portrait, Landscape };
enum class CardSource { Manual, Tray };
enum class CardColour { BlackAndWhite, Grey };

// The job's settings; each one that is not given is left to the driver.
struct CardSettings {
    std::optional<CardOrientation> orientation;
    std::optional<CardSource> source;
    std::optional<long> copies;
    std::optional<CardColour> colour;
    std::optional<HalftoneMethod> halftone;
    std::optional<long> gamma;
    std::optional<long> intensity;
    std::optional<long> contrast;
    bool flip = false;
    bool ticket = false;

    // Whether any setting was given, so that the job needs a device mode at all.
    bool AnyGiven() const;
    // Whether the card comes out landscape (the driver's own choice when none is given).
    bool Landscape() const { return orientation.value_or(CardOrientation::Landscape) == CardOrientation::Landscape; }
    int Copies() const { return static_cast<int>(copies.value_or(1)); }
};

// The device mode for the printer that carries the settings, built by the settings model
// from the printer's defaults; none when no setting is given, so that the driver keeps its
// own defaults. The orientation is always written (landscape unless asked otherwise), as
// the driver takes a device mode without one for portrait.
std::optional<DriverDevmode> MakeJobDevmode(const std::u16string& printer, const CardSettings& settings);

// Writes the settings that were given over a device mode (an application's, from the
// interface driver) and recomputes its page geometry; the others keep the record's values.
void ApplyCardSettings(const CardSettings& settings, DriverDevmode* record);

// Checks the settings against the limits and each other; false with the option and reason.
bool CheckCardSettings(const CardSettings& settings, std::string* error);
