// GlobeTerrain: the sample buffer.
#include "globeterrain.h"

QMap<void*, int> GlobeTerrain::glListNumMap;

GlobeTerrain::GlobeTerrain()
    : elevationData(new qint16[qint64(MAX_ROWS) * NUM_COLS]), elevationNumRow(0),
      elevationNumCol(0) {}

GlobeTerrain::~GlobeTerrain() { delete[] elevationData; }

int GlobeTerrain::load() { return -1; }
void GlobeTerrain::draw() {}
void GlobeTerrain::normalAt(int, int, float* normal) {
    normal[0] = 0, normal[1] = 1, normal[2] = 0;
}
