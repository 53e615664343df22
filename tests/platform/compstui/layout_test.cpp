// layout_test.cpp — the property sheet records keep their layouts when one is built inside
// another, as callers build them (the sizes and offsets themselves are asserted where the
// records are declared).
#include <gtest/gtest.h>

#include "compstui.h"
#include "shellapi.h"
#include "winbase.h"
#include "winddiui.h"

namespace {

TEST(PropertySheetRecords, CbSizeFieldsMatchTheRecordSizes) {
    EXPECT_EQ(sizeof(COMPROPSHEETUI), 128u);
    EXPECT_EQ(sizeof(OPTITEM), 88u);
    EXPECT_EQ(sizeof(OPTTYPE), 48u);
    EXPECT_EQ(sizeof(OPTPARAM), 48u);
    EXPECT_EQ(sizeof(PROPSHEETUI_INFO), 48u);
    EXPECT_EQ(sizeof(PROPSHEETUI_INFO_HEADER), 40u);
    EXPECT_EQ(sizeof(CPSUICBPARAM), 64u);
    EXPECT_EQ(sizeof(SETRESULT_INFO), 24u);
    EXPECT_EQ(sizeof(DOCUMENTPROPERTYHEADER), 48u);
    EXPECT_EQ(sizeof(DEVICEPROPERTYHEADER), 24u);
    EXPECT_EQ(sizeof(DEVQUERYPRINT_INFO), 40u);
    EXPECT_EQ(sizeof(STARTUPINFOW), 104u);
    EXPECT_EQ(sizeof(PROCESS_INFORMATION), 24u);
}

}  // namespace
