// ScreenLayout: reading layout documents and making the walls' layout.
#include "config/screenlayout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

#include "base/report.h"
#include "config/jsondocument.h"

namespace {

const double pi = 3.141592653589793;

// Reads one layout document, keeping the first problem with its path in the document.
class LayoutReader {
  public:
    // The size a screen gets when its object has no "size" key.
    explicit LayoutReader(const QSize& defaultSize) : defaultSize(defaultSize) {}

    // Fills *layout as it goes, so a failure leaves it partly read; parseScreenLayout therefore
    // hands in a layout of its own. Keys that are absent leave the fields at the values they had.
    bool read(const QJsonObject& root, ScreenLayout* layout);
    QString problem;

  private:
    // Returns false so that a check can record its problem and leave in one statement. Each caller
    // passes that false straight up, which is why the first problem is the one kept.
    bool fail(const QString& path, const QString& reason) {
        problem = path + ": " + reason;
        return false;
    }
    bool onlyKeys(const QJsonObject& object, const QString& path, const QStringList& keys);
    bool number(const QJsonValue& value, const QString& path, double low, double high, double* out);
    bool wholeNumber(const QJsonValue& value, const QString& path, int low, int high, int* out);
    bool vector(const QJsonValue& value, const QString& path, int count, double* out);
    bool screen(const QJsonValue& value, const QString& path, const QPoint& next,
                LayoutScreen* out);
    bool tracker(const QJsonValue& value, const QString& path, TrackerBinding* out);
    bool fileNamePart(const QString& name, const QString& path);

    QSize defaultSize;
};

// "<x> is out of range: it needs <low> to <high>", the bounds written as whole numbers or not
// as their type is.
template <typename Bound> QString outOfRange(double x, Bound low, Bound high) {
    // The leading :: reaches the function of two arguments outside this namespace, which the
    // template's name hides here. With int bounds the range reads "1 to 16384"; with double bounds
    // it may read "1e-09 to 1e+09".
    return ::outOfRange(QStringLiteral("%1").arg(x), QStringLiteral("%1 to %2").arg(low).arg(high));
}

// The document's root has an empty path, so its keys stand without a leading dot: "head", but
// "screens[0].size" further down.
QString join(const QString& path, const QString& key) {
    return path.isEmpty() ? key : path + "." + key;
}

// Without this check a misspelt optional key would go unnoticed and its default would be used. The
// message points at the key itself and lists the ones allowed in that object.
bool LayoutReader::onlyKeys(const QJsonObject& object, const QString& path,
                            const QStringList& keys) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!keys.contains(it.key()))
            return fail(join(path, it.key()),
                        QStringLiteral("unknown key (known here: %1)").arg(keys.join(", ")));
    return true;
}

bool LayoutReader::number(const QJsonValue& value, const QString& path, double low, double high,
                          double* out) {
    if (!value.isDouble())
        return fail(path, QStringLiteral("needs a number"));
    // *out is written after the range check, so a refused number leaves the earlier value in
    // place.
    const double x = value.toDouble();
    if (!within(x, low, high))
        return fail(path, outOfRange(x, low, high));
    *out = x;
    return true;
}

bool LayoutReader::wholeNumber(const QJsonValue& value, const QString& path, int low, int high,
                               int* out) {
    // 800 and 800.0 both pass, 800.5 does not, since JSON numbers arrive as doubles. The range is
    // checked on the double before the cast, because converting a double that int cannot hold is
    // undefined.
    if (!value.isDouble() || value.toDouble() != std::floor(value.toDouble()))
        return fail(path, QStringLiteral("needs a whole number"));
    const double x = value.toDouble();
    if (!within(x, low, high))
        return fail(path, outOfRange(x, low, high));
    *out = int(x);
    return true;
}

bool LayoutReader::vector(const QJsonValue& value, const QString& path, int count, double* out) {
    // toArray gives an empty array for a value of another type, so the type is tested together
    // with the length. Elements are written one by one: when the third is bad, the first two are
    // already in out.
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != count)
        return fail(path, QStringLiteral("needs an array of %1 numbers").arg(count));
    for (int i = 0; i < count; ++i)
        if (!number(array[i], QStringLiteral("%1[%2]").arg(path).arg(i), -1e9, 1e9, &out[i]))
            return false;
    return true;
}

