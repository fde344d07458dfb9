// A writer of small USGS ASCII DEM files for the terrain tests, field by field.
#ifndef DEMFIXTURE_H
#define DEMFIXTURE_H

#include <QByteArray>
#include <QVector>

#include "demlayout.h"

struct DemFixture {
    // Header fields as text, right-aligned into their columns.
    QByteArray unit = "2";
    QByteArray xres = "3.000000D+01";
    QByteArray zres = "3.000000D+01";
    // The resolution of the elevations.
    QByteArray zresolution = "1.000000D+00";
    // Empty: the number of profiles.
    QByteArray profileCount;
    // Per profile: the sample count written (empty: the real one).
    QVector<QByteArray> sampleCounts;
    QVector<QVector<int>> profiles;
    bool lineFeeds = false;
    // A carriage return before each line feed.
    bool carriageReturns = false;

    static void put(QByteArray& record, demlayout::Field field, const QByteArray& text) {
        record.replace(field.offset, field.width, text.rightJustified(field.width, ' ', true));
    }

    QByteArray bytes() const {
        QByteArray out;
        auto append = [&](const QByteArray& record) {
            out += record;
            if (lineFeeds && carriageReturns)
                out += demlayout::CARRIAGE_RETURN;
            if (lineFeeds)
                out += demlayout::RECORD_SEPARATOR;
        };
        QByteArray header(demlayout::RECORD_LENGTH, ' ');
        put(header, {demlayout::FILE_NAME.offset, 20}, "test elevations");
        put(header, demlayout::ELEVATION_UNIT, unit);
        put(header, demlayout::X_RESOLUTION, xres);
        put(header, demlayout::Y_RESOLUTION, zres);
        put(header, demlayout::Z_RESOLUTION, zresolution);
        put(header, demlayout::PROFILE_ROWS, "1");
        put(header, demlayout::PROFILE_COUNT,
            profileCount.isEmpty() ? QByteArray::number(profiles.size()) : profileCount);
        append(header);
        for (int i = 0; i < profiles.size(); ++i) {
            QByteArray record(demlayout::RECORD_LENGTH, ' ');
            put(record, demlayout::PROFILE_ROW, "1");
            put(record, demlayout::PROFILE_COLUMN, QByteArray::number(i + 1));
            const QByteArray count = i < sampleCounts.size() && !sampleCounts[i].isEmpty()
                                         ? sampleCounts[i]
                                         : QByteArray::number(profiles[i].size());
            put(record, demlayout::SAMPLE_COUNT, count);
            put(record, demlayout::SAMPLE_COLUMNS, "1");
            int pos = demlayout::FIRST_SAMPLE;
            for (int value : profiles[i]) {
                if (demlayout::pastLastField(pos)) {
                    append(record);
                    record = QByteArray(demlayout::RECORD_LENGTH, ' ');
                    pos = 0;
                }
                put(record, {pos, demlayout::SAMPLE_WIDTH}, QByteArray::number(value));
                pos += demlayout::SAMPLE_WIDTH;
            }
            append(record);
        }
        return out;
    }

    // A grid of rows profiles with cols samples, every elevation the same.
    static DemFixture flat(int rows, int cols, int elevation) {
        DemFixture dem;
        dem.profiles = QVector<QVector<int>>(rows, QVector<int>(cols, elevation));
        return dem;
    }
};

#endif
