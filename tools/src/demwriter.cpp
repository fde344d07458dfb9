// demwriter: synthetic USGS ASCII DEM files, record by record in fixed columns.
#include "demwriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace demwriter {

namespace {

const int RECORD_LENGTH = 1024;

// Writes text right-aligned into a fixed field of a record.
void put(std::string& record, int offset, int width, const std::string& text) {
    std::string field = text.size() >= size_t(width) ? text.substr(0, width)
                                                     : std::string(width - text.size(), ' ') + text;
    record.replace(offset, width, field);
}

void putInt(std::string& record, int offset, int width, long value) {
    put(record, offset, width, std::to_string(value));
}

// A real in the standard's Fortran notation with a D exponent: 30 is "3.000000D+01".
std::string fortranReal(double value, int digits) {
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
    const double u = n > 1 ? double(i) / (n - 1) : 0.5;
    const double v = m > 1 ? double(j) / (m - 1) : 0.5;
    if (o.shape == "flat")
        return o.base;
    if (o.shape == "basin") {
        // Water in the middle, land rising towards the edges, with a few ripples.
        const double du = u - 0.5, dv = v - 0.5;
        const double r = std::sqrt(du * du + dv * dv) / 0.5;
        const double rise = std::max(0.0, r - 0.55) / 0.45;
        const double ripple = 0.15 * std::sin(9 * u + 2) * std::cos(7 * v + 1);
        return o.base + o.amplitude * (std::min(1.0, rise) + ripple * rise - 0.35);
    }
    return o.base + o.amplitude * (0.5 * std::sin(6.3 * u) * std::cos(4.1 * v) +
                                   0.3 * std::sin(13.7 * u + 1.3) * std::sin(11.1 * v + 0.7) +
                                   0.2 * std::cos(23.3 * v + 2.1 * u));
}

} // namespace

bool valid(const Options& o) {
    const int samples = o.samples < 0 ? o.profiles : o.samples;
    return o.profiles >= 0 && o.profiles <= 999999 && samples <= 999999 &&
           (o.shape == "hills" || o.shape == "basin" || o.shape == "flat");
}

bool write(const Options& o, const std::string& path) {
    if (!valid(o))
        return false;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    auto writeRecord = [&](const std::string& record) {
        std::fwrite(record.data(), 1, record.size(), out);
        if (o.lineFeeds)
            std::fputc('\n', out);
    };
    const double unit = o.feet ? 0.3048 : 1.0;
    const int n = o.profiles, m = o.samples < 0 ? o.profiles : o.samples;
    std::vector<std::vector<long>> grid(n, std::vector<long>(m));
    long low = 0, high = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            // Six characters hold -99999 to 999999.
            grid[i][j] =
                std::max(-99999L, std::min(999999L, std::lround(elevation(o, i, j, n, m) / unit)));
            low = (i || j) ? std::min(low, grid[i][j]) : grid[i][j];
            high = (i || j) ? std::max(high, grid[i][j]) : grid[i][j];
        }
    }

    // The header (type A record).
    std::string header(RECORD_LENGTH, ' ');
    header.replace(0, 30, "stageview synthetic elevations");
    putInt(header, 156, 6, 1);              // DEM level
    putInt(header, 162, 6, 1);              // pattern: regular
    putInt(header, 168, 6, 1);              // planimetric system: UTM
    putInt(header, 174, 6, 32);             // zone
    putInt(header, 528, 6, 2);              // ground unit: metres
    putInt(header, 534, 6, o.feet ? 1 : 2); // elevation unit: feet or metres
    putInt(header, 540, 6, 4);              // sides of the coverage polygon
    const double width = o.resolution * std::max(0, n - 1);
    const double depth = o.resolution * std::max(0, m - 1);
    const double corners[4][2] = {{0, 0}, {0, depth}, {width, depth}, {width, 0}};
    for (int c = 0; c < 4; ++c) {
        put(header, 546 + 48 * c, 24, fortranReal(500000 + corners[c][0], 15));
        put(header, 570 + 48 * c, 24, fortranReal(5000000 + corners[c][1], 15));
    }
    put(header, 738, 24, fortranReal(double(low), 15));
    put(header, 762, 24, fortranReal(double(high), 15));
    put(header, 786, 24, fortranReal(0, 15)); // rotation
    putInt(header, 810, 6, 0);                // accuracy code
    put(header, 816, 12, fortranReal(o.resolution, 6));
    put(header, 828, 12, fortranReal(o.resolution, 6));
    put(header, 840, 12, fortranReal(1, 6));
    putInt(header, 852, 6, 1);
    putInt(header, 858, 6, n);
    writeRecord(header);

    // One profile (type B record and its continuation records) per column of the grid.
    for (int i = 0; i < n; ++i) {
        std::string record(RECORD_LENGTH, ' ');
        putInt(record, 0, 6, 1);
        putInt(record, 6, 6, i + 1);
        putInt(record, 12, 6, m);
        putInt(record, 18, 6, 1);
        put(record, 24, 24, fortranReal(500000 + o.resolution * i, 15));
        put(record, 48, 24, fortranReal(5000000, 15));
        put(record, 72, 24, fortranReal(0, 15));
        long pLow = m ? grid[i][0] : 0, pHigh = pLow;
        for (long e : grid[i]) {
            pLow = std::min(pLow, e);
            pHigh = std::max(pHigh, e);
        }
        put(record, 96, 24, fortranReal(double(pLow), 15));
        put(record, 120, 24, fortranReal(double(pHigh), 15));
        int pos = 144;
        for (int j = 0; j < m; ++j) {
            if (pos > 1018) {
                writeRecord(record);
                record.assign(RECORD_LENGTH, ' ');
                pos = 0;
            }
            putInt(record, pos, 6, grid[i][j]);
            pos += 6;
        }
        writeRecord(record);
    }
    return std::fclose(out) == 0;
}

} // namespace demwriter
