// The job's device mode: none without settings; otherwise the settings model's defaults for
// the printer with exactly the asked-for fields changed, the orientation always written.
#include <cstring>

#include "card_settings.h"
#include "common/resolut/resolut.h"
#include "quorl_test_support.h"

namespace {

using quorltest::Bytes;

// Copies the record's whole object representation, any padding included, so two records can be
// compared byte for byte without naming their fields.
Bytes BytesOf(const DriverDevmode& record) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
    return Bytes(p, p + sizeof record);
}

// The record is value-initialised before the builder runs, so a field the builder leaves alone
// still has a fixed value to compare.
DriverDevmode Defaults() {
    DriverDevmode record{};
    BuildDefaultDevmode(&record, u"Card");
    return record;
}

using CardSettingsTest = quorltest::PlatformTest;

// Empty settings must give no value at all, not a record filled with defaults.
TEST_F(CardSettingsTest, NoSettingMeansNoDeviceMode) { EXPECT_FALSE(MakeJobDevmode(u"Card", {}).has_value()); }

TEST_F(CardSettingsTest, EachSettingChangesOnlyItsFields) {
    struct Case {
        const char* name;
        CardSettings settings;
        // Edits a default record in place into the one expected; the lambdas capture nothing, so
        // they convert to this plain function pointer.
        void (*expect)(DriverDevmode*);
    };
    // The gamma of -40 is expected as its 16-bit two's complement pattern: 65536 - 40 = 65496,
    // which is 0xFFD8. In the one-bit case only the halftone method differs from the defaults.
    const Case cases[] = {
        {"gamma only: landscape is written too", {.gamma = -40},
         [](DriverDevmode* d) { d->priv.gamma = 0xFFD8; }},
        {"portrait", {.orientation = CardOrientation::Portrait},
         [](DriverDevmode* d) {
             d->dm.dmOrientation = DMORIENT_PORTRAIT;
             // Comes after the new orientation is stored, because the record is all this call has
             // to work from.
             ApplyPageGeometry(d);
         }},
        {"card tray and copies", {.source = CardSource::Tray, .copies = 7},
         [](DriverDevmode* d) {
             d->dm.dmDefaultSource = kCardTray;
             d->dm.dmCopies = 7;
         }},
        {"grey", {.colour = CardColour::Grey}, [](DriverDevmode* d) { d->priv.colorMode = 2; }},
        {"one-bit mode", {.colour = CardColour::BlackAndWhite, .halftone = StandardHalftoning},
         [](DriverDevmode* d) { d->priv.halftoneMethod = StandardHalftoning; }},
        {"intensity and contrast", {.intensity = 100, .contrast = -100},
         [](DriverDevmode* d) {
             d->priv.intensity = 100;
             d->priv.contrast = -100;
         }},
        {"flip and ticket", {.flip = true, .ticket = true},
         [](DriverDevmode* d) {
             d->priv.flip180 = 1;
             d->priv.paperTicket = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so one case's edits cannot leak into the next.
        DriverDevmode expected = Defaults();
        c.expect(&expected);
        const std::optional<DriverDevmode> made = MakeJobDevmode(u"Card", c.settings);
        ASSERT_TRUE(made.has_value());
        // Comparing every byte also catches a change to a field the case did not ask for.
        EXPECT_EQ(qtest::Hex(BytesOf(*made)), qtest::Hex(BytesOf(expected)));
        EXPECT_NE(made->dm.dmFields & DM_ORIENTATION, 0u);
    }
    // The defaults are landscape, so the portrait case above is a real change.
    EXPECT_EQ(Defaults().dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(std::memcmp(Defaults().priv.signature, kPrivateSignature, 4), 0);
}

TEST(CheckCardSettings, RefusesValuesOutsideTheirRangesAndHalftonedGrey) {
    // Both ends of a range are accepted and the next value out is refused: 1 and 999 copies pass,
    // 0 and 1000 fail.
    const struct {
        CardSettings settings;
        std::string error;  // empty: accepted
    } cases[] = {
        {{.copies = 1}, ""},
        {{.copies = 999}, ""},
        {{.copies = 0}, "--copies: 0 is out of range (1 to 999)"},
        {{.copies = 1000}, "--copies: 1000 is out of range (1 to 999)"},
        {{.gamma = -100, .intensity = 100, .contrast = 100}, ""},
        {{.gamma = -101}, "--gamma: -101 is out of range (-100 to 100)"},
        {{.intensity = 101}, "--intensity: 101 is out of range (-100 to 100)"},
        {{.contrast = -101}, "--contrast: -101 is out of range (-100 to 100)"},
        {{.colour = CardColour::Grey}, ""},
        {{.colour = CardColour::Grey, .halftone = Threshold},
         "--halftone: grey cards are not halftoned; use it with --colour bw"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(CheckCardSettings(c.settings, &error), c.error.empty()) << c.error;
        // An accepted case must also leave the message empty.
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
