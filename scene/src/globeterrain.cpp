// GlobeTerrain: reading the elevation tile in bulk, the mesh's display lists and normals.
#include "globeterrain.h"

#include <GL/gl.h>
#include <QFile>
#include <QObject>
#include <QSysInfo>
#include <QtEndian>
#include <cmath>
#include <vector>

#include "glsupport.h"
#include "logging.h"

QMap<void*, int> GlobeTerrain::glListNumMap;
std::mutex GlobeTerrain::listMutex;

namespace {

const char* const ELEVATION_FILE = "../../data/globe/elevation_map/g10g";
const qint16 OCEAN = -500;

// Ends the context-destruction hooks of the list map before the map itself goes, should
// the library be unloaded while contexts live on.
QObject* listWatch() {
    static QObject watch;
    return &watch;
}

} // namespace

GlobeTerrain::GlobeTerrain()
    : elevationData(new qint16[qint64(MAX_ROWS) * NUM_COLS]), elevationNumRow(0),
      elevationNumCol(0) {}

GlobeTerrain::~GlobeTerrain() {
    delete[] elevationData;
}

int GlobeTerrain::load() {
    QFile file(QString::fromLatin1(ELEVATION_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return 404;

    std::unique_lock<std::shared_mutex> locker(bufferLock);
    // Read the samples in bulk straight into the buffer, up to its capacity.
    const qint64 capacity = qint64(MAX_ROWS) * NUM_COLS;
    char* bytes = reinterpret_cast<char*>(elevationData);
    qint64 read = 0;
    while (read < capacity * 2) {
        const qint64 got = file.read(bytes + read, capacity * 2 - read);
        if (got <= 0)
            break;
        read += got;
    }
    qint64 samples = read / 2;
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (qint64 k = 0; k < samples; ++k)
            elevationData[k] = qFromLittleEndian(elevationData[k]);
    }
    for (qint64 k = 0; k < samples; ++k) {
        if (elevationData[k] == OCEAN)
            elevationData[k] = 0;
    }
    // An odd final byte still counts as one value, read as 0, as a data stream gives it.
    if (read % 2 == 1 && samples < capacity)
        elevationData[samples++] = 0;

    const int row = int(samples / NUM_COLS);
    const int col = int(samples % NUM_COLS);
    SCENE_DEBUG() << "read row: " << row;
    SCENE_DEBUG() << "read col: " << col;
    elevationNumRow = row - 1;
    elevationNumCol = NUM_COLS;
    return 0;
}

void GlobeTerrain::draw() {
    void* context = glsupport::currentContextKey();
    if (!context)
        return;
    {
        std::unique_lock<std::mutex> locker(listMutex);
        const int list = glListNumMap.value(context, 0);
        if (list > 0) {
            locker.unlock();
            glCallList(GLuint(list));
            return;
        }
    }

    // The first draw in this context. Only this context's thread builds its list, so the map
    // is only locked to look up and record; the buffer is held against a load meanwhile.
    std::shared_lock<std::shared_mutex> buffer(bufferLock);
    if (elevationNumCol == 0)
        return;
    const GLuint list = glGenLists(1);
    if (list == 0)
        return;
    glNewList(list, GL_COMPILE);
    compileMesh();
    glEndList();
    buffer.unlock();
    {
        std::lock_guard<std::mutex> locker(listMutex);
        glListNumMap.insert(context, int(list));
    }
    glsupport::whenCurrentContextDestroyed(listWatch(), [context] {
        std::lock_guard<std::mutex> forget(listMutex);
        glListNumMap.remove(context);
    });
    glCallList(list);
}

void GlobeTerrain::compileMesh() const {
    const int skip = 1;
    // Each strip goes into the list as one vertex array of float normals and positions,
    // 24 bytes a vertex, in the order of the vertex pairs: row i + skip, then row i.
    std::vector<float> strip;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    for (int i = 1; i < elevationNumRow - 1; i += skip) {
        strip.clear();
        for (int j = 1; j < elevationNumCol - 1; j += skip) {
            for (int row : {i + skip, i}) {
                float normal[3];
                interiorNormal(row, j, normal);
                const double e = elevationData[qint64(row) * elevationNumCol + j];
                strip.insert(strip.end(), {normal[0], normal[1], normal[2], float(j),
                                           float(e / 1000), float(-row)});
            }
        }
        if (strip.empty())
            continue;
        glInterleavedArrays(GL_N3F_V3F, 0, strip.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(strip.size() / 6));
    }
    glPopClientAttrib();
}

void GlobeTerrain::interiorNormal(int x, int z, float* normal) const {
    auto sample = [this](int row, int col) {
        return int(elevationData[qint64(row) * elevationNumCol + col]);
    };
    const int nx = 15 * (sample(x - 1, z) - sample(x + 1, z));
    const int ny = 900;
    const int nz = 15 * (sample(x, z + 1) - sample(x, z - 1));
    const float length = float(std::sqrt(double(nx) * nx + double(ny) * ny + double(nz) * nz));
    normal[0] = float(nx) / length;
    normal[1] = float(ny) / length;
    normal[2] = float(nz) / length;
}

void GlobeTerrain::normalAt(int x, int z, float* normal) {
    std::shared_lock<std::shared_mutex> buffer(bufferLock);
    // Only points with neighbours on all sides within the rows read have a normal; any
    // other point, and every point before a load, gets the upward one.
    if (elevationNumCol == 0 || x < 1 || x >= elevationNumRow || z < 1 ||
        z >= elevationNumCol - 1) {
        normal[0] = 0, normal[1] = 1, normal[2] = 0;
        return;
    }
    interiorNormal(x, z, normal);
}
