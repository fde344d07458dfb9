// GlobeStage: a stage directory as the globe scene expects it, with its elevation tile.
#ifndef GLOBESTAGE_H
#define GLOBESTAGE_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

#include "fixtures.h"

// A stage directory two levels below the data folder, made the working directory while the
// object lives; the scene reads its tile at ../../data/globe/elevation_map/g10g.
class GlobeStage {
  public:
    // Samples in a tile's row.
    static constexpr int COLS = 10800;

    GlobeStage();
    void writeTile(const QByteArray& bytes);
    QString tilePath() const;
    // The stage directory itself.
    QString path() const;

    // A tile of rows rows whose sample (row, col) is value(row, col), 100 without a value,
    // little-endian.
    static QByteArray tile(int rows, const std::function<qint16(int, int)>& value = {});

  private:
    StageDir stage;
};

#endif
