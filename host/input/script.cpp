// Script: parsing script files and playing them.
#include "input/script.h"

#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QRegularExpression>
#include <cmath>

#include "input/input.h"
#include "input/objectlabels.h"
#include "input/objectsearch.h"
#include "input/overlaystatus.h"
#include "regularfile.h"
#include "rendering/wallimages.h"

namespace {

// Checked while the count is still a double, so the later conversion to int cannot overflow.
const int maxFrames = 10000000;

bool parseNumber(const QString& text, double* out) {
    bool ok = false;
    *out = text.toDouble(&ok);
    return ok && std::isfinite(*out);
}

// Accepts exactly one key without modifiers: "R" and "Left" pass, while "Ctrl+R" fails because its
// code carries a modifier bit. *key is set only on success.
bool parseKey(const QString& name, Qt::Key* key) {
    const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
    if (sequence.count() != 1)
        return false;
    const int code = sequence[0];
    if (code & Qt::KeyboardModifierMask || code == Qt::Key_unknown || code == 0)
        return false;
    *key = Qt::Key(code);
    return true;
}

// Names may be joined by + or stand as separate words, in any case: "ctrl+Shift" and "ctrl shift"
// give the same set. "none" adds nothing, and one unknown name refuses the whole line and leaves
// *modifiers alone.
bool parseModifiers(const QStringList& words, Qt::KeyboardModifiers* modifiers) {
    Qt::KeyboardModifiers result = Qt::NoModifier;
    for (const QString& word : words) {
        for (const QString& name : word.split('+', Qt::SkipEmptyParts)) {
            const QString lower = name.toLower();
            if (lower == "none")
                continue;
            if (lower == "ctrl" || lower == "control")
                result |= Qt::ControlModifier;
            else if (lower == "shift")
                result |= Qt::ShiftModifier;
            else if (lower == "alt")
                result |= Qt::AltModifier;
            else if (lower == "meta")
                result |= Qt::MetaModifier;
            else
                return false;
        }
    }
    *modifiers = result;
    return true;
}

} // namespace

// The path also becomes the script's name in messages. When the file cannot be opened, the steps
// of an earlier load stay, since only parse() clears them.
bool Script::load(const QString& path, double deltaTime, QString* error, int walls) {
    QFile file;
    QString reason;
    if (!regularfile::open(&file, path, {}, &reason)) {
        *error = QStringLiteral("cannot open script %1: %2").arg(path, reason);
        return false;
    }
    return parse(path, file.readAll(), deltaTime, error, walls);
}

