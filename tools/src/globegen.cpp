// globegen: writes a synthetic global elevation tile and a world map to go with it.
#include <QCommandLineParser>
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

// Computes an endless relief from hashed noise and samples it twice: as raw elevations for the
// tile and as colours for the map. Both writers call relief with tile coordinates, so coasts and
// mountains fall in the same places in both outputs. The relief depends only on the position and
// fixed seeds, which makes each run repeat the last. The command line is checked in full before
// either file is written.
const int COLS = 10800;
const int FULL_ROWS = 6000;
const qint16 OCEAN = -500;

// Smooth value noise on the unit lattice, from a hash of the lattice corners.
double lattice(int x, int y, unsigned seed) {
    // Unsigned arithmetic wraps around, so large and negative coordinates are fine too. The low 24
    // bits of the hash are scaled to [0, 1], both ends included.
    unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xffffff) / double(0xffffff);
}

double noise(double x, double y, unsigned seed) {
    // Floor rather than a plain cast, since turned coordinates can be negative: -0.3 belongs to
    // cell -1 with a fraction of 0.7.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    // Eases the fraction so that the slope is 0 at both ends and neighbouring cells join without a
    // crease: 0.25 becomes about 0.10, while 0.5 stays 0.5.
    fx = fx * fx * fx * (fx * (fx * 6 - 15) + 10);
    fy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
    const double a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    const double c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

// Octaves of noise from cells of size base down, each turned against the last so that the
// lattice does not show; the result lies in [0, 1].
double fractal(double col, double row, double base, int octaves, unsigned seed) {
    // From a base of 900 the cells shrink to about 443 and then 218, each octave weighing half the
    // one before.
    double sum = 0, weight = 0, w = 1, scale = 1.0 / base, angle = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        const double x = col * std::cos(angle) - row * std::sin(angle);
        const double y = col * std::sin(angle) + row * std::cos(angle);
        // Each octave has its own seed, so a call uses as many consecutive seeds as it has
        // octaves. The calls in relief start far enough apart not to share one.
        sum += w * noise(x * scale, y * scale, seed + unsigned(octave));
        weight += w;
        w *= 0.5;
        scale *= 2.03;
        angle += 0.83;
    }
    // Dividing by the total weight, 1.5 for two octaves, keeps the range at [0, 1]. It needs at
    // least one octave.
    return sum / weight;
}

// Land height above the coast in [0, 1] for a cell of the tile, or a negative value at sea.
double relief(double col, double row) {
    double v = fractal(col, row, 900, 6, 17u);
    // A continent over the region the example's scenario flies over.
    const double dx = (col - 420) / 700, dy = (row - 260) / 450;
    // Raises the ground by 0.28 at column 420, row 260, and by about 0.10 at column 1120 of that
    // row. At the centre, noise of 0.24 is then enough to reach the coast level.
    v += 0.28 * std::exp(-(dx * dx + dy * dy));
    const double coast = 0.52;
    if (v < coast)
        return v - coast;
    // Mountain chains along smooth ridges, rising away from the coast, over rolling hills.
    const double inland = std::min(1.0, (v - coast) / 0.15);
    const double fold = 2 * fractal(col, row, 240, 5, 71u) - 1;
    // The crest is where the noise passes through 0.5, which forms long lines instead of single
    // peaks. Squaring below narrows them.
    const double ridge = 1 - std::fabs(fold);
    const double hills = fractal(col, row, 45, 4, 43u);
    // Far inland, hills of 0.5 and a ridge of 0.8 give 0.15 + 0.448, about 0.6. No factor is
    // negative on land, so the sign alone tells land from sea.
    return std::min(1.0, inland * (0.3 * hills + 0.7 * ridge * ridge));
}

qint16 elevationAt(int col, int row) {
    const double r = relief(col, row);
    if (r < 0)
        return OCEAN;
    // Land lies between 5 and 5205, which fits 16 bits and cannot be mistaken for the ocean value.
    return qint16(std::lround(5 + 5200 * r));
}

