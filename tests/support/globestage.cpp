// GlobeStage: a stage directory as the globe scene expects it, with its elevation tile.
#include "globestage.h"

#include <QDir>
#include <QtEndian>

namespace {
const char* const TILE = "data/globe/elevation_map/g10g";
const char* const STAGE = "stages/earth";
} // namespace

GlobeStage::GlobeStage() {
    QDir().mkpath(stage.path() + "/" + STAGE);
    // The stage member has already made the temporary root current; this moves on to the stage
    // folder, from which "../.." leads back to that root. The member's destructor restores the
    // directory from before both.
    QDir::setCurrent(path());
}

void GlobeStage::writeTile(const QByteArray& bytes) {
    stage.write(TILE, bytes);
}

QString GlobeStage::tilePath() const {
    return stage.path() + "/" + TILE;
}

QString GlobeStage::path() const {
    return stage.path() + "/" + STAGE;
}

QByteArray GlobeStage::tile(int rows, const std::function<qint16(int, int)>& value) {
    // Two bytes per sample and row after row: sample (1, 0) has index 10800 and starts at byte
    // 21600.
    QByteArray bytes(rows * COLS * 2, '\0');
    auto* out = reinterpret_cast<qint16*>(bytes.data());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < COLS; ++c)
            out[r * COLS + c] = qToLittleEndian(value ? value(r, c) : qint16(100));
    return bytes;
}
