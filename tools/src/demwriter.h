// demwriter: synthetic USGS ASCII DEM files, shared by demgen and the benchmarks.
#ifndef DEMWRITER_H
#define DEMWRITER_H

#include <string>

namespace demwriter {

struct Options {
    int profiles = 64;
    int samples = -1; // same as profiles
    double resolution = 30;
    bool feet = false;
    bool lineFeeds = false;
    std::string shape = "hills"; // hills, basin or flat
    double base = 0;
    double amplitude = 100;
};

// True when the options describe a file that can be written: known shape, counts that fit
// their six-character fields.
bool valid(const Options& options);

// Writes the file at path; false when it cannot be written.
bool write(const Options& options, const std::string& path);

} // namespace demwriter

#endif
