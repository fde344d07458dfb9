// A writer of small USGS ASCII DEM files for the terrain tests, field by field.
#ifndef DEMFIXTURE_H
#define DEMFIXTURE_H

#include <QByteArray>
#include <QVector>

struct DemFixture {
    // Header fields as text, right-aligned into their columns.
    QByteArray unit = "2";
    QByteArray xres = "3.000000D+01";
    QByteArray zres = "3.000000D+01";
    // Empty: the number of profiles.
    QByteArray profileCount;
    // Per profile: the sample count written (empty: the real one).
    QVector<QByteArray> sampleCounts;
    QVector<QVector<int>> profiles;
    bool lineFeeds = false;

    static void put(QByteArray& record, int offset, int width, const QByteArray& text) {
        const QByteArray field = text.rightJustified(width, ' ', true);
        record.replace(offset, width, field);
    }

    QByteArray bytes() const {
        QByteArray out;
        auto append = [&](const QByteArray& record) {
            out += record;
            if (lineFeeds)
                out += '\n';
        };
        QByteArray header(1024, ' ');
        put(header, 0, 20, "test elevations");
        put(header, 534, 6, unit);
        put(header, 816, 12, xres);
        put(header, 828, 12, zres);
        put(header, 840, 12, "1.000000D+00");
        put(header, 852, 6, "1");
        put(header, 858, 6,
            profileCount.isEmpty() ? QByteArray::number(profiles.size()) : profileCount);
        append(header);
        for (int i = 0; i < profiles.size(); ++i) {
            QByteArray record(1024, ' ');
            put(record, 0, 6, "1");
            put(record, 6, 6, QByteArray::number(i + 1));
            const QByteArray count = i < sampleCounts.size() && !sampleCounts[i].isEmpty()
                                         ? sampleCounts[i]
                                         : QByteArray::number(profiles[i].size());
            put(record, 12, 6, count);
            put(record, 18, 6, "1");
            int pos = 144;
            for (int value : profiles[i]) {
                if (pos > 1018) {
                    append(record);
                    record = QByteArray(1024, ' ');
                    pos = 0;
                }
                put(record, pos, 6, QByteArray::number(value));
                pos += 6;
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
