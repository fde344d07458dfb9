// GlobeTerrain: reading the elevation tile in bulk, the mesh's display lists and normals.
#include "globeterrain.h"

#include <GL/gl.h>
#include <QFile>
#include <QObject>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <vector>

#include "contextcache.h"
#include "glsupport.h"
#include "logging.h"
#include "regularfile.h"
#include "sharedlists.h"

QMap<void*, int> GlobeTerrain::glListNumMap;
std::mutex GlobeTerrain::listMutex;

namespace {

const char* const ELEVATION_FILE = "../../data/globe/elevation_map/g10g";
const qint16 OCEAN = -500;
// Fewer strips than this to a band are not worth a helper context.
const int BAND_STRIPS = 8;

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
    QFile file;
    QString reason;
    if (!regularfile::open(&file, QString::fromLatin1(ELEVATION_FILE), {}, &reason))
        return 404;

    std::unique_lock<std::shared_mutex> locker(bufferLock);
    // Read the samples in bulk straight into the buffer, up to its capacity, in blocks small
    // enough to stay in the cache while their ocean samples become 0: one walk over the
    // buffer instead of a read followed by a second pass.
    const qint64 capacity = qint64(MAX_ROWS) * NUM_COLS;
    const qint64 block = qint64(256) * 1024;
    char* bytes = reinterpret_cast<char*>(elevationData);
    qint64 read = 0;
    qint64 samples = 0;
    while (read < capacity * 2) {
        const qint64 got = file.read(bytes + read, std::min(block, capacity * 2 - read));
        if (got <= 0)
            break;
        read += got;
        for (qint64 k = samples; k < read / 2; ++k) {
            const qint16 value = qFromLittleEndian(elevationData[k]);
            elevationData[k] = value == OCEAN ? qint16(0) : value;
        }
        samples = read / 2;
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
    // The first draw in this context. Only this context's thread builds its list, so the map
    // is only locked to look up and record; the buffer is held against a load meanwhile.
    bool drawn = false;
    auto compile = [this, &drawn] {
        std::shared_lock<std::shared_mutex> buffer(bufferLock);
        if (elevationNumCol == 0)
            return 0;
        const GLuint list = glGenLists(1);
        if (list == 0)
            return 0;
        // A large mesh is compiled in bands of strips, one list each, on helper contexts, sixteen
        // bands per core so that the first ones are soon there; the one list calls them in
        // order. They read the buffer under this lock. The first frame draws each band as
        // soon as it is there, in order, while the later ones are still compiled.
        const int strips = std::max(0, elevationNumRow - 2);
        const int threads = sharedlists::parallelism();
        const int bands =
            threads > 1 ? std::min(16 * threads, std::max(1, strips / BAND_STRIPS)) : 1;
        std::vector<unsigned> bandLists;
        if (bands > 1) {
            bandLists = sharedlists::compile(
                bands,
                [this, strips, bands](int k) {
                    compileRows(1 + int(qint64(strips) * k / bands),
                                1 + int(qint64(strips) * (k + 1) / bands));
                },
                [](int, unsigned band) { glCallList(band); });
            drawn = true;
        }
        glNewList(list, GL_COMPILE);
        if (bandLists.empty())
            compileMesh();
        for (unsigned band : bandLists)
            glCallList(band);
        glEndList();
        return int(list);
    };
    const int list =
        ContextCache(glListNumMap, listMutex, listWatch()).findOrBuild(context, compile);
    if (list > 0 && !drawn)
        glCallList(GLuint(list));
}

void GlobeTerrain::compileMesh() const {
    compileRows(1, elevationNumRow - 1);
}

void GlobeTerrain::compileRows(int first, int end) const {
    const int skip = 1;
    // Each strip goes into the list as one vertex array of float normals and positions,
    // 24 bytes a vertex, in the order of the vertex pairs: row i + skip, then row i. The
    // array is written in place, strip after strip, and handed to OpenGL once. A row's
    // vertices are worked out once: a strip's upper row is the next strip's lower one.
    const int pairs = std::max(0, (elevationNumCol - 2 + skip - 1) / skip);
    std::vector<float> strip(std::size_t(pairs) * 12);
    std::vector<float> lower(std::size_t(pairs) * 6), upper(std::size_t(pairs) * 6);
    const auto rowVertices = [this](int row, float* out) {
        for (int j = 1; j < elevationNumCol - 1; j += skip) {
            interiorNormal(row, j, out);
            const double e = elevationData[qint64(row) * elevationNumCol + j];
            out[3] = float(j);
            out[4] = float(e / 1000);
            out[5] = float(-row);
            out += 6;
        }
    };
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glInterleavedArrays(GL_N3F_V3F, 0, strip.data());
    if (first < end && pairs > 0)
        rowVertices(first, lower.data());
    for (int i = first; i < end && pairs > 0; i += skip) {
        rowVertices(i + skip, upper.data());
        float* out = strip.data();
        for (int k = 0; k < pairs; ++k) {
            std::copy(&upper[std::size_t(k) * 6], &upper[std::size_t(k) * 6 + 6], out);
            std::copy(&lower[std::size_t(k) * 6], &lower[std::size_t(k) * 6 + 6], out + 6);
            out += 12;
        }
        glDrawArrays(GL_TRIANGLE_STRIP, 0, GLsizei(pairs * 2));
        lower.swap(upper);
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
