// Terrain: reading USGS ASCII DEM files, and the flat grid laid out after an image.
#include "terrain.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "demfields.h"
#include "demlayout.h"
#include "qtcompat.h"
#include "regularfile.h"
#include "usablecores.h"

namespace {

// Beyond float's range a conversion is undefined; such headers get the largest float.
float toFloat(double value) {
    return float(std::max(-double(FLT_MAX), std::min(value, double(FLT_MAX))));
}

// Ground distance of one arc-second of latitude on a sphere of the Earth's mean radius.
constexpr double METRES_PER_ARC_SECOND = 6371008.8 * 3.14159265358979323846 / (180.0 * 3600.0);

// The whole file in memory, followed by a record of blanks so that a field read near its end
// stays inside the buffer.
class DemBytes {
  public:
    explicit DemBytes(FILE* file) {
        // The size read up front sizes the buffer; what comes beyond it (or everything, for
        // a file without a size) is read on, block by block, until the file ends.
        std::fseek(file, 0, SEEK_END);
        long capacity = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        if (capacity < 0 || capacity > (1L << 34))
            capacity = 0;
        capacity += demlayout::RECORD_LENGTH;
        bytes.reset(new char[size_t(capacity) + demlayout::RECORD_LENGTH]);
        for (;;) {
            const size_t got = std::fread(bytes.get() + size, 1, size_t(capacity - size), file);
            size += long(got);
            if (size < capacity || got == 0)
                break;
            std::unique_ptr<char[]> larger(
                new char[size_t(2 * capacity) + demlayout::RECORD_LENGTH]);
            std::memcpy(larger.get(), bytes.get(), size_t(size));
            bytes = std::move(larger);
            capacity *= 2;
        }
        std::memset(bytes.get() + size, ' ', demlayout::RECORD_LENGTH);
    }

    const char* at(long pos) const { return bytes.get() + pos; }
    long length() const { return size; }
    // The characters of the record that begins at pos: up to a line end that falls inside a
    // whole record, else a whole record or what is left of the file.
    int recordLength(long pos) const {
        const long feed = lineFeedIn(pos);
        if (feed < 0)
            return int(std::max(0L, std::min<long>(demlayout::RECORD_LENGTH, size - pos)));
        return int(feed > pos && bytes[feed - 1] == demlayout::CARRIAGE_RETURN ? feed - 1 - pos
                                                                               : feed - pos);
    }

    // Where the record after the one that begins at pos would begin: after its line feed when
    // one falls inside a whole record (files of shorter records, such as 1020 characters and a
    // line feed), else a whole record on, where recordStart skips a line end.
    long nextRecord(long pos) const {
        const long feed = lineFeedIn(pos);
        return feed < 0 ? pos + demlayout::RECORD_LENGTH : feed + 1;
    }

    // Where a record that would begin at pos begins: after a line feed, or a carriage return
    // and a line feed, that ends the record before it.
    long recordStart(long pos) const {
        if (pos < size && bytes[pos] == demlayout::CARRIAGE_RETURN && pos + 1 < size &&
            bytes[pos + 1] == demlayout::RECORD_SEPARATOR)
            return pos + 2;
        if (pos < size && bytes[pos] == demlayout::RECORD_SEPARATOR)
            return pos + 1;
        return pos;
    }

  private:
    // The first line feed of the record that begins at pos, within a whole record; -1 if none.
    long lineFeedIn(long pos) const {
        if (pos >= size)
            return -1;
        const void* feed =
            std::memchr(bytes.get() + pos, demlayout::RECORD_SEPARATOR,
                        size_t(std::min<long>(demlayout::RECORD_LENGTH, size - pos)));
        return feed ? long(static_cast<const char*>(feed) - bytes.get()) : -1;
    }

    std::unique_ptr<char[]> bytes;
    long size = 0;
};

// Numbers one after the other, separated by blanks or line ends, from pos to the file's end.
// A number ends at the first character that cannot continue it, so "-32767-32767" is two.
class NumberStream {
  public:
    NumberStream(const DemBytes& file, long pos) : p(file.at(pos)), end(file.at(file.length())) {}