// A screen's name becomes part of the names of its picture files (<output>-<name>.png): it
// may not leave the output's folder, hide its end or exceed a sane length.
bool LayoutReader::fileNamePart(const QString& name, const QString& path) {
    const QString why = QStringLiteral(": a screen's name becomes part of file names");
    if (name.contains(QLatin1Char('/')))
        return fail(path, QStringLiteral("holds \"/\"") + why);
    if (name.contains(QLatin1String("..")))
        return fail(path, QStringLiteral("holds \"..\"") + why);
    // Taken as code points rather than UTF-16 units, so that a character outside the basic plane
    // counts once, both towards the length limit and in the position reported. That position
    // counts from 1: a line feed after "ab" is reported as U+000a at character 3.
    const QVector<uint> characters = name.toUcs4();
    for (int i = 0; i < characters.size(); ++i)
        if (QChar::category(characters[i]) == QChar::Other_Control)
            return fail(path, QStringLiteral("holds the control character U+%1 at character %2")
                                      .arg(characters[i], 4, 16, QLatin1Char('0'))
                                      .arg(i + 1) +
                                  why);
    if (characters.size() > maxScreenNameLength)
        return fail(path, QStringLiteral("has %1 characters, %2 at most")
                              .arg(characters.size())
                              .arg(maxScreenNameLength));
    return true;
}

// Reads one screen into *out. The name and the three corners are required; size, position and rank
// fall back to defaultSize, next and the rank *out already has. The corners are tested for width,
// height and angle in that order, since each test relies on the one before.
bool LayoutReader::screen(const QJsonValue& value, const QString& path, const QPoint& next,
                          LayoutScreen* out) {
    if (!value.isObject())
        return fail(path, QStringLiteral("needs an object"));
    const QJsonObject object = value.toObject();
    if (!onlyKeys(object, path,
                  {"name", "lower_left", "lower_right", "upper_left", "size", "position", "rank"}))
        return false;
    if (!object.contains("name"))
        return fail(join(path, "name"), QStringLiteral("missing: every screen needs a name"));
    if (!object["name"].isString() || object["name"].toString().isEmpty())
        return fail(join(path, "name"), QStringLiteral("needs a string that is not empty"));
    out->name = object["name"].toString();
    if (!fileNamePart(out->name, join(path, "name")))
        return false;
    // The two arrays run in parallel: the key at index i is read into the target at index i, so
    // they must keep the same order.
    const QString corners[] = {"lower_left", "lower_right", "upper_left"};
    double* targets[] = {out->corners.lowerLeft, out->corners.lowerRight, out->corners.upperLeft};
    for (int i = 0; i < 3; ++i) {
        const QString key = corners[i];
        if (!object.contains(key))
            return fail(join(path, key), QStringLiteral("missing corner: every screen needs "
                                                        "lower_left, lower_right and upper_left"));
        if (!vector(object[key], join(path, key), 3, targets[i]))
            return false;
    }
    // The two edges that leave lower_left, as vectors: across to lower_right and up to upper_left.
    // The fourth corner is not read, as these three fix the rectangle.
    double across[3], up[3];
    for (int i = 0; i < 3; ++i) {
        across[i] = out->corners.lowerRight[i] - out->corners.lowerLeft[i];
        up[i] = out->corners.upperLeft[i] - out->corners.lowerLeft[i];
    }
    const double width =
        std::sqrt(across[0] * across[0] + across[1] * across[1] + across[2] * across[2]);
    const double height = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    // These two checks keep the division by width * height below from dividing by zero. Written as
    // a negated comparison, each would refuse a NaN as well.
    if (!(width > 1e-9))
        return fail(join(path, "lower_right"),
                    QStringLiteral("lies on lower_left: the screen has no width"));
    if (!(height > 1e-9))
        return fail(join(path, "upper_left"),
                    QStringLiteral("lies on lower_left: the screen has no height"));
    // The dot product over both lengths is the cosine of the angle at lower_left, 0 for a right
    // angle. With across (2, 0, 0) and up (0.002, 1.5, 0) it is about 0.00133, which makes off
    // about 0.076 degrees, inside the tolerance of 0.1.
    const double cosine =
        (across[0] * up[0] + across[1] * up[1] + across[2] * up[2]) / (width * height);
    // Rounding can carry the cosine just past 1 or -1, where acos gives NaN. A NaN compares false
    // with the tolerance, so without qBound a screen with both edges on one line could pass.
    const double off = std::fabs(90 - std::acos(qBound(-1.0, cosine, 1.0)) * 180 / pi);
    if (off > rightAngleTolerance)
        return fail(join(path, "upper_left"),
                    QStringLiteral("the corners are not at a right angle at lower_left: %1 "
                                   "degrees off, %2 at most")
                        .arg(off, 0, 'g', 3)
                        .arg(rightAngleTolerance));
    // Squared once here, so that every use sees one rectangle: within the tolerance a tall
    // screen's sheared edges would still put a point found by projecting onto each edge
    // visibly away from the point taken along them. The upper edge turns about lower_left
    // in the screen's plane, keeping its length.
    if (cosine != 0) {
        // The share of across that up contains, the dot product over width squared. In the example
        // of across (2, 0, 0) and up (0.002, 1.5, 0) it is 0.001, and taking 0.001 * across away
        // from up leaves (0, 1.5, 0), at a right angle to across.
        const double along = cosine * height / width;
        double square[3];
        for (int i = 0; i < 3; ++i)
            square[i] = up[i] - along * across[i];
        // Taking that share away shortens the edge slightly, so it is scaled by height /
        // squareHeight to its former length. squareHeight cannot be zero here, because the angle
        // has already been found to be near 90 degrees.
        const double squareHeight =
            std::sqrt(square[0] * square[0] + square[1] * square[1] + square[2] * square[2]);
        for (int i = 0; i < 3; ++i)
            out->corners.upperLeft[i] =
                out->corners.lowerLeft[i] + square[i] * (height / squareHeight);
    }
    out->size = defaultSize;
    if (object.contains("size")) {
        const QJsonArray size = object["size"].toArray();
        if (!object["size"].isArray() || size.size() != 2)
            return fail(join(path, "size"), QStringLiteral("needs [width, height] in pixels"));
        int pixels[2];
        // The element's index goes into the path, so a bad height in the first screen is reported
        // at "screens[0].size[1]".
        for (int i = 0; i < 2; ++i)
            if (!wholeNumber(size[i], QStringLiteral("%1.size[%2]").arg(path).arg(i), 1,
                             maxScreenPixels, &pixels[i]))
                return false;
        out->size = QSize(pixels[0], pixels[1]);
    }
    // A position in the document replaces this one. Negative coordinates are allowed there, unlike
    // in size, because a desktop may extend left of or above its origin.
    out->position = next;
    if (object.contains("position")) {
        const QJsonArray position = object["position"].toArray();
        if (!object["position"].isArray() || position.size() != 2)
            return fail(join(path, "position"), QStringLiteral("needs [x, y] in desktop pixels"));
        int at[2];
        for (int i = 0; i < 2; ++i)
            if (!wholeNumber(position[i], QStringLiteral("%1.position[%2]").arg(path).arg(i),
                             -100000, 100000, &at[i]))
                return false;
        out->position = QPoint(at[0], at[1]);
    }
    if (object.contains("rank") &&
        !wholeNumber(object["rank"], join(path, "rank"), 0, 4095, &out->rank))
        return false;
    return true;
}

