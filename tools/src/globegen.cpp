// globegen: writes a synthetic global elevation tile and a world map to go with it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int COLS = 10800;
const int FULL_ROWS = 6000;
const qint16 OCEAN = -500;

// Smooth value noise on the unit lattice, from a hash of the lattice corners.
double lattice(int x, int y, unsigned seed) {
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xffffff) / double(0xffffff);
}

double noise(double x, double y, unsigned seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    fx = fx * fx * fx * (fx * (fx * 6 - 15) + 10);
    fy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
    const double a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const double c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

// Octaves of noise from cells of size base down, each turned against the last so that the
// lattice does not show; the result lies in [0, 1].
double fractal(double col, double row, double base, int octaves, unsigned seed) {
    double sum = 0, weight = 0, w = 1, scale = 1.0 / base, angle = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        const double x = col * std::cos(angle) - row * std::sin(angle);
        const double y = col * std::sin(angle) + row * std::cos(angle);
        sum += w * noise(x * scale, y * scale, seed + unsigned(octave));
        weight += w;
        w *= 0.5;
        scale *= 2.03;
        angle += 0.83;
    }
    return sum / weight;
}

// Land height above the coast in [0, 1] for a cell of the tile, or a negative value at sea.
double relief(double col, double row) {
    double v = fractal(col, row, 900, 6, 17u);
    // A continent over the region the example's scenario flies over.
    const double dx = (col - 420) / 700, dy = (row - 260) / 450;
    v += 0.28 * std::exp(-(dx * dx + dy * dy));
    const double coast = 0.52;
    if (v < coast)
        return v - coast;
    // Mountain chains along smooth ridges, rising away from the coast, over rolling hills.
    const double inland = std::min(1.0, (v - coast) / 0.15);
    const double fold = 2 * fractal(col, row, 240, 5, 71u) - 1;
    const double ridge = 1 - std::fabs(fold);
    const double hills = fractal(col, row, 45, 4, 43u);
    return std::min(1.0, inland * (0.3 * hills + 0.7 * ridge * ridge));
}

qint16 elevationAt(int col, int row) {
    const double r = relief(col, row);
    if (r < 0)
        return OCEAN;
    return qint16(std::lround(5 + 5200 * r));
}

bool writeTile(const QString& path, int rows) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "globegen: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::vector<qint16> line(COLS);
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < COLS; ++col)
            line[col] = qToLittleEndian(elevationAt(col, row));
        const qint64 bytes = qint64(line.size() * sizeof(qint16));
        if (file.write(reinterpret_cast<const char*>(line.data()), bytes) != bytes) {
            std::fprintf(stderr, "globegen: cannot write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}

bool writeMap(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double r = relief((x + 0.5) * COLS / width, (y + 0.5) * FULL_ROWS / height);
            QRgb colour;
            if (r < 0) {
                const double deep = std::min(1.0, -r * 6);
                colour = qRgb(int(40 - 20 * deep), int(90 - 40 * deep), int(170 - 50 * deep));
            } else if (r < 0.35) {
                colour = qRgb(int(70 + 150 * r), int(130 + 60 * r), int(60 + 20 * r));
            } else if (r < 0.75) {
                colour = qRgb(int(150 + 60 * r), int(130 + 20 * r), int(90 + 30 * r));
            } else {
                colour = qRgb(235, 235, 240);
            }
            image.setPixel(x, y, colour);
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "globegen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

void usage() {
    std::fprintf(stderr,
                 "usage: globegen [--tile PATH] [--rows N] [--map PATH] [--map-size WxH]\n"
                 "  --tile PATH      elevation tile: 10800 little-endian 16-bit samples a row,\n"
                 "                   ocean at -500\n"
                 "  --rows N         rows of the tile (default 6000, the full tile)\n"
                 "  --map PATH       world map PNG of the same relief\n"
                 "  --map-size WxH   size of the map (default 1080x600)\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString tile, map;
    int rows = FULL_ROWS, width = 1080, height = 600;
    const QStringList args = app.arguments();
    for (int k = 1; k < args.size(); ++k) {
        const QString& arg = args[k];
        const bool hasValue = k + 1 < args.size();
        if (arg == "--tile" && hasValue)
            tile = args[++k];
        else if (arg == "--rows" && hasValue)
            rows = args[++k].toInt();
        else if (arg == "--map" && hasValue)
            map = args[++k];
        else if (arg == "--map-size" && hasValue) {
            const QStringList size = args[++k].split('x');
            width = size.size() == 2 ? size[0].toInt() : 0;
            height = size.size() == 2 ? size[1].toInt() : 0;
        } else {
            usage();
            return 2;
        }
    }
    if ((tile.isEmpty() && map.isEmpty()) || rows < 0 || width <= 0 || height <= 0) {
        usage();
        return 2;
    }
    if (!tile.isEmpty() && !writeTile(tile, rows))
        return 1;
    if (!map.isEmpty() && !writeMap(map, width, height))
        return 1;
    return 0;
}