    // False when the text ends, or holds something other than a number, before the next one.
    bool next(double& value) {
        while (p < end && demfields::isBlank(*p))
            ++p;
        const char* start = p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        long integer = 0;
        int digits = 0;
        while (p < end && demfields::isDigit(*p)) {
            if (integer < LONG_MAX / 10 - 10)
                integer = integer * 10 + (*p - '0');
            ++p, ++digits;
        }
        bool plain = true;
        if (p < end && *p == '.') {
            plain = false;
            for (++p; p < end && demfields::isDigit(*p); ++p)
                ++digits;
        }
        if (digits == 0) {
            p = start;
            return false;
        }
        if (p < end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
            const char* q = p + 1;
            if (q < end && (*q == '+' || *q == '-'))
                ++q;
            if (q < end && demfields::isDigit(*q)) {
                while (q < end && demfields::isDigit(*q))
                    ++q;
                p = q;
                plain = false;
            }
        }
        if (plain)
            value = double(*start == '-' ? -integer : integer);
        else
            value = demfields::fieldReal(start, int(p - start));
        return true;
    }

    long position(const DemBytes& file) const { return long(p - file.at(0)); }

  private:
    const char* p;
    const char* end;
};

// An int from a number read as a double, kept in range.
int toInt(double value) {
    return int(std::max(double(INT_MIN), std::min(value, double(INT_MAX))));
}

// True when a profile's first record holds its row, column, sample count and column count
// in their fixed columns, each number ending at its field's last character.
bool fixedColumns(const char* record) {
    for (demlayout::Field field : {demlayout::PROFILE_ROW, demlayout::PROFILE_COLUMN,
                                   demlayout::SAMPLE_COUNT, demlayout::SAMPLE_COLUMNS}) {
        if (!demfields::isDigit(record[field.offset + field.width - 1]))
            return false;
    }
    return true;
}

// True when a profile of row 1 and column 1, the first of a file, begins at pos: in its fixed
// columns when aligned, else as its first two numbers.
bool firstProfileAt(const DemBytes& file, long pos, bool aligned) {
    pos = file.recordStart(pos);
    if (pos >= file.length())
        return false;
    if (aligned)
        return fixedColumns(file.at(pos)) &&
               demfields::fieldInt(file.at(pos), demlayout::PROFILE_ROW) == 1 &&
               demfields::fieldInt(file.at(pos), demlayout::PROFILE_COLUMN) == 1;
    NumberStream numbers(file, pos);
    double row = 0, column = 0;
    return numbers.next(row) && numbers.next(column) && row == 1 && column == 1 &&
           numbers.position(file) - pos <= 2 * demlayout::SAMPLE_WIDTH;
}

// The length of the header: a whole record, up to its line feed when that ends a shorter
// record, or one of the older shorter ones when the first profile follows that directly; 0
// when the file ends inside its header.
long headerLength(const DemBytes& file) {
    if (file.length() > demlayout::RECORD_LENGTH &&
        firstProfileAt(file, demlayout::RECORD_LENGTH, true))
        return demlayout::RECORD_LENGTH;
    const long feed = file.nextRecord(0);
    if (feed < demlayout::RECORD_LENGTH && feed >= demlayout::SHORTEST_HEADER &&
        file.length() > feed && firstProfileAt(file, feed, false))
        return feed;
    for (int length : demlayout::SHORT_HEADER_LENGTHS) {
        if (file.length() > length && firstProfileAt(file, length, false))
            return length;
    }
    return file.length() >= demlayout::RECORD_LENGTH ? demlayout::RECORD_LENGTH : 0;
}

// What the header says about positions and elevations.
struct Geometry {
    float xres;
    float zres;
    // Elevations: stored integer times resolution, then times unit.
    double resolution;
    float unit;
    // Northing of the grid's first row and last row, from the corners, in the file's units,
    // and the spacing of rows in the same units; no placement when the corners span nothing.
    double south;
    double north;
    double rowSpacing;
};

Geometry readGeometry(const char* header) {
    Geometry g;
    const int elev_unit_type = demfields::fieldInt(header, demlayout::ELEVATION_UNIT_READ);
    g.unit = elev_unit_type == 1 ? 0.3048f : 1.0f;
    g.resolution = demfields::fieldReal(header, demlayout::Z_RESOLUTION);
    if (g.resolution == 0)
        g.resolution = 1;
    const double xres = demfields::fieldReal(header, demlayout::X_RESOLUTION);
    const double yres = demfields::fieldReal(header, demlayout::Y_RESOLUTION);
    g.rowSpacing = yres;
    g.south = std::numeric_limits<double>::infinity();
    g.north = -g.south;
    for (int c = 0; c < demlayout::CORNERS; ++c) {
        const double northing = demfields::fieldReal(header, demlayout::cornerNorthing(c));
        g.south = std::min(g.south, northing);
        g.north = std::max(g.north, northing);
    }
    // Geographic files give spacing and positions in arc-seconds: the spacing becomes metres
    // on the ground at the grid's centre latitude. A blank system field is not geographic.
    const demlayout::Field system = demlayout::PLANIMETRIC_SYSTEM;
    const bool systemWritten = demfields::isDigit(header[system.offset + system.width - 1]);
    const int groundUnit = demfields::fieldInt(header, demlayout::GROUND_UNIT);
    if (systemWritten && demfields::fieldInt(header, system) == demlayout::GEOGRAPHIC &&
        groundUnit == demlayout::ARC_SECONDS) {
        const double latitude = (g.south + g.north) / 2 / 3600 * 3.14159265358979323846 / 180;
        g.xres = toFloat(xres * METRES_PER_ARC_SECOND * std::cos(latitude));
        g.zres = toFloat(yres * METRES_PER_ARC_SECOND);
    } else {
        g.xres = toFloat(xres);
        g.zres = toFloat(yres);
    }
    return g;
}

// Puts profiles that start at different rows, or differ in length, at their rows in one grid
// spanning the header's corners, with voids where a profile does not reach. A rectangular
// grid, or one whose corners or positions say nothing, stays as read.
void placeProfiles(const Geometry& g, int rows, int* cols, float** elevations,
                   const std::vector<double>& northings) {
    if (rows == 0 || !(g.rowSpacing > 0) || !(g.north > g.south) ||
        !((g.north - g.south) / g.rowSpacing < 1e7))
        return;
    std::vector<long> offsets(static_cast<size_t>(rows));
    bool rectangular = true;
    long lowest = 0, highest = std::lround((g.north - g.south) / g.rowSpacing) + 1;
    int longest = 0;
    for (int i = 0; i < rows; ++i) {
        const double offset = (northings[size_t(i)] - g.south) / g.rowSpacing;
        if (!(std::fabs(offset) < 1e7))
            return;
        offsets[size_t(i)] = std::lround(offset);
        rectangular = rectangular && offsets[size_t(i)] == 0 && cols[i] == cols[0];
        lowest = std::min(lowest, offsets[size_t(i)]);
        highest = std::max(highest, offsets[size_t(i)] + cols[i]);
        longest = std::max(longest, cols[i]);
    }
    const long span = highest - lowest;
    // Corners far beyond what the profiles hold are taken for damage.
    if (rectangular || span > 4L * longest + 64)
        return;
    const float none = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < rows; ++i) {
        float* grid = new float[size_t(span)];
        std::fill(grid, grid + span, none);
        std::copy(elevations[i], elevations[i] + cols[i], grid + (offsets[size_t(i)] - lowest));
        delete[] elevations[i];
        elevations[i] = grid;
        cols[i] = int(span);
    }
}

