// Tests of DEM files written by GDAL and edited copies of them: every sample against GDAL's.
#include <gdal.h>

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "capture.h"
#include "casename.h"
#include "demfields.h"
#include "demlayout.h"
#include "terrain.h"

namespace {

const std::string FIXTURES = std::string(STAGEVIEW_SOURCE_DIR) + "/tests/fixtures/dem/";
const double PI = 3.14159265358979323846;
const double METRES_PER_ARC_SECOND = 6371008.8 * PI / (180.0 * 3600.0);

// What GDAL reads from a file: its geotransform, nodata value and samples by line.
struct GdalRaster {
    double transform[6] = {};
    double nodata = 0;
    int width = 0, height = 0;
    std::vector<float> values;

    explicit GdalRaster(const std::string& path) {
        GDALAllRegister();
        GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
        if (!dataset)
            return;
        GDALGetGeoTransform(dataset, transform);
        width = GDALGetRasterXSize(dataset);
        height = GDALGetRasterYSize(dataset);
        GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
        nodata = GDALGetRasterNoDataValue(band, nullptr);
        values.resize(size_t(width) * size_t(height));
        if (GDALRasterIO(band, GF_Read, 0, 0, width, height, values.data(), width, height,
                         GDT_Float32, 0, 0) != CE_None)
            values.clear();
        GDALClose(dataset);
    }

    // The sample of the pixel that holds the ground position (x, y); false off the raster.
    bool at(double x, double y, float& value) const {
        const int column = int(std::floor((x - transform[0]) / transform[1]));
        const int line = int(std::floor((y - transform[3]) / transform[5]));
        if (column < 0 || column >= width || line < 0 || line >= height)
            return false;
        value = values[size_t(line) * size_t(width) + size_t(column)];
        return true;
    }
};

std::string readHeader(const std::string& path) {
    std::string header(demlayout::RECORD_LENGTH, ' ');
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file) {
        header.resize(std::fread(&header[0], 1, header.size(), file));
        std::fclose(file);
    }
    return header;
}

} // namespace

struct GdalCase {
    const char* name;
    const char* file;
    // The intact file that GDAL reads, when the case's file is damaged.
    const char* reference;
    int result;
    int profiles;
    bool geographic;
    // Grid points that GDAL reads as nodata.
    int voids;
};

class DemAgainstGdal : public ::testing::TestWithParam<GdalCase> {};

