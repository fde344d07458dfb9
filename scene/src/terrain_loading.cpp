// Terrain: reading USGS ASCII DEM files, and the flat grid laid out after an image.
#include "terrain.h"

#include <QByteArray>
#include <QGLWidget>
#include <QImage>
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A file is a sequence of 1024-character records; numbers sit right-aligned in fixed columns.
const int RECORD_LENGTH = 1024;
// A read position past this starts the next record (characters 1020 to 1023 are not read).
const int LAST_FIELD_START = 1018;
const int FIELD = 6;
// Where the elevations start in a profile's first record, and how many fit in it and after.
const int FIRST_SAMPLE = 144;
const int SAMPLES_IN_FIRST_RECORD = 146;
const int SAMPLES_PER_RECORD = 170;
// A profile's first record must reach past its sample count (offset 12, six characters).
const int PROFILE_HEADER = 18;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Text to int over a fixed field of at most nine characters: leading blanks are skipped and
// the number ends at the first character that cannot continue it; no number gives 0.
int fieldInt(const char* text, int width) {
    int k = 0;
    while (k < width && isBlank(text[k]))
        ++k;
    bool negative = false;
    if (k < width && (text[k] == '+' || text[k] == '-'))
        negative = text[k++] == '-';
    int value = 0;
    while (k < width && isDigit(text[k]))
        value = value * 10 + (text[k++] - '0');
    return negative ? -value : value;
}

// Reads a sample field of six characters. Nearly always it holds blanks, an optional minus
// and digits up to its end; such a field is read two characters at a time from a table of
// every pair. Any other text goes the general way of fieldInt, with the same result.
class SampleReader {
  public:
    SampleReader() {
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                Pair pair = {0, OTHER};
                if (a == ' ' && b == ' ')
                    pair = {0, BLANKS};
                else if (a == ' ' && isDigit(char(b)))
                    pair = {std::int8_t(b - '0'), BLANK_DIGIT};
                else if (isDigit(char(a)) && isDigit(char(b)))
                    pair = {std::int8_t((a - '0') * 10 + b - '0'), DIGITS};
                else if (a == ' ' && b == '-')
                    pair = {0, BLANK_MINUS};
                else if (a == '-' && isDigit(char(b)))
                    pair = {std::int8_t(b - '0'), MINUS_DIGIT};
                const char text[2] = {char(a), char(b)};
                std::uint16_t key;
                std::memcpy(&key, text, sizeof key);
                pairs[key] = pair;
            }
        }
        // Which sequences of three pairs are blanks, an optional minus and digits to the end.
        for (int shape = 0; shape < KINDS * KINDS * KINDS; ++shape) {
            const int kinds[3] = {shape / (KINDS * KINDS), shape / KINDS % KINDS, shape % KINDS};
            enum { LEADING, SIGNED, NUMBER } state = LEADING;
            bool negative = false, plain = true;
            for (int kind : kinds) {
                if (kind == DIGITS && state != LEADING) {
                    state = NUMBER;
                } else if (kind == DIGITS || kind == BLANK_DIGIT) {
                    plain = plain && state == LEADING;
                    state = NUMBER;
                } else if (kind == BLANKS) {
                    plain = plain && state == LEADING;
                } else if (kind == BLANK_MINUS || kind == MINUS_DIGIT) {
                    plain = plain && state == LEADING;
                    negative = true;
                    state = kind == BLANK_MINUS ? SIGNED : NUMBER;
                } else {
                    plain = false;
                }
            }
            shapes[shape] = !plain || state == SIGNED ? GENERAL : negative ? NEGATIVE : POSITIVE;
        }
    }

    int read(const char* text) const {
        std::uint16_t keys[3];
        std::memcpy(keys, text, sizeof keys);
        const Pair p0 = pairs[keys[0]], p1 = pairs[keys[1]], p2 = pairs[keys[2]];
        const int shape = shapes[(p0.kind * KINDS + p1.kind) * KINDS + p2.kind];
        if (shape == GENERAL)
            return fieldInt(text, FIELD);
        const int value = p0.value * 10000 + p1.value * 100 + p2.value;
        return shape == NEGATIVE ? -value : value;
    }

  private:
    enum Kind : std::uint8_t { BLANKS, BLANK_DIGIT, DIGITS, BLANK_MINUS, MINUS_DIGIT, OTHER };
    enum Shape : std::uint8_t { GENERAL, POSITIVE, NEGATIVE };
    static const int KINDS = 6;
    struct Pair {
        std::int8_t value;
        Kind kind;
    };
    Pair pairs[65536];
    Shape shapes[KINDS * KINDS * KINDS];
};

