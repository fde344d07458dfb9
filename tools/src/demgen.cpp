// demgen: writes a synthetic USGS ASCII DEM file of any size for examples and tests.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "demwriter.h"

namespace {

// Turns command-line arguments into the settings of a DEM file and has the writer produce it. The
// struct extends the writer's own options by the output path, so one object is filled by parse,
// checked by demwriter::valid and handed on to demwriter::write. Arguments that parse turns down
// end in the usage text and status 2, a failed write in status 1.
struct Options : demwriter::Options {
    std::string output;
};

void usage() {
    std::fprintf(stderr, "usage: demgen [options] OUTPUT\n"
                         "  --profiles N      number of profiles (default 64)\n"
                         "  --samples N       elevations per profile (default: the profile count)\n"
                         "  --resolution R    spacing of profiles and samples (default 30)\n"
                         "  --feet            write elevations in feet (default metres)\n"
                         "  --line-feeds      put a line feed after each 1024-character record\n"
                         "  --shape S         hills, basin or flat (default hills)\n"
                         "  --base M          base elevation in metres (default 0)\n"
                         "  --amplitude M     height of the relief in metres (default 100)\n");
}

bool parse(int argc, char** argv, Options& o) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // Takes the argument after the option and advances k, so the loop does not read it a
        // second time. A leading dash is accepted here, which lets "--base -50" work. With no
        // argument left it ends the program itself, without the usage text.
        auto value = [&](const char* name) -> const char* {
            if (k + 1 >= argc) {
                std::fprintf(stderr, "demgen: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++k];
        };
        if (arg == "--profiles")
            o.profiles = std::atoi(value("--profiles"));
        else if (arg == "--samples")
            o.samples = std::atoi(value("--samples"));
        else if (arg == "--resolution")
            o.resolution = std::atof(value("--resolution"));
        else if (arg == "--feet")
            o.feet = true;
        else if (arg == "--line-feeds")
            o.lineFeeds = true;
        else if (arg == "--shape")
            o.shape = value("--shape");
        else if (arg == "--base")
            o.base = std::atof(value("--base"));
        else if (arg == "--amplitude")
            o.amplitude = std::atof(value("--amplitude"));
        else if (arg == "--help" || arg == "-h")
            return false;
        else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "demgen: unknown option %s\n", arg.c_str());
            return false;
        } else
            o.output = arg;
    }
    // Resolved after the loop, so the order of the options does not matter: "--profiles 10" alone
    // gives 10 samples per profile.
    if (o.samples < 0)
        o.samples = o.profiles;
    // An empty output path counts as none given.
    return !o.output.empty() && demwriter::valid(o);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    if (!demwriter::write(o, o.output)) {
        std::fprintf(stderr, "demgen: cannot write %s\n", o.output.c_str());
        return 1;
    }
    return 0;
}
