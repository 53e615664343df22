// Tests of the job listing.
#include <gtest/gtest.h>

#include "job_bytes.h"
#include "tools/vprint/vprint.h"

namespace {

using vprint_test::JobBytes;

// The job is built so that each offset can be checked by hand: the job word fills bytes 0 to 3,
// ESC c takes 2 bytes from 4, and the next command starts at 6.
TEST(DumpJob, ListsEveryCommandWithOffsetNameAndArguments) {
    JobBytes job;
    job.Word()
        .Raw({0x1B, 'c', 0x1B, 'i', '2', 0x1B, 'X', '8', 0x1B, 'P'})
        .Raw({0x1B}).Text("d-05080")
        .Raw({0x1B}).Text("e000999")
        .Raw({0x1B}).Text("%y0100")
        .Raw({0x1B}).Text("%x-3")
        .Feed(26)
        .Mono(13, {0x00, 0x80})
        .End()
        .Raw({0x1B, '1', 0x1B, 'i', '1', 0x1B, 'X', '8'})
        .Feed(25)
        .Grey(13, {0x80, 0x00}, {0x00, 0x01})
        .Raw({0x1B, 'Q', 3, 0});
    // Lead counts the zero bytes before the first nonzero one, including those in the data: 13 and
    // then 00 80 gives lead 14, data 1, while 80 00 keeps its trailing zero as data 2.
    EXPECT_EQ(vprint::DumpJob(vprint::ParseJob(job.bytes)),
              "       0  00 00 00 00 job word\n"
              "# card 1\n"
              "       4  ESC c     card tray\n"
              "       6  ESC i     printhead 2\n"
              "       9  ESC X8    fixed command\n"
              "      12  ESC P     paper ticket\n"
              "      14  ESC d     printing area -5 80\n"
              "      22  ESC e     erasing area 0 999\n"
              "      30  ESC %y    vertical adjust 100\n"
              "      37  ESC %x    horizontal adjust -3\n"
              "      42  ESC J     feed 26 from line 0 to 26\n"
              "      45  ESC Q     line 26: length 15, lead 14, data 1\n"
              "      63  FF ESC 2  end of card 1\n"
              "# card 2\n"
              "      66  ESC 1     other card source\n"
              "      68  ESC i     printhead 1\n"
              "      71  ESC X8    fixed command\n"
              "      74  ESC J     feed 25 from line 0 to 25\n"
              "      77  ESC G     high plane of line 25: length 15, lead 13, data 2\n"
              "      95  ESC $G    low plane of line 25: length 15, lead 14, data 1\n"
              "     116  error:    length 3 of ESC Q runs past the end of the job: 1 bytes remain\n");
}

}  // namespace