// Writes the rows from the top with no header, 21600 bytes each. Fewer rows than the full tile cut
// off the bottom and leave the others unchanged; 0 rows give an empty file.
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
            // Takes the centre of the pixel in tile coordinates: at 1080x600 each pixel spans 10
            // cells, so pixel 0 samples column 5. The height is scaled by the full tile, so the
            // map shows all of it even when fewer rows are written.
            const double r = relief((x + 0.5) * COLS / width, (y + 0.5) * FULL_ROWS / height);
            QRgb colour;
            if (r < 0) {
                // Full depth is reached at r = -1/6; beyond that the blue stays the same.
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

struct Options {
    QString tile, map;
    int rows = 0, width = 0, height = 0;
};

// main turns these into exit statuses: ExitOk into 0, Error into 2, and Run goes on to the
// writing, where a failure gives 1.
enum class ParseResult { Run, ExitOk, Error };

// Parses and checks the command line; on Error, *error says why, on ExitOk the help text has
// been printed.
ParseResult parseOptions(const QStringList& arguments, Options* options, QString* error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes a synthetic global elevation tile, a world map of the same relief, or both.");
    const QCommandLineOption helpOpt = parser.addHelpOption();
    QCommandLineOption tileOpt("tile",
                               "Elevation tile to write: 10800 little-endian 16-bit samples a "
                               "row, ocean at -500.",
                               "path");
    QCommandLineOption rowsOpt("rows", "Rows of the tile (default 6000, the full tile).", "count",
                               QString::number(FULL_ROWS));
    QCommandLineOption mapOpt("map", "World map PNG of the same relief to write.", "path");
    QCommandLineOption sizeOpt("map-size", "Size of the map WIDTHxHEIGHT (default 1080x600).",
                               "size", "1080x600");
    parser.addOptions({tileOpt, rowsOpt, mapOpt, sizeOpt});

    // parse reports a bad option through its result instead of ending the program, which leaves
    // message and status to main.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return ParseResult::Error;
    }
    // Comes before the remaining checks, so that --help works without an output path.
    if (parser.isSet(helpOpt)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return ParseResult::ExitOk;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]);
        return ParseResult::Error;
    }
    options->tile = parser.value(tileOpt);
    options->map = parser.value(mapOpt);
    if (options->tile.isEmpty() && options->map.isEmpty()) {
        *error = "nothing to write: give --tile, --map or both";
        return ParseResult::Error;
    }
    bool ok = false;
    // An option that is not given yields its default text, so "6000" passes through the same check
    // as a typed number.
    options->rows = parser.value(rowsOpt).toInt(&ok);
    if (!ok || options->rows < 0) {
        *error = "--rows needs a number of rows, 0 or more";
        return ParseResult::Error;
    }
    const QStringList size = parser.value(sizeOpt).split('x');
    bool okWidth = false, okHeight = false;
    // Both flags stay false unless there are exactly two parts, so "1080" and "1080x600x3" are
    // refused below.
    if (size.size() == 2) {
        options->width = size[0].toInt(&okWidth);
        options->height = size[1].toInt(&okHeight);
    }
    if (!okWidth || !okHeight || options->width <= 0 || options->height <= 0) {
        *error = "--map-size needs WIDTHxHEIGHT";
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("globegen");
    Options options;
    QString error;
    switch (parseOptions(app.arguments(), &options, &error)) {
    case ParseResult::ExitOk:
        return 0;
    case ParseResult::Error:
        std::fprintf(stderr, "globegen: %s\nglobegen --help lists the options.\n",
                     qPrintable(error));
        return 2;
    case ParseResult::Run:
        break;
    }
    // The tile goes first, and if it fails the map is not attempted.
    if (!options.tile.isEmpty() && !writeTile(options.tile, options.rows))
        return 1;
    if (!options.map.isEmpty() && !writeMap(options.map, options.width, options.height))
        return 1;
    return 0;
}