// Elevations from stored samples: voids, the header's resolution and unit, and the profile's
// local datum, the elevation that its stored samples count from.
struct Elevations {
    bool unitResolution;
    double resolution;
    float unit;
    double datum = 0;
    float operator()(int stored) const {
        if (stored <= demlayout::VOID_LIMIT)
            return std::numeric_limits<float>::quiet_NaN();
        if (datum != 0)
            return float(double(stored) * resolution + datum) * unit;
        return unitResolution ? float(stored) * unit : float(double(stored) * resolution) * unit;
    }

    Elevations from(double profileDatum) const {
        Elevations profile = *this;
        profile.datum = std::isfinite(profileDatum) ? profileDatum : 0;
        return profile;
    }
};

// The samples of a profile in fixed columns whose first record begins at start, up to count
// of them, record after record: read into values when Read, else only counted. Returns how
// many the file holds; start is left at the profile's last record.
template <bool Read>
int fixedSamples(const DemBytes& dem, long& start, int count, float* values,
                 const Elevations& elevation) {
    const demfields::SampleReader& samples = demfields::sampleReader();
    const char* record = dem.at(start);
    int length = dem.recordLength(start);
    int at = demlayout::FIRST_SAMPLE;
    int j = 0;
    while (j < count) {
        if (demlayout::pastLastField(at)) {
            start = dem.recordStart(dem.nextRecord(start));
            record = dem.at(start);
            length = dem.recordLength(start);
            at = 0;
        }
        // The fields of this record that the file holds, up to the profile's end.
        const int fields =
            std::min({count - j, (demlayout::LAST_FIELD_START - at) / demlayout::SAMPLE_WIDTH + 1,
                      (length - at) / demlayout::SAMPLE_WIDTH});
        if (fields <= 0)
            break;
        if (Read) {
            for (const int end = j + fields; j < end; ++j, at += demlayout::SAMPLE_WIDTH)
                values[j] = elevation(samples.read(record + at));
        } else {
            j += fields;
            at += fields * demlayout::SAMPLE_WIDTH;
        }
    }
    return j;
}

