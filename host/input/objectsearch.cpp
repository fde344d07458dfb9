// ObjectSearch: the object found through its slots, the view's turn and move, the wand on it.
#include "input/objectsearch.h"

#include <cmath>

#include "base/report.h"
#include "calls/viewedscene.h"
#include "input/input.h"
#include "input/objectlabels.h"
#include "sceneinterface.h"

namespace {
const double degree = 3.141592653589793 / 180;

// Text typed or read from a script, printable: other characters as \u escapes.
QString escapedText(const QString& text) {
    QString result;
    for (const QChar c : text)
        result += c.isPrint() ? QString(c)
                              : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return result;
}
} // namespace

bool ObjectSearch::find(const QString& text, QString* error) {
    const QVector<ObjectSlots> objects = readObjects(scene);
    const ObjectSlots* found = nullptr;
    // All identifiers are tried before any field value, so an identifier wins over an earlier
    // object's field. found points into objects, which must stay unchanged until the end.
    for (const ObjectSlots& object : objects)
        if (object.id == text) {
            found = &object;
            break;
        }
    for (int i = 0; !found && i < objects.size(); ++i)
        for (const QString& value : objects[i].fields)
            if (value == text) {
                found = &objects[i];
                break;
            }
    if (!found) {
        *error = QStringLiteral("no object has the identifier or a field value \"%1\"")
                     .arg(escapedText(text));
        return false;
    }
    // From the view's place towards the object, level; straight ahead when right above it.
    const float* at = view->viewPosition();
    const float* turned = view->viewDirection();
    double dx = found->position[0] - at[0], dz = found->position[2] - at[2];
    const double across = std::sqrt(dx * dx + dz * dz);
    // Heading 0 looks along -z and grows to the left: an object at dx = 10, dz = 0 gives -90, a
    // right turn.
    double heading = turned[1];
    if (across > 1e-6)
        heading = std::atan2(-dx, -dz) / degree;
    else {
        // With no horizontal distance the current heading supplies a unit vector, which also keeps
        // length from being zero below.
        dx = -std::sin(heading * degree);
        dz = -std::cos(heading * degree);
    }
    const double length = std::sqrt(dx * dx + dz * dz);
    // Steps back from the object along the level line. Seen from the origin, an object at (0, 5,
    // -30) gives the target (0, 5, -20); a viewer closer than standOff is moved away.
    const double target[3] = {found->position[0] - standOff * dx / length, found->position[1],
                              found->position[2] - standOff * dz / length};
    // The turn first: the scene turns a move by the heading that it has when it moves.
    scene->rotateViewDirection(-turned[0], float(heading - turned[1]), -turned[2]);
    // The step in world axes is turned into the new heading's axes. For an object at (30, 0, 0)
    // seen from the origin, the step is (20, 0, 0) and the heading -90, so the move comes out as z
    // = -20, straight forward.
    const double world[3] = {target[0] - at[0], target[1] - at[1], target[2] - at[2]};
    const double r = -heading * degree;
    scene->moveViewPosition(float(world[0] * std::cos(r) + world[2] * std::sin(r)), float(world[1]),
                            float(-world[0] * std::sin(r) + world[2] * std::cos(r)));
    input->setWandEye(0, 0, -standOff);
    return true;
}

bool ObjectSearch::takeKey(int key, const QString& text, bool down) {
    if (!open) {
        if (key != Qt::Key_Slash)
            return false;
        // Both press and release of the slash are taken, but only the press opens the field, with
        // the old text cleared and the slash itself left out.
        if (down) {
            open = true;
            typed.clear();
        }
        return true;
    }
    // Releases are swallowed while the field is open, so they count as taken without changing the
    // text.
    if (!down)
        return true;
    if (key == Qt::Key_Escape)
        open = false;
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        enter();
    else if (key == Qt::Key_Backspace)
        typed.chop(1);
    else if (!text.isEmpty() && text.at(0).isPrint())
        typed += text;
    return true;
}

// Closes the field first, so that line() shows the outcome, which stays until a later search
// replaces it.
void ObjectSearch::enter() {
    open = false;
    QString error;
    if (find(typed, &error)) {
        outcome = QStringLiteral("found %1").arg(typed);
    } else {
        outcome = error;
        reportWarning(error);
    }
}

QString ObjectSearch::line() const {
    if (open)
        return QStringLiteral("find: %1_ (Enter: look at it, Esc: close)").arg(typed);
    return outcome;
}
