// sheet_calls.h — the property sheet library's host calls, looked up the first time quorl
// works a sheet, so that a run without a sheet never loads the library.
#pragma once

#include "sheethost.h"

// The calls; none when the library or its table cannot be found (then no sheet can have
// been shown either).
const SheetHostCalls* SheetCalls();