TEST_P(DemAgainstGdal, EverySampleIsGdalsAtTheSamePosition) {
    const GdalCase& c = GetParam();
    const std::string path = FIXTURES + c.file;
    const GdalRaster gdal(FIXTURES + (c.reference ? c.reference : c.file));
    ASSERT_FALSE(gdal.values.empty()) << "GDAL cannot read " << c.file;
    Terrain terrain;
    {
        StreamCapture capture(2);
        ASSERT_EQ(terrain.load(path.c_str()), c.result) << capture.text();
    }
    ASSERT_EQ(terrain.profileCount(), c.profiles);

    // Ground position of grid point (i, j): the south-west corner's easting plus i spacings,
    // the corners' southernmost northing plus j spacings, in the file's units.
    const std::string header = readHeader(path);
    const double dx = demfields::fieldReal(header.data(), demlayout::X_RESOLUTION);
    const double dy = demfields::fieldReal(header.data(), demlayout::Y_RESOLUTION);
    const double west = demfields::fieldReal(header.data(), demlayout::cornerEasting(0));
    double south = 1e300, north = -1e300;
    for (int k = 0; k < demlayout::CORNERS; ++k) {
        const double northing = demfields::fieldReal(header.data(), demlayout::cornerNorthing(k));
        south = std::min(south, northing);
        north = std::max(north, northing);
    }
    const double toGdal = c.geographic ? 1.0 / 3600 : 1.0;
    if (c.geographic) {
        const double latitude = (south + north) / 2 / 3600 * PI / 180;
        EXPECT_NEAR(terrain.profileSpacing(), dx * METRES_PER_ARC_SECOND * std::cos(latitude),
                    1e-3);
        EXPECT_NEAR(terrain.sampleSpacing(), dy * METRES_PER_ARC_SECOND, 1e-3);
    } else {
        EXPECT_EQ(terrain.profileSpacing(), float(dx));
        EXPECT_EQ(terrain.sampleSpacing(), float(dy));
    }

    int compared = 0, voids = 0;
    for (int i = 0; i < terrain.profileCount(); ++i) {
        ASSERT_EQ(terrain.sampleCount(i), terrain.sampleCount(0)) << "profile " << i;
        for (int j = 0; j < terrain.sampleCount(i); ++j) {
            float expected = 0;
            ASSERT_TRUE(gdal.at((west + i * dx) * toGdal, (south + j * dy) * toGdal, expected))
                << "grid point " << i << ", " << j << " is off GDAL's raster";
            const float value = terrain.sample(i, j);
            if (expected == float(gdal.nodata)) {
                EXPECT_TRUE(std::isnan(value)) << "void at " << i << ", " << j;
                ++voids;
            } else {
                EXPECT_NEAR(value, expected, 1e-4 * std::max(1.0f, std::fabs(expected)))
                    << "at " << i << ", " << j;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_EQ(voids, c.voids);
}

// clang-format off
const GdalCase gdalCases[] = {
    {"ZResolutionTenth",  "utm-zres.dem",      nullptr,           0, 24, false, 0},
    {"Geographic",        "geographic.dem",    nullptr,           0, 16, true,  0},
    {"CarriageReturns",   "utm-crlf.dem",      nullptr,           0, 24, false, 0},
    {"ShiftedColumns",    "utm-shifted.dem",   nullptr,           0, 24, false, 0},
    {"Header893",         "utm-header893.dem", nullptr,           0, 24, false, 0},
    {"Header918",         "utm-header918.dem", nullptr,           0, 24, false, 0},
    // The rows that the profiles do not reach and one void inside: GDAL's 108 voids but for
    // its last line of 24, south of the corners.
    {"RowsDiffer",        "utm-rows.dem",      nullptr,           0, 24, false, 84},
    {"EndsEarly",         "utm-truncated.dem", "utm-shifted.dem", 1, 10, false, 0},
    // A header of 892 characters and a line feed, records of 1020 and a line feed, a datum
    // in every profile, packed six-character negatives and runs of voids.
    {"Records1020",       "utm-records1020.dem",        nullptr,  0, 6,  false, 18},
    // The same with profiles of different rows and lengths, one datum below zero: the three
    // voids put in and the rows that the profiles do not reach, GDAL's 39 but for its last
    // line of 8, south of the corners.
    {"Records1020Rows",   "utm-records1020-rows.dem",   nullptr,  0, 8,  false, 31},
    {"Records1020CrLf",   "geographic-records1020.dem", nullptr,  0, 10, true,  2},
    {"Quadrangle",        "utm-quadrangle.dem",         nullptr,  0, 5,  false, 3},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, DemAgainstGdal, ::testing::ValuesIn(gdalCases), CaseName());

// The first valid samples of a quadrangle's first profile: stored 2634, 2623 and 2620 times
// the z resolution 0.07305, plus the profile's datum of 1522.6 metres.
TEST(DemDatum, QuadrangleProfileCountsFromItsDatum) {
    Terrain terrain;
    StreamCapture capture(2);
    ASSERT_EQ(terrain.load((FIXTURES + "utm-quadrangle.dem").c_str()), 0) << capture.text();
    ASSERT_GE(terrain.sampleCount(0), 6);
    for (int j = 0; j < 3; ++j)
        EXPECT_TRUE(std::isnan(terrain.sample(0, j))) << j;
    EXPECT_NEAR(terrain.sample(0, 3), 1715.01, 0.005);
    EXPECT_NEAR(terrain.sample(0, 4), 1714.21, 0.005);
    EXPECT_NEAR(terrain.sample(0, 5), 1713.99, 0.005);
}
