// web_pages.h — the driver's own sheets and dialogs as pages of each printer's web interface:
// About, Image adjustments, Card settings and Printer configuration, linked from the
// printer's page and shown in PAPPL's look.
#pragma once

#include <pappl/pappl.h>

// Adds the driver's pages and their links to the printer; a printer that has them already
// is left as it is.
void AddDriverPages(pappl_printer_t* printer);
