// Helpers of the kernel tests: environment variables and temporary folders that are put
// back when the test ends.
#pragma once

#include "tests/support/scoped.h"

namespace kerneltest {

using testsupport::ScopedEnv;
using testsupport::TempDir;

}  // namespace kerneltest
