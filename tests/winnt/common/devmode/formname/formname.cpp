// formname.cpp — a module whose string table holds a form name under 258, standing in for
// a driver library that has one.
#include "winbase.h"

DRIVER_EXPORT const RESOURCE_STRING QuorlStringResources[] = {
    {257, u"not the form name"},
    {258, u"CR-80 card"},
    {259, u"not the form name either"},
    {0, nullptr},
};