// Reads line by line, turning each instruction into one step, then makes a second pass to mark the
// frames whose images are needed. deltaTime is the running time step: a "dt" line changes it and
// each Frames step takes a copy, so a later "dt" leaves earlier frames alone.
bool Script::parse(const QString& name, const QByteArray& text, double deltaTime, QString* error,
                   int walls) {
    scriptSteps.clear();
    scriptName = name;
    // The whole file: a NUL byte does not end the text, so what follows it is read (and
    // refused, where it is no instruction) instead of silently dropped.
    const QStringList lines = QString::fromUtf8(text.constData(), text.size()).split('\n');
    bool framed = false; // a frame comes before the current line
    for (int index = 0; index < lines.size(); ++index) {
        const int lineNumber = index + 1;
        QString line = lines[index].trimmed();
        // Returns false so that a branch can report and leave in one statement. It drops the steps
        // read so far, so a script with a bad line never plays in part.
        auto fail = [&](const QString& message) {
            *error = QStringLiteral("%1:%2: %3").arg(name).arg(lineNumber).arg(message);
            scriptSteps.clear();
            return false;
        };
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QString word = line.section(QRegularExpression("\\s"), 0, 0);
        // A comment may end a line, except a command line: command strings may hold "#".
        if (word != "command") {
            // Only a # after white space starts a comment: "frame 3 # pause" becomes "frame 3",
            // while "png a#b.png" keeps its whole name.
            const int hash = line.indexOf(QRegularExpression("\\s#"));
            if (hash >= 0)
                line = line.left(hash).trimmed();
        }
        // Everything after the first word, as written (command strings keep their spaces).
        const QString rest = line.mid(word.size()).trimmed();
        const QStringList args = rest.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);

        ScriptStep step;
        step.line = lineNumber;
        // Makes no step of its own, hence the continue past the append below. Zero is allowed
        // here, but "wait" then has no way to count frames and refuses it.
        if (word == "dt") {
            double seconds = 0;
            if (args.size() != 1 || !parseNumber(args[0], &seconds) || seconds < 0)
                return fail("dt needs a time step in seconds, 0 or more");
            deltaTime = seconds;
            continue;
        } else if (word == "frame" || word == "frames") {
            // Without a number the line means one frame. The count is read as a double, so "1e3"
            // is 1000 frames and "2.5" is refused by the floor test.
            double count = 1;
            if (args.size() > 1 || (args.size() == 1 && !parseNumber(args[0], &count)) ||
                count < 1 || count > maxFrames || count != std::floor(count))
                return fail(QStringLiteral("%1 needs a whole number of frames from 1 to %2")
                                .arg(word)
                                .arg(maxFrames));
            step.kind = ScriptStep::Frames;
            step.count = int(count);
            step.deltaTime = deltaTime;
            framed = true;
        } else if (word == "wait") {
            double seconds = 0;
            if (args.size() != 1 || !parseNumber(args[0], &seconds) || seconds <= 0)
                return fail("wait needs a positive number of seconds");
            if (deltaTime <= 0)
                return fail("wait needs a positive dt");
            // Rounds up, so the wait is never cut short by a part of a frame: 1 second at a dt of
            // 0.4 is 2.5, hence 3 frames. The small subtraction keeps a quotient that rounding
            // error put just above a whole number from costing an extra frame.
            const double count = std::ceil(seconds / deltaTime - 1e-9);
            if (count > maxFrames)
                return fail(QStringLiteral("wait is longer than %1 frames").arg(maxFrames));
            step.kind = ScriptStep::Frames;
            // A tiny wait can round to 0, but the player needs at least 1: a count of 0 would
            // leave its framesLeft at 0, and it would pass over every later Frames step.
            step.count = qMax(1, int(count));
            step.deltaTime = deltaTime;
            framed = true;
        } else if (word == "key") {
            if (args.size() != 2 || !parseKey(args[0], &step.key) ||
                (args[1] != "down" && args[1] != "up"))
                return fail("key needs a key name (Left, Right, Up, Down, R, ...) and down or up");
            step.kind = ScriptStep::Key;
            step.state = args[1] == "down";
        } else if (word == "modifiers") {
            if (args.isEmpty() || !parseModifiers(args, &step.modifiers))
                return fail("modifiers needs none or ctrl, shift, alt, meta joined by +");
            step.kind = ScriptStep::Modifiers;
        } else if (word == "press" || word == "release" || word == "click") {
            if (args.size() != 1)
                return fail(QStringLiteral("%1 needs one button name").arg(word));
            step.kind = word == "press"     ? ScriptStep::Press
                        : word == "release" ? ScriptStep::Release
                                            : ScriptStep::Click;
            step.text = args[0];
        } else if (word == "wand") {
            // In tracker space, which is eye coordinates with a layout's default origin and
            // units; the numbers may be apart by commas too.
            const QStringList numbers =
                rest.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts);
            if (numbers.size() != 3 || !parseNumber(numbers[0], &step.value[0]) ||
                !parseNumber(numbers[1], &step.value[1]) ||
                !parseNumber(numbers[2], &step.value[2]))
                return fail("wand needs X Y Z in eye coordinates");
            step.kind = ScriptStep::Wand;
        } else if (word == "head") {
            const QStringList numbers =
                rest.split(QRegularExpression("[\\s,]+"), Qt::SkipEmptyParts);
            // The zeros stand for the turn when only a position is given. "0,1.7,0,90,0,0" puts
            // the head at 0, 1.7, 0 with a yaw of 90 degrees; four or five numbers are refused.
            double all[6] = {0, 0, 0, 0, 0, 0};
            bool ok = numbers.size() == 3 || numbers.size() == 6;
            for (int i = 0; ok && i < numbers.size(); ++i)
                ok = parseNumber(numbers[i], &all[i]);
            if (!ok)
                return fail("head needs x,y,z in tracker space (metres), and may add "
                            "yaw,pitch,roll in degrees");
            for (int i = 0; i < 3; ++i) {
                step.value[i] = all[i];
                step.turn[i] = all[i + 3];
            }
            step.kind = ScriptStep::Head;
        } else if (word == "wand-pixel") {
            if (args.size() != 2 || !parseNumber(args[0], &step.value[0]) ||
                !parseNumber(args[1], &step.value[1]))
                return fail("wand-pixel needs X Y, window pixels from the top left");
            step.kind = ScriptStep::WandPixel;
        } else if (word == "command") {
            if (rest.isEmpty())
                return fail("command needs a command string");
            step.kind = ScriptStep::Command;
            step.text = rest;
        } else if (word == "wall") {
            // Scripts count walls from 1 and the step from 0: "wall 2" is stored as 1.
            double number = 0;
            if (args.size() != 1 || !parseNumber(args[0], &number) || number < 1 ||
                number > walls || number != std::floor(number))
                return fail(QStringLiteral("wall needs a wall number from 1 to %1 (--contexts)")
                                .arg(walls));
            step.kind = ScriptStep::Wall;
            step.count = int(number) - 1;
        } else if (word == "png") {
            if (rest.isEmpty())
                return fail("png needs a file name");
            // The player writes the images of a frame already drawn, so a picture before the first
            // "frame" or "wait" would have nothing to write.
            if (!framed)
                return fail("png needs a frame before it");
            step.kind = ScriptStep::Png;
            step.text = rest;
        } else if (word == "home") {
            if (!rest.isEmpty())
                return fail("home takes nothing after it");
            step.kind = ScriptStep::Home;
        } else if (word == "wheel") {
            if (args.size() != 1 || !parseNumber(args[0], &step.value[0]))
                return fail("wheel needs a number of steps, positive forward");
            step.kind = ScriptStep::Wheel;
        } else if (word == "drag") {
            if (args.size() != 2 || !parseNumber(args[0], &step.value[0]) ||
                !parseNumber(args[1], &step.value[1]))
                return fail("drag needs DX DY in pixels, right and down positive");
            step.kind = ScriptStep::Drag;
        } else if (word == "overlay" || word == "help-panel") {
            if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
                return fail(QStringLiteral("%1 needs on or off").arg(word));
            step.kind = word == "overlay" ? ScriptStep::Overlay : ScriptStep::HelpPanel;
            step.state = args[0] == "on";
        } else if (word == "labels") {
            if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
                return fail("labels needs on or off");
            step.kind = ScriptStep::Labels;
            step.state = args[0] == "on";
        } else if (word == "find") {
            // Takes the rest of the line instead of single words, so the text to find may hold
            // spaces.
            if (rest.isEmpty())
                return fail("find needs an identifier or a field value");
            step.kind = ScriptStep::Find;
            step.text = rest;
        } else if (word == "quit") {
            if (!rest.isEmpty())
                return fail("quit takes nothing after it");
            step.kind = ScriptStep::Quit;
        } else {
            return fail(QStringLiteral("unknown instruction \"%1\"").arg(word));
        }
        scriptSteps << step;
    }

    // The last frame of a Frames step is kept when a PNG follows it or the script ends.
    int lastFrames = -1;
    // Each PNG marks the nearest Frames step before it, and steps after "quit" are left out as
    // they are never played. With frames 3, png, frames 2, frames 4, quit, the steps of 3 and 4
    // are marked and the step of 2 is not.
    for (int i = 0; i < scriptSteps.size(); ++i) {
        if (scriptSteps[i].kind == ScriptStep::Frames)
            lastFrames = i;
        else if (scriptSteps[i].kind == ScriptStep::Png && lastFrames >= 0)
            scriptSteps[lastFrames].keepLast = true;
        else if (scriptSteps[i].kind == ScriptStep::Quit)
            break;
    }
    // The session's last frame is kept even when no PNG asks for it.
    if (lastFrames >= 0)
        scriptSteps[lastFrames].keepLast = true;
    return true;
}