// Changes just the fields whose keys are present; the others keep what *out held, the defaults of
// TrackerBinding when called from parseScreenLayout.
bool LayoutReader::tracker(const QJsonValue& value, const QString& path, TrackerBinding* out) {
    if (!value.isObject())
        return fail(path, QStringLiteral("needs an object"));
    const QJsonObject object = value.toObject();
    if (!onlyKeys(object, path, {"head_body", "wand_flystick", "buttons"}))
        return false;
    if (object.contains("head_body") &&
        !wholeNumber(object["head_body"], join(path, "head_body"), 0, 1000000, &out->headBody))
        return false;
    if (object.contains("wand_flystick") &&
        !wholeNumber(object["wand_flystick"], join(path, "wand_flystick"), 0, 1000000,
                     &out->wandFlystick))
        return false;
    if (object.contains("buttons")) {
        const QString buttonsPath = join(path, "buttons");
        if (!object["buttons"].isObject())
            return fail(buttonsPath, QStringLiteral("needs an object of button numbers and "
                                                    "the scene's button names"));
        const QJsonObject buttons = object["buttons"].toObject();
        // A "buttons" object replaces the whole map instead of adding to it, so an empty object
        // leaves no button bound.
        out->buttons.clear();
        for (auto it = buttons.begin(); it != buttons.end(); ++it) {
            const QString keyPath = QStringLiteral("%1.\"%2\"").arg(buttonsPath, it.key());
            bool ok = false;
            // JSON keys are strings, so the button number has to be parsed from the key. A key
            // such as "fire" sets ok to false and is refused with the same message as 32 or -1.
            const int button = it.key().toInt(&ok);
            if (!ok || button < 0 || button > 31)
                return fail(keyPath, QStringLiteral("needs a button number from 0 to 31"));
            if (!it.value().isString() || it.value().toString().isEmpty())
                return fail(keyPath, QStringLiteral("needs the scene's button name"));
            out->buttons.insert(button, it.value().toString());
        }
    }
    return true;
}