const SampleReader& sampleReader() {
    static const SampleReader reader;
    return reader;
}

// Text to double over a fixed field, by the same rules. The exponent may be written with E
// or, as the standard's Fortran writers do, with D: "3.000000D+01" is 30. Read in the C
// locale whatever the process's locale says.
double fieldReal(const char* text, int width) {
    QByteArray number;
    int k = 0;
    while (k < width && isBlank(text[k]))
        ++k;
    if (k < width && (text[k] == '+' || text[k] == '-'))
        number += text[k++];
    int digits = 0;
    while (k < width && isDigit(text[k])) {
        number += text[k++];
        ++digits;
    }
    if (k < width && text[k] == '.') {
        number += text[k++];
        while (k < width && isDigit(text[k])) {
            number += text[k++];
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (k < width && (text[k] == 'E' || text[k] == 'e' || text[k] == 'D' || text[k] == 'd')) {
        int m = k + 1;
        QByteArray exponent("e");
        if (m < width && (text[m] == '+' || text[m] == '-'))
            exponent += text[m++];
        if (m < width && isDigit(text[m])) {
            while (m < width && isDigit(text[m]))
                exponent += text[m++];
            number += exponent;
        }
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}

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

    // The header: the first 1024 characters of the file. Returns the characters read.
    int readHeader(char* record) { return int(std::fread(record, 1, RECORD_LENGTH, file)); }

    // The next record. One that begins with a line feed starts one character later: some
    // files put a line feed after each record. Returns the characters read (short at the end).
    int readRecord(char* record) {
        size_t length = std::fread(record, 1, RECORD_LENGTH, file);
        if (length > 0 && record[0] == '\n') {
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
    // Records are still taken 1024 characters at a time, from fewer and larger reads.
    std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 16);
    DemFile dem(file.get());
    char record[RECORD_LENGTH];
    if (dem.readHeader(record) < RECORD_LENGTH) {
        std::fprintf(stderr, "Error %s: file ends in its header\n", fname);
        replaceGrid(x_res, z_res, useTexture, 0, nullptr, nullptr);
        return 1;
    }

    const int elev_unit_type = fieldInt(record + 535, 5);
    const float elev_unit = elev_unit_type == 1 ? 0.3048f : 1.0f;
    const float xres = toFloat(fieldReal(record + 816, 12));
    const float zres = toFloat(fieldReal(record + 828, 12));
    const int rows = fieldInt(record + 858, 6);
    std::fprintf(stderr, "x_res = %f, z_res = %f\n", xres, zres);
    std::fprintf(stderr, "mapRow = %d\n", rows);
    if (rows < 0) {
        std::fprintf(stderr, "Error %s: profile count %d is out of range\n", fname, rows);
        replaceGrid(xres, zres, useTexture, 0, nullptr, nullptr);
        return 1;
    }

    // Every profile begins a record, so the file cannot hold more profiles than records left.
    const long recordsLeft = (dem.left() + RECORD_LENGTH - 1) / RECORD_LENGTH;
    const int capacity = int(std::min<long>(rows, recordsLeft));
    int* cols = capacity > 0 ? new int[capacity] : nullptr;
    float** elevations = capacity > 0 ? new float*[capacity] : nullptr;
    const SampleReader& samples = sampleReader();
    int complete = 0;
    bool endsEarly = false;
    for (int i = 0; i < rows; ++i) {
        int length = dem.readRecord(record);
        if (i >= capacity || length < PROFILE_HEADER) {
            endsEarly = true;
            break;
        }
        const int count = fieldInt(record + 12, 6);
        if (count < 0) {
            std::fprintf(stderr, "Error %s: profile %d has a sample count of %d\n", fname, i + 1,
                         count);
            break;
        }
        // More samples than the rest of the file can hold end it early without a read.
        const long recordsAfter = (dem.left() + RECORD_LENGTH - 1) / RECORD_LENGTH;
        if (count > SAMPLES_IN_FIRST_RECORD + SAMPLES_PER_RECORD * recordsAfter) {
            endsEarly = true;
            break;
        }
        float* values = new float[count];
        int pos = FIRST_SAMPLE;
        int j = 0;
        while (j < count) {
            if (pos > LAST_FIELD_START) {
                length = dem.readRecord(record);
                pos = 0;
            }
            // The fields of this record that the file holds, up to the profile's end.
            const int fields =
                std::min({count - j, (LAST_FIELD_START - pos) / FIELD + 1, (length - pos) / FIELD});
            if (fields <= 0)
                break;
            for (const int end = j + fields; j < end; ++j, pos += FIELD)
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
