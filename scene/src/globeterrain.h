// GlobeTerrain: one tile of a global elevation data set, drawn as a lit relief mesh.
#ifndef GLOBETERRAIN_H
#define GLOBETERRAIN_H

#include <QMap>
#include <QtGlobal>

class GlobeTerrain {
public:
    static const int MAX_ROWS = 6000;
    static const int NUM_COLS = 10800;

    GlobeTerrain();
    ~GlobeTerrain();
    GlobeTerrain(const GlobeTerrain&) = delete;
    GlobeTerrain& operator=(const GlobeTerrain&) = delete;

    int load();
    void draw();
    void normalAt(int x, int z, float* normal);

private:
    qint16* elevationData;
    int elevationNumRow;
    int elevationNumCol;
    static QMap<void*, int> glListNumMap;
};

#endif
