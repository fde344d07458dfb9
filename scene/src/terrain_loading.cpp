// Terrain: reading USGS ASCII DEM files, and the flat grid laid out after an image.
#include "terrain.h"

#include <QGLWidget>
#include <QImage>
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <memory>

#include "demfields.h"
#include "demlayout.h"

namespace {

// Beyond float's range a conversion is undefined; such headers get the largest float.
float toFloat(double value) {
    return float(std::max(-double(FLT_MAX), std::min(value, double(FLT_MAX))));
}

// Reads a DEM file record by record.
class DemFile {
  public:
    explicit DemFile(FILE* file) : file(file) {
        std::fseek(file, 0, SEEK_END);
        size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
    }

    // The header: the file's first record. Returns the characters read.
    int readHeader(char* record) {
        return int(std::fread(record, 1, demlayout::RECORD_LENGTH, file));
    }

    // The next record. One that begins with a line feed starts one character later: some
    // files put a line feed after each record. Returns the characters read (short at the end).
    int readRecord(char* record) {
        size_t length = std::fread(record, 1, demlayout::RECORD_LENGTH, file);
        if (length > 0 && record[0] == demlayout::RECORD_SEPARATOR) {
            std::memmove(record, record + 1, length - 1);
            length = length - 1 + std::fread(record + length - 1, 1, 1, file);
        }
        return int(length);
    }

    // Characters not read yet.
    long left() const { return std::max(0L, size - std::ftell(file)); }

  private:
    FILE* file;
    long size;
};

} // namespace

int Terrain::load(const char* fname) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(fname, "r"), &std::fclose);
    if (!file) {
        std::fprintf(stderr, "Error %s: File not found\n", fname);
        return 404;
    }
    // Records are still taken one at a time, from fewer and larger reads.
    std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
    DemFile dem(file.get());
    char record[demlayout::RECORD_LENGTH];
    if (dem.readHeader(record) < demlayout::RECORD_LENGTH) {
        std::fprintf(stderr, "Error %s: file ends in its header\n", fname);
        replaceGrid(x_res, z_res, useTexture, 0, nullptr, nullptr);
        return 1;
    }

    const int elev_unit_type = demfields::fieldInt(record, demlayout::ELEVATION_UNIT_READ);
    const float elev_unit = elev_unit_type == 1 ? 0.3048f : 1.0f;
    const float xres = toFloat(demfields::fieldReal(record, demlayout::X_RESOLUTION));
    const float zres = toFloat(demfields::fieldReal(record, demlayout::Y_RESOLUTION));
    const int rows = demfields::fieldInt(record, demlayout::PROFILE_COUNT);
    std::fprintf(stderr, "x_res = %f, z_res = %f\n", xres, zres);
    std::fprintf(stderr, "mapRow = %d\n", rows);
    if (rows < 0) {
        std::fprintf(stderr, "Error %s: profile count %d is out of range\n", fname, rows);
        replaceGrid(xres, zres, useTexture, 0, nullptr, nullptr);
        return 1;
    }

    // Every profile begins a record, so the file cannot hold more profiles than records left.
    const long recordsLeft = (dem.left() + demlayout::RECORD_LENGTH - 1) / demlayout::RECORD_LENGTH;
    const int capacity = int(std::min<long>(rows, recordsLeft));
    int* cols = capacity > 0 ? new int[capacity] : nullptr;
    float** elevations = capacity > 0 ? new float*[capacity] : nullptr;
    const demfields::SampleReader& samples = demfields::sampleReader();
    int complete = 0;
    bool endsEarly = false;
    for (int i = 0; i < rows; ++i) {
        int length = dem.readRecord(record);
        if (i >= capacity || length < demlayout::PROFILE_HEADER) {
            endsEarly = true;
            break;
        }
        const int count = demfields::fieldInt(record, demlayout::SAMPLE_COUNT);
        if (count < 0) {
            std::fprintf(stderr, "Error %s: profile %d has a sample count of %d\n", fname, i + 1,
                         count);
            break;
        }
        // More samples than the rest of the file can hold end it early without a read.
        const long recordsAfter =
            (dem.left() + demlayout::RECORD_LENGTH - 1) / demlayout::RECORD_LENGTH;
        if (count >
            demlayout::SAMPLES_IN_FIRST_RECORD + demlayout::SAMPLES_PER_RECORD * recordsAfter) {
            endsEarly = true;
            break;
        }
        float* values = new float[count];
        int pos = demlayout::FIRST_SAMPLE;
        int j = 0;
        while (j < count) {
            if (demlayout::pastLastField(pos)) {
                length = dem.readRecord(record);
                pos = 0;
            }
            // The fields of this record that the file holds, up to the profile's end.
            const int fields = std::min(
                {count - j, (demlayout::LAST_FIELD_START - pos) / demlayout::SAMPLE_WIDTH + 1,
                 (length - pos) / demlayout::SAMPLE_WIDTH});
            if (fields <= 0)
                break;
            for (const int end = j + fields; j < end; ++j, pos += demlayout::SAMPLE_WIDTH)
                values[j] = float(samples.read(record + pos)) * elev_unit;
        }
        if (j < count) {
            delete[] values;
            endsEarly = true;
            break;
        }
        cols[i] = count;
        elevations[i] = values;
        complete = i + 1;
    }
    if (endsEarly)
        std::fprintf(stderr, "Error %s: file ends in profile %d of %d\n", fname, complete + 1,
                     rows);
    replaceGrid(xres, zres, useTexture, complete, cols, elevations);
    return complete == rows ? 0 : 1;
}

int Terrain::loadTexture(const char* fname) {
    const QImage image(QString::fromLocal8Bit(fname));
    std::printf("image.width() = %d, image.height() = %d\n", image.width(), image.height());
    const QImage textureImage = image.isNull() ? QImage() : QGLWidget::convertToGLFormat(image);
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
