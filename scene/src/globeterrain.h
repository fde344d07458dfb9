// GlobeTerrain: one tile of a global elevation data set, drawn as a lit relief mesh.
#ifndef GLOBETERRAIN_H
#define GLOBETERRAIN_H

#include <QMap>
#include <QtGlobal>
#include <mutex>
#include <shared_mutex>

class GlobeTerrain {
  public:
    static const int MAX_ROWS = 6000;
    static const int NUM_COLS = 10800;

    GlobeTerrain();
    ~GlobeTerrain();
    GlobeTerrain(const GlobeTerrain&) = delete;
    GlobeTerrain& operator=(const GlobeTerrain&) = delete;

    // 0 when the file was read (rows beyond the buffer's 6 000 are ignored), 404 when it
    // cannot be opened (nothing changes).
    int load();
    // Before a successful load it draws nothing and keeps no list for the context.
    void draw();
    void normalAt(int x, int z, float* normal);

  protected:
    // The interior normal, without bounds checks: the point has neighbours on all sides.
    void interiorNormal(int x, int z, float* normal) const;
    // The whole mesh into the list being compiled: compileRows over every strip.
    void compileMesh() const;
    // The strips between rows i and i + 1 for i from first to end - 1, in that order, one
    // vertex array each.
    void compileRows(int first, int end) const;

    qint16* elevationData;
    int elevationNumRow;
    int elevationNumCol;
    static QMap<void*, int> glListNumMap;
    // Guards glListNumMap, shared by every globe of the process.
    static std::mutex listMutex;
    // Held for writing by load, for reading while a list is compiled from the buffer.
    std::shared_mutex bufferLock;
};

#endif