// A profile in fixed columns whose samples are read after the walk over the file.
struct Deferred {
    long start;
    int count;
    float* values;
    int profile;
};

// Reads the deferred profiles' samples and first northings, large files on several threads
// at once: each profile is read on its own from its records, into its own places.
void readDeferred(const DemBytes& dem, const std::vector<Deferred>& deferred,
                  const Elevations& elevation, std::vector<double>& northings) {
    auto readRange = [&](std::size_t first, std::size_t end) {
        for (std::size_t k = first; k < end; ++k) {
            long start = deferred[k].start;
            northings[std::size_t(deferred[k].profile)] =
                demfields::fieldReal(dem.at(start), demlayout::FIRST_NORTHING);
            const double datum = demfields::fieldReal(dem.at(start), demlayout::DATUM_ELEVATION);
            fixedSamples<true>(dem, start, deferred[k].count, deferred[k].values,
                               elevation.from(datum));
        }
    };
    std::size_t samples = 0;
    for (const Deferred& profile : deferred)
        samples += std::size_t(profile.count);
    // A thread pays for itself on a quarter of a million samples or so.
    const std::size_t threads = std::min<std::size_t>(
        {std::size_t(usableCores()), 8, samples / 250000 + 1, deferred.size()});
    if (threads <= 1) {
        readRange(0, deferred.size());
        return;
    }
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(readRange, deferred.size() * t / threads,
                             deferred.size() * (t + 1) / threads);
    readRange(0, deferred.size() / threads);
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace

int Terrain::load(const char* fname) {
    QString reason;
    std::unique_ptr<FILE, int (*)(FILE*)> file(regularfile::openStream(fname, &reason),
                                               &std::fclose);
    if (!file) {
        // A name that does not open as a file is "not found"; a file of another kind is named.
        if (QFileInfo::exists(QString::fromLocal8Bit(fname)))
            std::fprintf(stderr, "Error %s: %s\n", fname, qPrintable(reason));
        else
            std::fprintf(stderr, "Error %s: File not found\n", fname);
        return 404;
    }
    const DemBytes dem(file.get());
    file.reset();
    const long headerEnd = headerLength(dem);
    if (headerEnd == 0) {
        std::fprintf(stderr, "Error %s: file ends in its header\n", fname);
        replaceGrid(x_res, z_res, useTexture, 0, nullptr, nullptr);
        return 1;
    }

    const Geometry g = readGeometry(dem.at(0));
    const int rows = demfields::fieldInt(dem.at(0), demlayout::PROFILE_COUNT);
    std::fprintf(stderr, "x_res = %f, z_res = %f\n", g.xres, g.zres);
    std::fprintf(stderr, "mapRow = %d\n", rows);
    if (rows < 0) {
        std::fprintf(stderr, "Error %s: profile count %d is out of range\n", fname, rows);
        replaceGrid(g.xres, g.zres, useTexture, 0, nullptr, nullptr);
        return 1;
    }

    // Every profile takes at least its nine numbers, so the file cannot hold more profiles
    // than that allows.
    const long left = dem.length() - headerEnd;
    const int capacity = int(std::min<long>(rows, left / (2 * demlayout::PROFILE_NUMBERS) + 1));
    int* cols = capacity > 0 ? new int[capacity] : nullptr;
    float** elevations = capacity > 0 ? new float*[capacity] : nullptr;
    std::vector<double> northings;
    northings.reserve(size_t(capacity));
    const Elevations elevation{g.resolution == 1, g.resolution, g.unit};
    // Profiles in fixed columns are walked first, their samples read after the walk.
    std::vector<Deferred> deferred;
    int complete = 0;
    bool endsEarly = false;
    // Profiles whose numbers are not in their columns are read as numbers in order, and so are
    // all after them.
    bool inOrder = false;
    long pos = headerEnd;
    for (int i = 0; i < rows; ++i) {
        long start = dem.recordStart(pos);
        // What is left of the file, not of the record: numbers written one to a line are read
        // in order over line ends.
        const long length = dem.length() - start;
        if (i >= capacity || length < demlayout::PROFILE_HEADER) {
            endsEarly = true;
            break;
        }
        inOrder = inOrder || !fixedColumns(dem.at(start));
        int count = 0;
        double northing = 0, datum = 0;
        NumberStream numbers(dem, start);
        if (inOrder) {
            double header[demlayout::PROFILE_NUMBERS];
            int read = 0;
            while (read < demlayout::PROFILE_NUMBERS && numbers.next(header[read]))
                ++read;
            if (read < demlayout::PROFILE_NUMBERS) {
                endsEarly = true;
                break;
            }
            count = toInt(header[2]);
            northing = header[5];
            datum = header[6];
        } else {
            count = demfields::fieldInt(dem.at(start), demlayout::SAMPLE_COUNT);
            // Read with the samples, after the walk.
        }
        if (count < 0) {
            std::fprintf(stderr, "Error %s: profile %d has a sample count of %d\n", fname, i + 1,
                         count);
            break;
        }
        // More samples than the rest of the file can hold end it early without a read; six
        // characters hold one sample, whatever the records' length.
        const long after = dem.length() - start;
        const long fixedRoom = after / demlayout::SAMPLE_WIDTH + 1;
        if (count > (inOrder ? after / 2 + 1 : fixedRoom)) {
            endsEarly = true;
            break;
        }
        float* values = new float[count];
        int j = 0;
        if (inOrder) {
            const Elevations profile = elevation.from(datum);
            for (double value; j < count && numbers.next(value); ++j)
                values[j] = profile(toInt(value));
            pos = numbers.position(dem);
        } else {
            const long first = start;
            j = fixedSamples<false>(dem, start, count, nullptr, elevation);
            pos = dem.nextRecord(start);
            if (j == count)
                deferred.push_back({first, count, values, i});
        }
        if (j < count) {
            delete[] values;
            endsEarly = true;
            break;
        }
        cols[i] = count;
        elevations[i] = values;
        northings.push_back(northing);
        complete = i + 1;
    }
    readDeferred(dem, deferred, elevation, northings);
    if (endsEarly)
        std::fprintf(stderr, "Error %s: file ends in profile %d of %d\n", fname, complete + 1,
                     rows);
    placeProfiles(g, complete, cols, elevations, northings);
    replaceGrid(g.xres, g.zres, useTexture, complete, cols, elevations);
    return complete == rows ? 0 : 1;
}

int Terrain::loadTexture(const char* fname) {
    QImage image;
    QFile file;
    QString reason;
    if (regularfile::open(&file, QString::fromLocal8Bit(fname), {}, &reason))
        image.load(&file, nullptr);
    else if (QFileInfo::exists(QString::fromLocal8Bit(fname)))
        std::fprintf(stderr, "Error %s: %s\n", fname, qPrintable(reason));
    std::printf("image.width() = %d, image.height() = %d\n", image.width(), image.height());
    const QImage textureImage = image.isNull() ? QImage() : qtcompat::toGLFormat(image);
    std::printf("textureImage.width() = %d, textureImage.height() = %d\n", textureImage.width(),
                textureImage.height());

    const float res = 30;
    const int rows = int(float(textureImage.height()) / res);
    const int samples = int(float(textureImage.width()) / res);
    int* cols = rows > 0 ? new int[rows] : nullptr;
    float** elevations = rows > 0 ? new float*[rows] : nullptr;
    for (int i = 0; i < rows; ++i) {
        cols[i] = samples;
        elevations[i] = new float[samples]();
    }
    replaceGrid(res, res, true, rows, cols, elevations);
    return 0;
}
