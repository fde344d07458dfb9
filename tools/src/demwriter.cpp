// demwriter: synthetic USGS ASCII DEM files, record by record in fixed columns.
#include "demwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "demlayout.h"

namespace demwriter {

namespace {

// Writes text right-aligned into a fixed field of a record.
void put(std::string& record, demlayout::Field field, const std::string& text) {
    // The replacement is exactly as long as the field, so the record keeps its length and later
    // fields stay in their columns. In a field of width 6, "30" becomes four spaces and "30";
    // longer text keeps only its leading characters.
    const size_t width = size_t(field.width);
    record.replace(size_t(field.offset), width,
                   text.size() >= width ? text.substr(0, width)
                                        : std::string(width - text.size(), ' ') + text);
}

void putInt(std::string& record, demlayout::Field field, long value) {
    put(record, field, std::to_string(value));
}

// A real in the standard's Fortran notation with a D exponent: 30 is "3.000000D+01".
std::string fortranReal(double value, int digits) {
    // The caller's digits are those after the point, so 15 gives 21 characters for a positive
    // value with a two-digit exponent, and a minus sign adds one.
    char text[64];
    std::snprintf(text, sizeof text, "%.*E", digits, value);
    for (char* c = text; *c; ++c) {
        if (*c == 'E')
            *c = 'D';
    }
    return text;
}

// The relief in metres at profile i, sample j of a grid of n profiles and m samples.
double elevation(const Options& o, int i, int j, int n, int m) {
    // Both axes run from 0 to 1 whatever the grid size. A single profile or sample sits at the
    // centre, which also avoids dividing by zero.
    const double u = n > 1 ? double(i) / (n - 1) : 0.5;
    const double v = m > 1 ? double(j) / (m - 1) : 0.5;
    if (o.shape == "flat")
        return o.base;
    if (o.shape == "basin") {
        // Water in the middle, land rising towards the edges, with a few ripples.
        const double du = u - 0.5, dv = v - 0.5;
        // The distance from the centre is 1 at the middle of an edge and about 1.41 in a corner.
        const double r = std::sqrt(du * du + dv * dv) / 0.5;
        // Stays 0 up to a distance of 0.55 and reaches 1 at distance 1. The corners go beyond 1,
        // which the min below caps for the slope but not for the ripple.
        const double rise = std::max(0.0, r - 0.55) / 0.45;
        const double ripple = 0.15 * std::sin(9 * u + 2) * std::cos(7 * v + 1);
        // The offset of -0.35 sinks the flat middle below the base: with base 0 and amplitude 100
        // it lies at -35.
        return o.base + o.amplitude * (std::min(1.0, rise) + ripple * rise - 0.35);
    }
    // The three weights add up to 1, so the hills stay within one amplitude above or below the
    // base.
    return o.base + o.amplitude * (0.5 * std::sin(6.3 * u) * std::cos(4.1 * v) +
                                   0.3 * std::sin(13.7 * u + 1.3) * std::sin(11.1 * v + 0.7) +
                                   0.2 * std::cos(23.3 * v + 2.1 * u));
}

} // namespace

// A negative sample count stands for the profile count, as it does in write. Zero profiles or
// samples are allowed.
bool valid(const Options& o) {
    const int samples = o.samples < 0 ? o.profiles : o.samples;
    return o.profiles >= 0 && o.profiles <= demlayout::largestIn(demlayout::PROFILE_COUNT.width) &&
           samples <= demlayout::largestIn(demlayout::SAMPLE_COUNT.width) &&
           (o.shape == "hills" || o.shape == "basin" || o.shape == "flat");
}

// Computes the whole grid first, because the header precedes the profiles and already holds the
// lowest and highest elevation. Then come the header and, for each profile, one or more records.
// Options are checked before the file is opened, so invalid ones leave an existing file untouched.
bool write(const Options& o, const std::string& path) {
    if (!valid(o))
        return false;
    // Binary mode keeps line ends from being translated, so each record takes up the same number
    // of bytes on every platform.
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    auto writeRecord = [&](const std::string& record) {
        std::fwrite(record.data(), 1, record.size(), out);
        if (o.lineFeeds)
            std::fputc(demlayout::RECORD_SEPARATOR, out);
    };
    // Metres per unit of elevation; dividing by it turns 100 m into 328 ft after rounding. Only
    // elevations change unit, the ground coordinates stay in metres.
    const double unit = o.feet ? 0.3048 : 1.0;
    const int n = o.profiles, m = o.samples < 0 ? o.profiles : o.samples;
    std::vector<std::vector<long>> grid(n, std::vector<long>(m));
    long low = 0, high = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            // As far as a sample's field holds.
            grid[i][j] = std::max(demlayout::smallestIn(demlayout::SAMPLE_WIDTH),
                                  std::min(demlayout::largestIn(demlayout::SAMPLE_WIDTH),
                                           std::lround(elevation(o, i, j, n, m) / unit)));
            // The first cell sets both limits, so the initial 0 does not count as an elevation. It
            // remains only for an empty grid.
            low = (i || j) ? std::min(low, grid[i][j]) : grid[i][j];
            high = (i || j) ? std::max(high, grid[i][j]) : grid[i][j];
        }
    }

    // The header (type A record).
    std::string header(demlayout::RECORD_LENGTH, ' ');
    const std::string name = "stageview synthetic elevations";
    // The name starts at the left of its field, unlike the values that put aligns to the right. It
    // replaces as many characters as it has, so the record keeps its length.
    header.replace(size_t(demlayout::FILE_NAME.offset), name.size(), name);
    putInt(header, demlayout::DEM_LEVEL, 1);
    putInt(header, demlayout::ELEVATION_PATTERN, 1);  // regular
    putInt(header, demlayout::PLANIMETRIC_SYSTEM, 1); // UTM
    putInt(header, demlayout::ZONE, 32);
    putInt(header, demlayout::GROUND_UNIT, 2); // metres
    putInt(header, demlayout::ELEVATION_UNIT, o.feet ? 1 : 2);
    putInt(header, demlayout::POLYGON_SIDES, demlayout::CORNERS);
    // The extent counts the gaps between profiles: 64 at a spacing of 30 span 1890. The max keeps
    // an empty grid at 0 instead of a negative extent.
    const double width = o.resolution * std::max(0, n - 1);
    const double depth = o.resolution * std::max(0, m - 1);
    // Clockwise from the south-west corner, as offsets east and north. With 64 by 64 at 30 the
    // third corner lies at 501890, 5001890.
    const double corners[demlayout::CORNERS][2] = {{0, 0}, {0, depth}, {width, depth}, {width, 0}};
    for (int c = 0; c < demlayout::CORNERS; ++c) {
        put(header, demlayout::cornerEasting(c), fortranReal(500000 + corners[c][0], 15));
        put(header, demlayout::cornerNorthing(c), fortranReal(5000000 + corners[c][1], 15));
    }
    put(header, demlayout::MINIMUM_ELEVATION, fortranReal(double(low), 15));
    put(header, demlayout::MAXIMUM_ELEVATION, fortranReal(double(high), 15));
    put(header, demlayout::ROTATION, fortranReal(0, 15));
    putInt(header, demlayout::ACCURACY, 0);
    put(header, demlayout::X_RESOLUTION, fortranReal(o.resolution, 6));
    put(header, demlayout::Y_RESOLUTION, fortranReal(o.resolution, 6));
    // A step of 1 matches the samples, which are rounded to whole metres or feet.
    put(header, demlayout::Z_RESOLUTION, fortranReal(1, 6));
    putInt(header, demlayout::PROFILE_ROWS, 1);
    putInt(header, demlayout::PROFILE_COUNT, n);
    writeRecord(header);

    // One profile (type B record and its continuation records) per column of the grid.
    for (int i = 0; i < n; ++i) {
        std::string record(demlayout::RECORD_LENGTH, ' ');
        putInt(record, demlayout::PROFILE_ROW, 1);
        // Profile numbers start at 1 in the file.
        putInt(record, demlayout::PROFILE_COLUMN, i + 1);
        putInt(record, demlayout::SAMPLE_COUNT, m);
        putInt(record, demlayout::SAMPLE_COLUMNS, 1);
        // Each profile starts at the southern edge, one spacing further east than the last: at 30,
        // i = 2 starts at 500060. This must agree with the corners in the header.
        put(record, demlayout::FIRST_EASTING, fortranReal(500000 + o.resolution * i, 15));
        put(record, demlayout::FIRST_NORTHING, fortranReal(5000000, 15));
        // With a datum of 0 the samples hold the full elevations.
        put(record, demlayout::DATUM_ELEVATION, fortranReal(0, 15));
        // A profile without samples has no first element to read, so its limits are 0.
        long pLow = m ? grid[i][0] : 0, pHigh = pLow;
        for (long e : grid[i]) {
            pLow = std::min(pLow, e);
            pHigh = std::max(pHigh, e);
        }
        put(record, demlayout::PROFILE_MINIMUM, fortranReal(double(pLow), 15));
        put(record, demlayout::PROFILE_MAXIMUM, fortranReal(double(pHigh), 15));
        int pos = demlayout::FIRST_SAMPLE;
        for (int j = 0; j < m; ++j) {
            // Testing before a sample is placed, not after, means that a record filled exactly by
            // the last sample is not followed by a blank one. Continuation records have no profile
            // header, so their samples start at column 0.
            if (demlayout::pastLastField(pos)) {
                writeRecord(record);
                record.assign(demlayout::RECORD_LENGTH, ' ');
                pos = 0;
            }
            putInt(record, {pos, demlayout::SAMPLE_WIDTH}, grid[i][j]);
            pos += demlayout::SAMPLE_WIDTH;
        }
        // Writes the last, possibly part-filled record. A profile without samples still gets its
        // one record here.
        writeRecord(record);
    }
    // Closing flushes what is still buffered, so a failure at that point makes the result false.
    return std::fclose(out) == 0;
}

} // namespace demwriter