// Reads the whole document into *layout, stopping at the first problem. Stereo has to be read
// before the screens, because the place of a screen without a position depends on how wide the
// stereo mode makes the surface before it.
bool LayoutReader::read(const QJsonObject& root, ScreenLayout* layout) {
    if (!onlyKeys(root, QString(),
                  {"units_per_metre", "origin", "eye_separation", "head", "head_turn", "screens",
                   "stereo", "tracker"}))
        return false;
    if (root.contains("units_per_metre") &&
        (!number(root["units_per_metre"], "units_per_metre", 1e-9, 1e9, &layout->unitsPerMetre)))
        return false;
    if (root.contains("origin") && !vector(root["origin"], "origin", 3, layout->origin))
        return false;
    if (root.contains("eye_separation") &&
        !number(root["eye_separation"], "eye_separation", 0, 1, &layout->eyeSeparation))
        return false;
    if (root.contains("head") && !vector(root["head"], "head", 3, layout->head.position))
        return false;
    if (root.contains("head_turn")) {
        // The document gives yaw, pitch and roll in degrees, but the layout stores a matrix, so
        // the angles stop here on their way to headRotation. Without the key the rotation keeps
        // its default, the identity.
        double turn[3];
        if (!vector(root["head_turn"], "head_turn", 3, turn))
            return false;
        headRotation(turn[0], turn[1], turn[2], layout->head.rotation);
    }
    if (root.contains("stereo")) {
        if (!root["stereo"].isString() ||
            !parseStereoMode(root["stereo"].toString(), &layout->stereo))
            return fail("stereo", QStringLiteral("needs one of %1").arg(stereoModeNames()));
    }
    if (root.contains("tracker") && !tracker(root["tracker"], "tracker", &layout->tracker))
        return false;
    if (!root.contains("screens"))
        return fail("screens", QStringLiteral("missing: a layout needs at least one screen"));
    // A value that is not an array also yields an empty one here, so both cases end in the same
    // message. The upper limit has a message of its own that tells how many screens were found.
    const QJsonArray screens = root["screens"].toArray();
    if (!root["screens"].isArray() || screens.isEmpty())
        return fail("screens",
                    QStringLiteral("needs an array of 1 to %1 screens").arg(maxLayoutScreens));
    if (screens.size() > maxLayoutScreens)
        return fail(
            "screens",
            QStringLiteral("has %1 screens, %2 at most").arg(screens.size()).arg(maxLayoutScreens));
    QSet<QString> names;
    QPoint next(0, 0);
    for (int i = 0; i < screens.size(); ++i) {
        const QString path = QStringLiteral("screens[%1]").arg(i);
        LayoutScreen screen;
        if (!this->screen(screens[i], path, next, &screen))
            return false;
        // Names end up in the picture files' names, so two equal ones would write to the same
        // file.
        if (names.contains(screen.name))
            return fail(path + ".name",
                        QStringLiteral("\"%1\" is the name of an earlier screen: names must "
                                       "differ")
                            .arg(screen.name));
        names.insert(screen.name);
        // Starts from the position the screen really got, so an explicit one moves the screens
        // after it too: with a surface 800 pixels wide at [1920, 100], the next screen without a
        // position goes to (2720, 100).
        next = QPoint(screen.position.x() + stereoSurfaceSize(layout->stereo, screen.size).width(),
                      screen.position.y());
        layout->screens << screen;
    }
    return true;
}

// Stores a times b, matrices kept column by column: the element at (row, column) has index column
// * 3 + row. The product applies b first, then a. out must be a different array from a and b,
// because they are still read while it is being filled.
void multiply(const double a[9], const double b[9], double out[9]) {
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += a[k * 3 + row] * b[column * 3 + k];
            out[column * 3 + row] = sum;
        }
}

} // namespace

