// resource.h — the ids the interface driver's resource script and its code share: dialog
// templates, their controls, and the string table.
#pragma once

// ---- Dialog templates ----
#define IDD_IMAGE_ADJUSTMENTS 109
#define IDD_ABOUT 114

// ---- Controls of the image adjustments dialog ----
#define IDC_STATIC (-1)
#define IDC_RESTORE_DEFAULTS 1041
#define IDC_CLOSE 1048
#define IDC_HELP_BUTTON 1059
#define IDC_INTENSITY_SLIDER 1101
#define IDC_CONTRAST_SLIDER 1104
#define IDC_INTENSITY_VALUE 1107
#define IDC_CONTRAST_VALUE 1110

// ---- Controls of the about box ----
#define IDC_ABOUT_TEXT 1156

// ---- Strings ----
#define IDS_DRIVER_NAME 1
#define IDS_RELEASE 2
#define IDS_CARD_FORM 10
#define IDS_PRINTHEAD_200_1_300 100
#define IDS_PRINTHEAD_300_1_300 101
#define IDS_PRINTHEAD_200_1_600 102
#define IDS_PRINTHEAD_300_1_600 103
#define IDS_PRINTHEAD_200_2_300 104
#define IDS_PRINTHEAD_200_2_600 105
#define IDS_MANUAL_FEED 250  // the same number as its card source
#define IDS_CARD_TRAY 251    // the same number as its card source
#define IDS_BLACK_AND_WHITE 300
#define IDS_GREYSCALE 301
#define IDS_DITHERING 302
#define IDS_THRESHOLD 303
#define IDS_DIFFUSION 304
#define IDS_FLOYD_STEINBERG 305
#define IDS_STANDARD_HALFTONING 306
#define IDS_PRINTER_CONFIGURATION 307
#define IDS_FLIP_180 308
#define IDS_PAPERTICKET 309
#define IDS_GAMMA_CORRECTION 310
#define IDS_IMAGE_ADJUSTMENTS 311
