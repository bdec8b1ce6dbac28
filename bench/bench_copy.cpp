// The explorer's copy (Alt+Y) of one file into a folder, timed once; scripts/bench-copy runs
// it beside cp on the same disk and takes the medians.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/path_parts.h"
#include "bench_common.h"
#include "explorer/copy_job.h"

int benchCopy(const std::string& file, const std::string& folder) {
    JobControl job;
    CopyOutcome r;
    const double ms = milliseconds([&] { r = copyInto(systemFileSystem(), file, folder, job); });
    if (r.err) {
        std::fprintf(stderr, "copy failed: %s %s\n", fileErrorText(r.err).c_str(), r.where.c_str());
        return 1;
    }
    std::printf("copy %.1f\n", ms);
    std::printf("copy_mb_per_s %.1f\n", double(r.bytes) / 1e6 / (ms / 1000.0));
    ::unlink(r.target.c_str());  // the next run copies again
    return 0;
}