// Builds yaw * pitch * roll, so a vector is rolled first, then pitched, then yawed; swapping the
// factors would give another pose. With yaw 90 and the rest 0 the third column is (1, 0, 0) up to
// rounding: the head's back points along +x, so it looks to the left, along -x.
void headRotation(double yaw, double pitch, double roll, double rotation[9]) {
    const double y = yaw * pi / 180, p = pitch * pi / 180, r = roll * pi / 180;
    // Each group of three numbers in these tables is a column, not a row; read as rows they would
    // turn the opposite way.
    const double aboutY[9] = {std::cos(y), 0, -std::sin(y), 0, 1, 0, std::sin(y), 0, std::cos(y)};
    const double aboutX[9] = {1, 0, 0, 0, std::cos(p), std::sin(p), 0, -std::sin(p), std::cos(p)};
    const double aboutZ[9] = {std::cos(r), std::sin(r), 0, -std::sin(r), std::cos(r), 0, 0, 0, 1};
    double yawPitch[9];
    multiply(aboutY, aboutX, yawPitch);
    multiply(yawPitch, aboutZ, rotation);
}

// Shifts by the origin, then scales; the axes are not turned. With origin y at 1.5 and 2 units per
// metre, a tracker y of 2.0 becomes (2.0 - 1.5) * 2 = 1.0.
void ScreenLayout::toEye(const double tracker[3], double eye[3]) const {
    for (int i = 0; i < 3; ++i)
        eye[i] = (tracker[i] - origin[i]) * unitsPerMetre;
}

// Converts into a new ScreenCorners, so the stored corners stay in tracker space and can be
// converted again. screen has to be a valid index into screens.
ScreenCorners ScreenLayout::eyeCorners(int screen) const {
    const ScreenCorners& corners = screens[screen].corners;
    ScreenCorners eye;
    toEye(corners.lowerLeft, eye.lowerLeft);
    toEye(corners.lowerRight, eye.lowerRight);
    toEye(corners.upperLeft, eye.upperLeft);
    return eye;
}

bool parseScreenLayout(const QString& name, const QByteArray& text, const QSize& defaultSize,
                       ScreenLayout* layout, QString* error) {
    // A layout needs four levels of nesting; deeper documents are refused before Qt's parser.
    QJsonDocument document;
    if (!parseJsonDocument(name, text, QStringLiteral("layout"), &document, error))
        return false;
    if (!document.isObject()) {
        *error = QStringLiteral("%1: the layout needs to be a JSON object").arg(name);
        return false;
    }
    // Starts from the defaults and is copied to *layout after everything has been read, so a
    // failure leaves the caller's layout untouched and a success carries nothing over from its
    // earlier contents.
    ScreenLayout read;
    LayoutReader reader(defaultSize);
    if (!reader.read(document.object(), &read)) {
        *error = QStringLiteral("%1: %2").arg(name, reader.problem);
        return false;
    }
    *layout = read;
    return true;
}

// Reads the whole file and passes its path on as the name, so problems in the document are
// reported under the file they come from. When the file cannot be opened, *layout is not changed.
bool loadScreenLayout(const QString& path, const QSize& defaultSize, ScreenLayout* layout,
                      QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open screen layout %1: %2").arg(path, file.errorString());
        return false;
    }
    return parseScreenLayout(path, file.readAll(), defaultSize, layout, error);
}

// Origin and unitsPerMetre keep their defaults of 0 and 1, so eyeCorners returns these corners
// with their values unchanged.
ScreenLayout wallLayout(int walls, double angle, double fovy, const QSize& size) {
    ScreenLayout layout;
    layout.namedFiles = false;
    // qMax keeps a height of 0 from causing a division by zero. The cast makes this a
    // floating-point division: 800 by 600 gives 1.333, not 1.
    const double aspect = double(size.width()) / qMax(1, size.height());
    for (int wall = 0; wall < walls; ++wall) {
        LayoutScreen screen;
        // Names count from 1 while wall counts from 0, so three walls are called "1", "2" and "3".
        // At a width of 800 their windows start at x 0, 800 and 1600.
        screen.name = QString::number(wall + 1);
        screen.corners = wallCorners(fovy, aspect, wallHeading(wall, walls, angle));
        screen.size = size;
        screen.position = QPoint(wall * size.width(), 0);
        layout.screens << screen;
    }
    return layout;
}
