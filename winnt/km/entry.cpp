// entry.cpp — placeholder until the driver entry lands.
#include "winnt/km/entry.h"
