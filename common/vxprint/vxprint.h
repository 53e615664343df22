// vxprint.h — everything that becomes bytes for the printer: the channel, the page
// preamble with its area commands, and the monochrome and greyscale line streams.
#pragma once

#include "windef.h"

struct PDEV;

// One write through the spooler; true only when every byte was taken.
BOOL SendToPrinter(HANDLE printer, const void* bytes, LONG count);
// Card source, printhead, fixed command, paper ticket, then the area commands.
BOOL SendPagePreamble(PDEV* pdev);
// The printing-area and erasing-area commands from the printer's configuration data.
BOOL SendRegistryParameters(PDEV* pdev);
// The image of one black-and-white card (the page is converted to one bit in place).
BOOL SendMonoPage(PDEV* pdev);
// The image of one greyscale card (the page is reduced to four levels in place).
BOOL SendGreyPage(PDEV* pdev);
