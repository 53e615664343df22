// ui_library.h — the printer interface driver quorlui.so, beside the program, loaded once
// for the life of the printer application for the printers' pages.
#pragma once

#include "ui_driver.h"

// The loaded driver, or none (with the reason in *error) when it cannot be loaded.
const UiDriver* AppUiDriver(std::string* error);