// The script is held by reference and the input by pointer, so both must outlive the player;
// parsing the script again during play would change the steps under it.
ScriptPlayer::ScriptPlayer(const Script& script, SceneInput* input, const QString& shotsDir)
    : script(script), input(input), shotsDir(shotsDir) {}

// Goes on from position, applying input steps in a row until a frame is due. The caller draws that
// frame and, if *keepImage is set, passes its images to frameDrawn() before calling again, as the
// next step may write them. *deltaTime and *keepImage are set only with Frame.
ScriptPlayer::Result ScriptPlayer::next(double* deltaTime, bool* keepImage, QString* error) {
    const QVector<ScriptStep>& steps = script.steps();
    while (position < steps.size()) {
        const ScriptStep& step = steps[position];
        switch (step.kind) {
        case ScriptStep::Frames:
            // A negative value means this step has not begun; later calls come back to the same
            // step and find the frames still to go.
            if (framesLeft < 0)
                framesLeft = step.count;
            if (framesLeft > 0) {
                --framesLeft;
                *deltaTime = step.deltaTime;
                *keepImage = framesLeft == 0 && step.keepLast;
                // For a count of 3, the calls leave 2, 1 and 0. At 0 the step is over: framesLeft
                // goes back to -1 for the next Frames step, and position moves here because the
                // return skips the increment at the end of the loop.
                if (framesLeft == 0) {
                    framesLeft = -1;
                    ++position;
                }
                return Frame;
            }
            break;
        case ScriptStep::Key:
            input->setKey(step.key, step.state);
            break;
        case ScriptStep::Modifiers:
            input->setModifiers(step.modifiers);
            break;
        case ScriptStep::Press:
            input->setButton(step.text, true);
            break;
        case ScriptStep::Release:
            input->setButton(step.text, false);
            break;
        case ScriptStep::Click:
            input->clickButton(step.text);
            break;
        case ScriptStep::Wand:
            input->setWandTracker(step.value);
            break;
        case ScriptStep::Head: {
            HeadPose pose;
            for (int i = 0; i < 3; ++i)
                pose.position[i] = step.value[i];
            // Yaw, pitch and roll come in degrees, in the order the script line gives them.
            headRotation(step.turn[0], step.turn[1], step.turn[2], pose.rotation);
            input->setHead(pose);
            break;
        }
        case ScriptStep::WandPixel:
            input->setWandPixel(step.value[0], step.value[1]);
            break;
        case ScriptStep::Command:
            input->command(step.text);
            break;
        case ScriptStep::Wall:
            input->setWandWall(step.count);
            break;
        case ScriptStep::Png:
            // An error returns before position moves on, so calling next() again would try the
            // same step again; a failed "find" behaves alike.
            if (!writePng(step, error))
                return Error;
            break;
        case ScriptStep::Home:
            input->home();
            break;
        case ScriptStep::Wheel:
            input->wheel(step.value[0]);
            break;
        case ScriptStep::Drag:
            // The drag uses the modifiers in force at this point, so a "modifiers" line before it
            // decides what it is combined with.
            input->drag(step.value[0], step.value[1], input->modifiers());
            break;
        case ScriptStep::Overlay:
        case ScriptStep::HelpPanel:
            // Without an overlay the step does nothing. Turning the help panel on shows the
            // overlay too, but turning it off leaves the overlay on.
            if (OverlayStatus* status = input->overlayStatus()) {
                if (step.kind == ScriptStep::Overlay)
                    status->setShown(step.state);
                else
                    status->setHelpShown(step.state);
            }
            break;
        case ScriptStep::Labels:
            if (ObjectLabels* labels = input->objectLabels())
                labels->setShown(step.state);
            break;
        case ScriptStep::Find: {
            ObjectSearch* search = input->objectSearch();
            QString problem;
            // Without a search the step is passed over; with one, a search that fails ends the
            // script with the script's name and line.
            if (search && !search->find(step.text, &problem)) {
                *error = QStringLiteral("%1:%2: %3").arg(script.name()).arg(step.line).arg(problem);
                return Error;
            }
            break;
        }
        case ScriptStep::Quit:
            // Moves past the last step, so a further call returns End instead of playing what
            // follows "quit".
            position = steps.size();
            return Quit;
        }
        ++position;
    }
    return End;
}

// Replaces the images of the frame before; several PNG steps in a row therefore write the same
// frame.
void ScriptPlayer::frameDrawn(const QVector<QImage>& images) {
    lastImages = images;
}

// A relative name lands in the shots folder, while an absolute one is used as it is. On failure
// the message names the first file that could not be written.
bool ScriptPlayer::writePng(const ScriptStep& step, QString* error) {
    const QString path = QDir(shotsDir).absoluteFilePath(step.text);
    QStringList reasons;
    const QStringList failed =
        writeWallImages(lastImages, path, WriteFailure::Stops, screenNames, &reasons);
    if (!failed.isEmpty()) {
        *error = QStringLiteral("%1:%2: cannot write %3: %4")
                     .arg(script.name())
                     .arg(step.line)
                     .arg(failed.first(), reasons.first());
        return false;
    }
    // Called only after every write succeeded, with the path the script asked for, not the names
    // of the files for single walls.
    if (pictureHook)
        pictureHook(path);
    return true;
}
