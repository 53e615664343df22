// job_target.h — where a job's bytes will land, as the host sees it before the job: the
// path behind the output file or the printer's port, whether it is a file (which the
// spooler replaces whole at the job's end) or a device, and whether it is one of the
// job's own pictures.
#pragma once

#include <string>
#include <vector>

struct JobTarget {
    std::string path;   // empty: the printer's port has no path (the tests' in-memory sink)
    bool file = false;  // a file, replaced only when the job ends well
    bool existed = false;  // the file was there before the job
    bool queued = false;  // the printer keeps the job until its end and sends it then
    // Whether the cards reach the target only when the job has ended well.
    bool WholeAtTheEnd() const { return file || queued; }
};

// The target of a job on the printer to `output`, or to its port when `output` is empty;
// false with the reason when the printer cannot be read.
bool FindJobTarget(const std::u16string& printer, const std::u16string& output, JobTarget* target,
                   std::string* error);
// The first picture that is the target itself (the same file by device and inode); empty
// when none is.
std::string PictureThatIsTarget(const std::vector<std::string>& images, const JobTarget& target);
