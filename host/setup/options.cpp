// HostOptions: parsing and checking the host's command line.
#include "options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pluginhost.h"

namespace {

// Needs exactly three finite numbers between commas. out is filled from the left as the parts are
// read, so a failure can leave it half changed: "1,2,x" has already stored 1 and 2. The caller
// must give up on false, as parseHostOptions does.
bool parseTriple(const QString& text, float* out) {
    const QStringList parts = text.split(',');
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        out[i] = parts[i].toFloat(&ok);
        if (!ok || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

// Splits at a lower-case x, so "800x600" gives 800 and 600, while "800" or "1x2x3" fails on the
// number of parts. *size is written only when both sides are whole numbers from 1 to 16384.
bool parseSize(const QString& text, QSize* size) {
    const QStringList parts = text.split('x');
    bool okW = false, okH = false;
    if (parts.size() != 2)
        return false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return false;
    *size = QSize(w, h);
    return true;
}

bool parseNumber(const QString& text, double* out) {
    bool ok = false;
    *out = text.toDouble(&ok);
    return ok && std::isfinite(*out);
}

// Resolves a relative path against the directory that is current during parsing; the result no
// longer depends on a later change of directory.
QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// earthstage's relief lies edge-on from the origin; its start view, unless --view or --turn
// says otherwise, is above the relief, looking down on it.
const float earthStartView[3] = {330, 120, -20};
const float earthStartTurn[3] = {-35, 20, 0};

// Matches the plain name as well as a path to the library: completeBaseName drops the folder and
// the last suffix, so "plugins/libearthstage.so" is compared as "libearthstage".
bool isEarthStage(const QString& plugin) {
    return plugin == QLatin1String("earthstage") ||
           QFileInfo(plugin).completeBaseName() == QLatin1String("libearthstage");
}

} // namespace

// Declares the options, parses, then copies and checks the values one after the other. The first
// bad value sets *error and returns Error with the fields before it already changed, so *options
// is of use only after Run. Options declared with a default are read and checked whether given or
// not; for most of the others isSet decides whether the field is touched.
ParseResult parseHostOptions(const QStringList& arguments, HostOptions* options, QString* error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Loads a stage plug-in and shows a scenario, in a window or headless to PNG.\n"
        "In the window: arrow keys fly (Shift: rise and sink, Ctrl: turn), R resets the view,\n"
        "the mouse is the wand, left button = button3 (select, choose), right button =\n"
        "button1 (menu), F12 or S saves a screenshot, Esc closes.");
    const QCommandLineOption helpOpt = parser.addHelpOption();
    QCommandLineOption pluginOpt(
        {"p", "stage"},
        "Stage plug-in: a name (basicstage, motionstage, earthstage) or a file path.", "plugin",
        "basicstage");
    QCommandLineOption pluginDirOpt("plugin-dir", "Extra directory to search for plug-ins.", "dir");
    QCommandLineOption scenarioOpt({"s", "scenario"}, "Scenario file to read.", "file");
    QCommandLineOption stageOpt({"d", "stage-dir"},
                                "Stage directory: where scene/<name>.scn and the files that "
                                "scenarios name are looked up.",
                                "dir");
    QCommandLineOption framesOpt(
        {"n", "frames"}, "Number of frames to run headless without a script.", "count", "1");
    QCommandLineOption sizeOpt("size", "Image size WIDTHxHEIGHT.", "size", "800x600");
    QCommandLineOption outputOpt({"o", "output"}, "Write the last frame to this PNG file.", "file");
    QCommandLineOption windowOpt({"w", "window"}, "Show a window and run until it is closed.");
    QCommandLineOption viewOpt("view",
                               "Start the viewer at X,Y,Z in scene coordinates (earthstage "
                               "without --view and --turn: 330,120,-20, turned -35,20,0).",
                               "x,y,z");
    QCommandLineOption turnOpt("turn", "Turn the viewer by PITCH,HEADING,ROLL degrees at start.",
                               "p,h,r");
    QCommandLineOption fovOpt("fov", "Vertical field of view in degrees.", "degrees", "45");
    QCommandLineOption nearOpt("near", "Near clipping distance.", "distance", "0.1");
    QCommandLineOption farOpt("far", "Far clipping distance.", "distance", "20000");
    QCommandLineOption scriptOpt({"S", "script"}, "Replay a script of timed input.", "file");
    QCommandLineOption shotsOpt("shots-dir",
                                "Directory for the script's PNG files given by relative names "
                                "(default: the current directory).",
                                "dir");
    QCommandLineOption commandOpt({"c", "command"},
                                  "Send a command string to the scene before the first frame "
                                  "(repeatable, in order).",
                                  "string");
    QCommandLineOption deltaOpt("delta-time",
                                "Time step of a headless or scripted frame, in seconds "
                                "(default 1/60).",
                                "seconds");
    QCommandLineOption wandOpt("wand-distance",
                               "Distance in front of the eye at which the mouse or a pixel "
                               "position puts the wand.",
                               "distance", "2");
    // The help text takes its upper bound from maxContexts, the constant that the check further
    // down uses, so the two cannot disagree.
    QCommandLineOption contextsOpt(
        "contexts",
        QStringLiteral("Number of walls, each an OpenGL context drawn by its own rendering "
                       "thread: windows side by side, or hidden surfaces headless (1 to %1). "
                       "PNG names get -1, -2, ... before the extension.")
            .arg(maxContexts),
        "count", "1");
    QCommandLineOption shareOpt("share-lists",
                                "Let the walls' contexts share display lists and textures.");
    QCommandLineOption angleOpt("wall-angle",
                                "Angle between neighbouring walls in degrees: each wall looks "
                                "that much further right than the one on its left, around the "
                                "middle one (default 0: every wall shows the same view).",
                                "degrees", "0");
    QCommandLineOption oneThreadOpt("one-thread",
                                    "Draw every wall in turn on the main thread instead of one "
                                    "rendering thread per wall.");
    QCommandLineOption checkOpt("check",
                                "Check the scene definition, the scenario and the height map it "
                                "names without drawing (no display needed); print each problem "
                                "as file:line:column: message and exit with 1 if there is any.");
    QCommandLineOption keepGoingOpt("keep-going",
                                    "Run on after a scene definition that is missing or not "
                                    "well formed, as far as the scene allows.");
    // An option counts only once it is added: one that is declared above but left out of these two
    // lists would be refused by parse() as unknown.
    parser.addOptions({pluginOpt,   pluginDirOpt, scenarioOpt, stageOpt,    framesOpt, sizeOpt,
                       outputOpt,   windowOpt,    viewOpt,     turnOpt,     fovOpt,    nearOpt,
                       farOpt,      scriptOpt,    shotsOpt,    commandOpt,  deltaOpt,  wandOpt,
                       contextsOpt, shareOpt,     angleOpt,    oneThreadOpt});
    parser.addOptions({checkOpt, keepGoingOpt});

    // parse() reports a problem to its caller, where process() would end the program itself; this
    // leaves the exit to the code that gets the ParseResult. The first element of arguments is
    // taken as the program's name and skipped.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return ParseResult::Error;
    }
    // parse() only records the help option, so it is handled here, ahead of the checks of values:
    // "--help --frames 0" prints the help and ends well instead of complaining about the frames.
    if (parser.isSet(helpOpt)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return ParseResult::ExitOk;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]);
        return ParseResult::Error;
    }

    options->plugin = parser.value(pluginOpt);
    // Directories from the command line stay in the order given and come ahead of the default
    // ones.
    options->pluginDirs = parser.values(pluginDirOpt) + PluginHost::defaultPluginDirs();
    // Without the option the field keeps what the caller put there; passing an empty value through
    // absolute() would not leave it alone. The same goes for output and script.
    if (parser.isSet(scenarioOpt))
        options->scenario = absolute(parser.value(scenarioOpt));
    if (parser.isSet(outputOpt))
        options->output = absolute(parser.value(outputOpt));
    if (parser.isSet(scriptOpt))
        options->script = absolute(parser.value(scriptOpt));
    // Unlike the paths above, this one is set in every case, falling back to the current
    // directory.
    options->shotsDir = absolute(parser.isSet(shotsOpt) ? parser.value(shotsOpt) : ".");
    options->stageDir = parser.value(stageOpt);
    options->window = parser.isSet(windowOpt);
    options->commands = parser.values(commandOpt);

    bool ok = false;
    // toInt also fails on numbers beyond the range of int, so "3000000000" ends in the same error
    // as "abc" or "0".
    options->frames = parser.value(framesOpt).toInt(&ok);
    if (!ok || options->frames < 1) {
        *error = "--frames needs a positive number";
        return ParseResult::Error;
    }
    if (!parseSize(parser.value(sizeOpt), &options->size)) {
        *error = "--size needs WIDTHxHEIGHT";
        return ParseResult::Error;
    }
    // The text is parsed only when the option is given; otherwise the view that options came with
    // stays. The turn below works the same way.
    if (parser.isSet(viewOpt) && !parseTriple(parser.value(viewOpt), options->view)) {
        *error = "--view needs X,Y,Z";
        return ParseResult::Error;
    }
    if (parser.isSet(turnOpt) && !parseTriple(parser.value(turnOpt), options->turn)) {
        *error = "--turn needs PITCH,HEADING,ROLL";
        return ParseResult::Error;
    }
    // Either option alone switches off both start values: "--view 0,0,0" keeps the turn that
    // options came with and does not add the -35,20,0 that belongs to the other viewpoint.
    if (!parser.isSet(viewOpt) && !parser.isSet(turnOpt) && isEarthStage(options->plugin)) {
        std::copy(earthStartView, earthStartView + 3, options->view);
        std::copy(earthStartTurn, earthStartTurn + 3, options->turn);
    }
    // The || chain parses all three before it compares them, so the comparisons see the final
    // values, defaults included: "--near 30000" alone is refused because far is still 20000. The
    // bounds are strict, since a field of 0 or 180 degrees, a near distance of 0 or equal
    // distances give no usable perspective.
    if (!parseNumber(parser.value(fovOpt), &options->fovy) ||
        !parseNumber(parser.value(nearOpt), &options->zNear) ||
        !parseNumber(parser.value(farOpt), &options->zFar) || options->fovy <= 0 ||
        options->fovy >= 180 || options->zNear <= 0 || options->zFar <= options->zNear) {
        *error = "--fov, --near and --far need 0 < fov < 180 and 0 < near < far";
        return ParseResult::Error;
    }
    // There is no default in the parser here, so without the option deltaTime keeps its earlier
    // value. A step of 0 is allowed; a negative one is not.
    if (parser.isSet(deltaOpt) &&
        (!parseNumber(parser.value(deltaOpt), &options->deltaTime) || options->deltaTime < 0)) {
        *error = "--delta-time needs a number of seconds, 0 or more";
        return ParseResult::Error;
    }
    if (!parseNumber(parser.value(wandOpt), &options->wandDistance) || options->wandDistance <= 0) {
        *error = "--wand-distance needs a positive distance";
        return ParseResult::Error;
    }
    // ok is used again from the frames above; toInt sets it anew on each call, so no old result
    // carries over.
    options->contexts = parser.value(contextsOpt).toInt(&ok);
    if (!ok || options->contexts < 1 || options->contexts > maxContexts) {
        *error = QStringLiteral("--contexts needs a number of walls from 1 to %1").arg(maxContexts);
        return ParseResult::Error;
    }
    // Both ends are included, and a negative angle is valid.
    if (!parseNumber(parser.value(angleOpt), &options->wallAngle) || options->wallAngle < -180 ||
        options->wallAngle > 180) {
        *error = "--wall-angle needs degrees from -180 to 180";
        return ParseResult::Error;
    }
    options->shareLists = parser.isSet(shareOpt);
    options->oneThread = parser.isSet(oneThreadOpt);
    options->check = parser.isSet(checkOpt);
    options->keepGoing = parser.isSet(keepGoingOpt);
    return ParseResult::Run;
}
