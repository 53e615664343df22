// test_card.h — a card that shows the printer's printing and erasing areas.
#pragma once

#include <string>

#include "config_values.h"

// The test card as a landscape page (982 x 560, grey levels): the erasing area shaded, the
// printing area framed, a tick every 10 mm along the long side; values not set leave their
// area out.
std::string DrawTestCard(const PrinterConfiguration& config);
// Prints the test card on the printer, or into `output` when it is given; false with the
// reason.
bool PrintTestCard(const PrinterConfiguration& config, const std::u16string& output, std::string* error);
