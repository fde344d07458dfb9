// HostOptions: parsing and checking the host's command line.
#include "config/options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QImageWriter>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/report.h"
#include "config/pluginhost.h"
#include "config/roomconfig.h"
#include "geometry/projection.h"

#ifndef STAGEVIEW_VERSION
// Used only when the build does not define the macro itself. Its value must be a string literal,
// because hostVersion() joins it to another literal at compile time.
#define STAGEVIEW_VERSION "unknown"
#endif

namespace {

// Upper bound of --frames. It lies well inside the range of int, so the accepted double converts
// to int without overflow.
const int maxFrames = 10000000;
// Upper bound for each side of --size, not for the number of pixels in the whole picture.
const int maxPixels = 16384;

// "--<option> needs <what>, not "<value>"": a value that is not written as the option wants.
QString notWritten(const QString& option, const QString& what, const QString& value) {
    // The three values go in through one arg() call, which replaces all the markers in a single
    // pass. A user's value that itself holds %1 or %2 is therefore shown as typed and not filled
    // in again.
    return QStringLiteral("--%1 needs %2, not \"%3\"").arg(option, what, value);
}

// "--<option> <value> is out of range: it needs <range>".
QString outOfRange(const QString& option, const QString& value, const QString& range) {
    // The leading :: names the global two-argument function. This one only puts the option and its
    // value in front, so "--frames 0" becomes the subject of the sentence that the global one
    // builds.
    return ::outOfRange(QStringLiteral("--%1 %2").arg(option, value), range);
}

bool parseNumber(const QString& text, double* out) {
    bool ok = false;
    *out = text.toDouble(&ok);
    return ok;
}

// A whole number, written as one; its range is checked by the caller.
bool parseWhole(const QString& text, double* out) {
    // Infinity has to be ruled out first, since it equals its own floor. The test is on the value
    // and not on the digits: "1e3" passes as 1000 and "2.0" as 2, while "2.5" is refused.
    return parseNumber(text, out) && std::isfinite(*out) && *out == std::floor(*out);
}

// Reads three comma-separated numbers as floats. The result says whether the text has the right
// form, and *finite whether the numbers can be used, so that the caller can word the two refusals
// differently: "1,2" is badly written, "1,2,inf" is out of range.
bool parseTriple(const QString& text, float* out, bool* finite) {
    const QStringList parts = text.split(',');
    // Nothing is written to out or finite on this path, so a caller must not read finite after a
    // false result.
    if (parts.size() != 3)
        return false;
    *finite = true;
    // A bad second or third part returns after the earlier elements of out are already stored. The
    // callers refuse the whole command line then, so the half-filled triple is not used.
    for (int i = 0; i < 3; ++i) {
        double value = 0;
        if (!parseNumber(parts[i], &value))
            return false;
        // Finiteness is tested after the narrowing and not before: 1e39 is a finite double but too
        // large for a float, and it is to be refused too.
        out[i] = float(value);
        *finite = *finite && std::isfinite(out[i]);
    }
    return true;
}

// Resolves against the process's current directory, without needing the file to exist. Paths are
// fixed this way while parsing, so a later change of the current directory does not move them.
QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

// earthstage's relief lies edge-on from the origin; its start view, unless --view or --turn
// says otherwise, is above the relief, looking down on it.
const float earthStartView[3] = {330, 120, -20};
// Pitch, heading and roll in degrees, in the same order as --turn takes them.
const float earthStartTurn[3] = {-35, 20, 0};

// The plug-in can be given by name or as a file path, so both forms are matched: "earthstage"
// directly, and a path such as /opt/x/libearthstage.so through its base name, which drops the
// folder and the last suffix.
bool isEarthStage(const QString& plugin) {
    return plugin == QLatin1String("earthstage") ||
           QFileInfo(plugin).completeBaseName() == QLatin1String("libearthstage");
}

// A [HOST:]PORT of --<option> value (HOST numeric, IPv6 in brackets; loopback when left out;
// port 0 to 65535).
bool parseAddress(const QString& option, const QString& value, const QString& address,
                  const QString& form, QString* host, int* port, QString* error) {
    // The last colon separates the port, because an IPv6 host holds colons of its own.
    // "[::1]:5000" splits into "[::1]" and "5000"; "5000" has no colon and is all port; ":5000"
    // gives an empty host.
    const int colon = address.lastIndexOf(':');
    QString name = colon < 0 ? QString() : address.left(colon);
    if (name.startsWith('[') && name.endsWith(']')) // an IPv6 address, as in [::1]:5000
        name = name.mid(1, name.size() - 2);
    // The port is read as a double first, so that a number too large for int is still recognised
    // as a number and reported as out of range instead of badly written.
    double number = 0;
    if (!parseWhole(colon < 0 ? address : address.mid(colon + 1), &number)) {
        *error = notWritten(option, form + " with a whole port number", value);
        return false;
    }
    // Port 0 is allowed on purpose: the help of --listen, --tracker and --dis gives it the meaning
    // of any free port.
    if (!within(number, 0, 65535)) {
        *error = outOfRange(option, value, "a port from 0 to 65535");
        return false;
    }
    *port = int(number);
    *host = name.isEmpty() ? QStringLiteral("127.0.0.1") : name;
    // QHostAddress parses numeric addresses and looks no name up, so a host name such as
    // "localhost" gives a null address and is refused. The host and port have already been stored
    // by then, and are meaningful only when the function returns true.
    if (QHostAddress(*host).isNull()) {
        *error = notWritten(option, "a numeric host address", value);
        return false;
    }
    return true;
}

// The description followed by the option's default.
QString described(const QString& description, const QString& byDefault) {
    // The default here is text for the help and sets nothing. The value in force comes from the
    // option's own default argument or from the initial value of the field in HostOptions, so a
    // change of one needs the other changed with it.
    return QStringLiteral("%1 Default: %2.").arg(description, byDefault);
}

// The options of the help, grouped by what they are for.
struct HelpGroup {
    // Printed as a heading, with a colon added by groupedHelp().
    QString title;
    QList<QCommandLineOption> options;
};

// Gives the left column of the help, for example "-p, --stage <plugin>". A name of one letter gets
// one dash and longer names get two; a switch has no value name and so no angle brackets.
QString helpNames(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& name : option.names())
        names << (name.size() == 1 ? "-" + name : "--" + name);
    QString text = names.join(", ");
    if (!option.valueName().isEmpty())
        text += " <" + option.valueName() + ">";
    return text;
}

// The help: the usage and description, then each group's options with their descriptions
// wrapped beside them, as Qt's own help lays out one list.
QString groupedHelp(const QString& description, const QList<HelpGroup>& groups) {
    // Longest line that is written. A word longer than the space beside the names still goes out
    // whole, since words are not split.
    const int lineWidth = 79;
    // The column is as wide as the longest names over all the groups, not per group, so that the
    // descriptions line up through the whole help.
    int namesWidth = 0;
    for (const HelpGroup& group : groups)
        for (const QCommandLineOption& option : group.options)
            namesWidth = std::max(namesWidth, int(helpNames(option).size()));
    // The cap keeps one long option from pushing every description to the right. With it the
    // indent is at most 2 + 32 + 2 = 36, which leaves 43 columns for the text.
    namesWidth = std::min(namesWidth, 32);
    // Two blanks before the names and two after them, so that even the longest names that fit stay
    // apart from the description.
    const int indent = 2 + namesWidth + 2;
    QString text = QStringLiteral("Usage: stagehost [options]\n%1\n").arg(description);
    for (const HelpGroup& group : groups) {
        text += "\n" + group.title + ":\n";
        for (const QCommandLineOption& option : group.options) {
            const QString names = helpNames(option);
            QString line = "  " + names;
            // Names wider than the column get a line to themselves, and the description starts on
            // the next one. Clearing the line makes the padding below produce an empty name
            // column.
            if (names.size() > namesWidth) {
                text += line + "\n";
                line.clear();
            }
            // Pads to exactly the indent, which the loop below relies on: a line no longer than
            // the indent has no description word on it yet.
            line = line.leftJustified(indent, ' ');
            for (const QString& word : option.description().split(' ', Qt::SkipEmptyParts)) {
                // The 1 counts the blank before the word. The second condition keeps a line of
                // nothing but padding from being written out, which would leave a blank line in
                // front of a very long word.
                if (line.size() + 1 + word.size() > lineWidth && line.trimmed().size() > 0) {
                    text += line + "\n";
                    line = QString(indent, ' ');
                }
                // The first word of a line follows the padding directly; later ones need a
                // separating blank.
                if (line.size() > indent)
                    line += ' ';
                line += word;
            }
            // Writes the last, unfinished line. An option without a description still gets its
            // names printed here.
            text += line + "\n";
        }
    }
    return text;
}

// The options a config may hold: every option but the help, the version and the config's own.
QList<ConfigOption> configOptions(const QList<QCommandLineOption>& all) {
    // Options that may be given more than once, which a config writes as arrays. A new repeatable
    // option has to be named here as well as where it is defined.
    static const QStringList repeatable = {"plugin-dir", "command"};
    // Options whose values are file system paths. The mark is carried in ConfigOption and makes
    // --print-config write such values as absolute paths.
    static const QStringList paths = {"plugin-dir", "scenario",  "stage-dir", "output",
                                      "script",     "shots-dir", "log",       "screens",
                                      "dis-types",  "save-scenario"};
    QList<ConfigOption> known;
    for (const QCommandLineOption& option : all) {
        // The last name is the long one, because every option here with two names is defined as
        // {short, long}. The same rule is relied on wherever names().last() is called.
        const QString name = option.names().last();
        if (name == "help" || name == "version" || name == "config" || name == "print-config")
            continue;
        // An option without a value name is a switch, which is what the second field records.
        known << ConfigOption{name, !option.valueName().isEmpty(), repeatable.contains(name),
                              paths.contains(name)};
    }
    return known;
}

// "unknown option --fram (did you mean --frames?); --help lists every option".
QString unknownOption(const QCommandLineParser& parser, const QStringList& arguments,
                      const QList<QCommandLineOption>& all) {
    // Only the first unknown name is reported. The caller makes sure that there is one.
    QString name = parser.unknownOptionNames().value(0);
    QString shown = (name.size() == 1 ? "-" : "--") + name;
    // "-frames" is read as the short options f, r, a...: the whole word is what was meant.
    for (const QString& argument : arguments)
        if (name.size() == 1 && argument.startsWith("-" + name) && !argument.startsWith("--") &&
            argument.size() > 2) {
            // For "-fram=5" the part before the equals sign is shown, and the name without its
            // dash, "fram", is what the nearest option is looked for with.
            shown = argument.section('=', 0, 0);
            name = shown.mid(1);
            break;
        }
    // The candidates are long names only, so a suggestion can always be shown with two dashes.
    QStringList names;
    for (const QCommandLineOption& option : all)
        names << option.names().last();
    // Help and version are not in the list passed in, so they are added here to be suggested as
    // well.
    names << "help"
          << "version";
    // An empty result means that nothing is close enough, and the sentence then leaves the
    // suggestion out.
    const QString nearest = nearestName(name, names);
    return QStringLiteral("unknown option %1%2; --help lists every option")
        .arg(shown,
             nearest.isEmpty() ? QString() : QStringLiteral(" (did you mean --%1?)").arg(nearest));
}

// The file formats that --output may name by its extension.
QString writableFormats() {
    // Asks Qt at run time, since the formats depend on the image plug-ins it finds. The list is
    // used in the message that refuses an --output extension.
    QStringList formats;
    for (const QByteArray& format : QImageWriter::supportedImageFormats())
        formats << QString::fromLatin1(format);
    return formats.join(", ");
}

// Declared ahead so that parseHostOptions() can call it. The definition stands in a second unnamed
// namespace below, which in one source file is the same namespace.
ParseResult parseArguments(const QStringList& arguments, HostOptions* options, QString* error,
                           QStringList* warnings, QStringList* fromConfig);

} // namespace

// Runs parseArguments() and then improves its error message where a config is to blame. The
// options and error pointers must be valid, while warnings may be null when the caller wants none.
// On Error the options may be partly filled and must not be used; on ExitOk the output asked for
// has been written already and there is nothing to run.
ParseResult parseHostOptions(const QStringList& arguments, HostOptions* options, QString* error,
                             QStringList* warnings) {
    // Stays empty unless a config was read successfully, so errors from reading the config itself
    // pass through unchanged.
    QStringList fromConfig;
    const ParseResult result = parseArguments(arguments, options, error, warnings, &fromConfig);
    // A value the config gave is refused with the config's name and the key.
    if (result == ParseResult::Error) {
        // Takes the first "--name" in the message as the option at fault. Messages must therefore
        // name their own option before any other: "--far 5 is out of range" may mention --near
        // later on. With frames given by a config, the result reads "<path>: frames: --frames
        // needs a whole number, ...".
        const QRegularExpressionMatch named = QRegularExpression("--([a-z-]+)").match(*error);
        if (named.hasMatch() && fromConfig.contains(named.captured(1)))
            *error =
                QStringLiteral("%1: %2: %3").arg(fromConfig.first(), named.captured(1), *error);
    }
    // The result is passed on as it is; only the text of an error changes.
    return result;
}

QString hostVersion() {
    // The two literals are joined by the compiler, so the macro cannot be replaced by a run-time
    // string here.
    return QStringLiteral("stagehost " STAGEVIEW_VERSION);
}

namespace {
// --labels takes an optional field: "--labels FIELD" when the next argument is no option,
// "--labels=FIELD", or "--labels" alone; the parser sees the flag and --label-field.
QStringList withLabelField(const QStringList& arguments) {
    // QCommandLineParser has no options whose value may be left out, hence this rewriting before
    // it sees the arguments. "--labels callsign" becomes "--labels --label-field callsign", and a
    // lone "--labels" is left as it is.
    QStringList result;
    // Index 0 is the program's name. It is copied but not interpreted, which is why the tests
    // below ask for i > 0.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (i > 0 && argument.startsWith(QLatin1String("--labels="))) {
            // Nine is the length of "--labels=", so what remains is the field's name.
            result << QStringLiteral("--labels") << QStringLiteral("--label-field")
                   << argument.mid(9);
            continue;
        }
        // The flag itself is kept in both cases; the lines below only add the field after it. The
        // increment of i there skips the field, which would otherwise be copied again and refused
        // as a positional argument.
        result << argument;
        if (i > 0 && argument == QLatin1String("--labels") && i + 1 < arguments.size() &&
            !arguments[i + 1].startsWith('-'))
            result << QStringLiteral("--label-field") << arguments[++i];
    }
    return result;
}

// fromConfig: the config's path first, then the options it gave.
ParseResult parseArguments(const QStringList& arguments, HostOptions* options, QString* error,
                           QStringList* warnings, QStringList* fromConfig) {
    // The work goes in a fixed order: define the options, parse, answer help, merge the config and
    // parse again, answer the version, then check the values one by one into options. Checks that
    // combine options come after the ones they depend on, so moving a block can make it read a
    // field that is not set yet.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Loads a stage plug-in and shows a scenario, in a window or headless to PNG.\n"
        "In the window: arrow keys fly (Shift: rise and sink, Ctrl: turn), R resets the view,\n"
        "Home returns to the start view, the wheel moves forward and back and a drag with the\n"
        "middle button turns (Shift: moves), - and + halve and double their speed,\n"
        "the mouse is the wand, left button = button3 (select, choose), right button =\n"
        "button1 (menu), O switches the overlay, F1 or H its help, F12 or S saves a\n"
        "screenshot, W writes the scene as a scenario (--save-scenario), Esc closes.");
    // The parser only defines this option. Because parse() is used and not process(), nothing is
    // printed and the program does not exit by itself; both are done below. The same holds for the
    // version.
    const QCommandLineOption helpOpt = parser.addHelpOption();
    const QCommandLineOption versionOpt = parser.addVersionOption();
    // A value given as the last argument is the parser's default: value() returns it when the
    // option is absent, while isSet() stays false. Many checks below depend on that difference.
    QCommandLineOption pluginOpt(
        {"p", "stage"},
        described("Stage plug-in: a name (basicstage, motionstage, earthstage) or a file path.",
                  "basicstage"),
        "plugin", "basicstage");
    QCommandLineOption pluginDirOpt(
        "plugin-dir",
        described("Extra directory to search for plug-ins by name (repeatable).",
                  "none; next to the program, its plugins folder and the installed one are "
                  "searched in any case"),
        "dir");
    QCommandLineOption scenarioOpt(
        {"s", "scenario"},
        described("Scenario file to read; - reads it whole from standard input first.",
                  "none, an empty scene"),
        "file");
    QCommandLineOption stageOpt({"d", "stage-dir"},
                                described("Stage directory: where scene/<name>.scn and the "
                                          "files that scenarios name are looked up.",
                                          "the current directory"),
                                "dir");
    // Its default "1" is text like any user's value and passes through the same checks.
    QCommandLineOption framesOpt(
        {"n", "frames"}, described("Number of frames to run headless without a script.", "1"),
        "count", "1");
    QCommandLineOption sizeOpt("size", described("Image size WIDTHxHEIGHT.", "800x600"), "size",
                               "800x600");
    QCommandLineOption outputOpt(
        {"o", "output"}, described("Headless: write the last frame to this PNG file.", "none"),
        "file");
    QCommandLineOption windowOpt(
        {"w", "window"},
        described("Show a window and run until it is closed.", "headless, a hidden window"));
    QCommandLineOption viewOpt(
        "view",
        described("Start the viewer at X,Y,Z in scene coordinates.",
                  "0,0,0; earthstage without --view and --turn: 330,120,-20, turned -35,20,0"),
        "x,y,z");
    QCommandLineOption turnOpt(
        "turn", described("Turn the viewer by PITCH,HEADING,ROLL degrees at start.", "0,0,0"),
        "p,h,r");
    QCommandLineOption fovOpt("fov", described("Vertical field of view in degrees.", "45"),
                              "degrees", "45");
    QCommandLineOption nearOpt("near", described("Near clipping distance.", "0.1"), "distance",
                               "0.1");
    QCommandLineOption farOpt("far", described("Far clipping distance.", "20000"), "distance",
                              "20000");
    QCommandLineOption scriptOpt({"S", "script"},
                                 described("Replay a script of timed input.", "none"), "file");
    QCommandLineOption shotsOpt("shots-dir",
                                described("Directory for the script's PNG files given by "
                                          "relative names, and for screenshots.",
                                          "the current directory"),
                                "dir");
    QCommandLineOption commandOpt({"c", "command"},
                                  described("Send a command string to the scene before the "
                                            "first frame (repeatable, in order).",
                                            "none"),
                                  "string");
    // Has no parser default, so that the field in HostOptions keeps its initial value when the
    // option is absent.
    QCommandLineOption deltaOpt(
        "delta-time", described("Time step of a headless or scripted frame, in seconds.", "1/60"),
        "seconds");
    QCommandLineOption wandOpt("wand-distance",
                               described("Distance in front of the eye at which the mouse or a "
                                         "pixel position puts the wand.",
                                         "4"),
                               "distance", "4");
    QCommandLineOption contextsOpt(
        "contexts",
        described(QStringLiteral("Number of walls, each an OpenGL context drawn by its own "
                                 "rendering thread: windows side by side, or hidden surfaces "
                                 "headless (1 to %1). PNG names get -1, -2, ... before the "
                                 "extension.")
                      .arg(maxContexts),
                  "1"),
        "count", "1");
    QCommandLineOption shareOpt(
        "share-lists",
        described("Let the walls' contexts share display lists and textures.", "off"));
    QCommandLineOption angleOpt("wall-angle",
                                described("Angle between neighbouring walls in degrees: each "
                                          "wall looks that much further right than the one on "
                                          "its left, around the middle one.",
                                          "0, every wall shows the same view"),
                                "degrees", "0");
    QCommandLineOption windowScaleOpt(
        "window-scale",
        described("Scale of the windows against the screens' sizes in pixels, from 0.05 to 4.",
                  "1, or less when the windows would reach past the screen, so that they fit "
                  "it"),
        "factor");
    QCommandLineOption oneThreadOpt("one-thread",
                                    described("Draw every wall in turn on the main thread "
                                              "instead of one rendering thread per wall.",
                                              "off"));
    // The default is a number turned into text, shown in the help and parsed back below like a
    // typed value.
    QCommandLineOption speedOpt(
        "speed",
        described("How far a step of the wheel moves the viewer, in scene units; a drag with "
                  "the middle button and Shift moves as far every 20 pixels. - and + halve "
                  "and double it in the window.",
                  QString::number(defaultSpeed)),
        "distance", QString::number(defaultSpeed));
    QCommandLineOption verboseOpt("verbose",
                                  described("Show the scene's debug output on standard error.",
                                            "off, only warnings and errors are shown"));
    QCommandLineOption logOpt("log",
                              described("Write the scene's debug output, and the warnings, to "
                                        "this file.",
                                        "none"),
                              "file");
    QCommandLineOption overlayOpt("overlay",
                                  described("Headless: paint the overlay (status and, when a "
                                            "script asks, the help panel) into the pictures; the "
                                            "window shows it anyway (O switches it).",
                                            "off"));
    QCommandLineOption labelsOpt(
        "labels",
        described("Label each object with its identifier, or with the field named after it "
                  "(--labels callsign), above it in every view; L switches them.",
                  "off"));
    // Not meant to be typed: withLabelField() produces it from the value of --labels. It is left
    // out of the help and of the list that suggestions and configs use.
    QCommandLineOption labelFieldOpt("label-field", "The field of --labels.", "field");
    // The flag has to be set before the option is added, because the parser keeps its own copy.
    labelFieldOpt.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption checkOpt(
        "check", described("Check the scene definition, the scenario and the height map it names "
                           "without drawing (no display needed); print each problem as "
                           "file:line:column: message and exit with 1 if there is any.",
                           "off"));
    QCommandLineOption keepGoingOpt(
        "keep-going", described("Run on after a scene definition that is missing or not well "
                                "formed, as far as the scene allows.",
                                "off: such a definition ends the run"));
    QCommandLineOption followOpt(
        "follow", described("Read the scenario file again whenever it changes on disk.", "off"));
    QCommandLineOption listenOpt(
        "listen",
        described("Take clients over TCP on HOST:PORT (PORT or :PORT alone: loopback; port 0: "
                  "any free one, printed) that send scenario documents and command strings.",
                  "none"),
        "host:port");
    QCommandLineOption listenLocalOpt(
        "listen-local", described("Take such clients on the local socket NAME.", "none"), "name");
    QCommandLineOption maxDocumentOpt(
        "max-document",
        described("Largest scenario document a client or the followed file may send, in bytes.",
                  QString::number(defaultMaxDocument)),
        "bytes");
    QCommandLineOption maxAttributesOpt(
        "max-attributes",
        described("Most attributes one element may have in the definition, the scenario and "
                  "the documents of the live feed; a document with more is refused before it "
                  "is read.",
                  QString::number(defaultMaxAttributes)),
        "count");
    // The default depends on another option and is worked out after --max-document has been read.
    QCommandLineOption maxPendingOpt(
        "max-pending",
        described("Most bytes of unfinished documents that all clients together may have sent; "
                  "a client whose bytes would pass it is refused and closed.",
                  "twice --max-document"),
        "bytes");
    QCommandLineOption maxClientOutputOpt(
        "max-client-output",
        described("Most bytes of \"selected\" lines that one client may leave unread; past "
                  "it the client is closed.",
                  QString::number(defaultMaxClientOutput)),
        "bytes");
    QCommandLineOption deadlineOpt(
        "message-deadline",
        described("Seconds a client's message may stay half-sent before it is refused and the "
                  "client closed.",
                  QString::number(defaultMessageDeadline)),
        "seconds");
    QCommandLineOption clusterOpt(
        "cluster", described("Run as one process of an MPI job (under mpirun): rank 0 takes "
                             "the input and every rank draws the screens the layout gives it.",
                             "off"));
    QCommandLineOption clusterTimeoutOpt(
        "cluster-timeout",
        described("Seconds a cluster process waits for another, once the first frame is shown "
                  "(before: at least 600), until it ends the whole job.",
                  QString::number(defaultClusterTimeout)),
        "seconds");
    QCommandLineOption trackerOpt(
        "tracker",
        described("Take an optical tracker's datagrams on udp:PORT (loopback) or "
                  "udp:HOST:PORT (for example udp:0.0.0.0:5000 for every interface; port 0: any "
                  "free one, printed).",
                  "none"),
        "udp:host:port");
    QCommandLineOption screensOpt(
        "screens",
        described("A screen layout (JSON): screens standing in tracker space, each a context "
                  "on its own rendering thread, seen from the tracked head; see "
                  "docs/screens.md.",
                  "none: the walls of --contexts and --wall-angle"),
        "file");
    QCommandLineOption stereoOpt(
        "stereo",
        described("Stereo mode: none, quad, side-by-side, top-bottom or anaglyph.",
                  "the layout's, or none"),
        "mode");
    QCommandLineOption headOpt("head",
                               described("The head's position in tracker space, in metres.",
                                         "the layout's, or "
                                         "0,0,0"),
                               "x,y,z");
    // Recording, replay and video.
    QCommandLineOption recordOpt(
        "record",
        described("Record the run (its stage, the options that shape the pictures, the files' "
                  "SHA-256 and every frame's calls) to this file as it goes; see "
                  "docs/recording.md.",
                  "none"),
        "file");
    QCommandLineOption replayOpt(
        "replay",
        described("Play a recording back, frame for frame, headless or with --window; the "
                  "recording names the stage and its options, and the files are read again "
                  "from the stage directory (--stage-dir may point elsewhere).",
                  "none"),
        "file");
    QCommandLineOption replayAnywayOpt(
        "replay-anyway",
        described("Play a recording although a file differs from the recorded one.",
                  "off: a changed file stops the replay"));
    QCommandLineOption videoOpt(
        "video",
        described("Write the frames as H.264 video to this MP4 file, headless or in a replay; "
                  "one file per wall or screen, named as the PNGs are.",
                  "none"),
        "file");
    QCommandLineOption videoFpsOpt(
        "video-fps", described("Frames a second of the video.", QString::number(defaultVideoFps)),
        "rate", QString::number(defaultVideoFps));
    QCommandLineOption videoCrfOpt(
        "video-crf",
        described("Quality of the video: the H.264 constant rate factor, 0 (lossless) to 51.",
                  QString::number(defaultVideoCrf)),
        "factor", QString::number(defaultVideoCrf));
    // A new option needs several entries: its definition, a place in an addOptions() call, one in
    // the list of all options for suggestions and configs, and one in a help group. Without the
    // addOptions() entry the parser refuses it as unknown.
    parser.addOptions({recordOpt, replayOpt, replayAnywayOpt, videoOpt, videoFpsOpt, videoCrfOpt});
    // Runs that end by the clock, the scene written out, and DIS.
    QCommandLineOption durationOpt(
        "duration",
        described("Headless: run for this many seconds of wall-clock time, at 60 frames a "
                  "second at most, taking --dis, --listen and --follow input between frames.",
                  "none: --frames, or until the clients go"),
        "seconds");
    QCommandLineOption saveScenarioOpt(
        "save-scenario",
        described("At the end of the run, write the scene's objects (identifiers, types, "
                  "translation, scale, velocity, every field) as a scenario document to this "
                  "file; W in the window writes it too.",
                  "none; W writes stagehost-scenario-<time>.xml in --shots-dir"),
        "file");
    QCommandLineOption disOpt(
        "dis",
        described("Join a DIS exercise: Entity State PDUs (versions 6 and 7) on udp "
                  "[ADDRESS:]PORT (PORT alone: loopback; 0.0.0.0: every interface and "
                  "broadcasts; a multicast group address joins that group; port 0: any free "
                  "one, printed); see docs/dis.md.",
                  "none"),
        "address:port");
    QCommandLineOption disExerciseOpt(
        "dis-exercise",
        described("The DIS exercise to show (1 to 255); PDUs of others are counted and ignored.",
                  QString::number(defaultDisExercise)),
        "number");
    QCommandLineOption disTypesOpt(
        "dis-types",
        described("JSON file mapping DIS entity types (dotted prefixes) to object types.",
                  "none: every entity is shown, without a type"),
        "file");
    QCommandLineOption disOriginOpt(
        "dis-origin",
        described("The geodetic point (degrees, degrees, metres) at the scene's origin; x "
                  "east, y up, z south.",
                  "none: earthstage's tile by latitude and longitude"),
        "lat,lon,alt");
    QCommandLineOption disScaleOpt(
        "dis-scale", described("Scene units per metre with --dis-origin.", "1"), "factor");
    QCommandLineOption disTimeoutOpt(
        "dis-timeout",
        described("Seconds after which an entity not heard from is removed.",
                  QString::number(defaultDisTimeout)),
        "seconds");
    // Options can be added in several calls in any order, as long as all of them are there before
    // the first parse.
    parser.addOptions({durationOpt, saveScenarioOpt, disOpt, disExerciseOpt, disTypesOpt,
                       disOriginOpt, disScaleOpt, disTimeoutOpt});
    QCommandLineOption overlayScreenOpt(
        "overlay-screen",
        described("The screen, by its name in the layout (or a wall by its number), that the "
                  "overlay is painted on.",
                  "the screen named front, or the middle wall"),
        "name");
    QCommandLineOption strictOpt(
        "strict", described("With --check: also warn of unknown elements, vectors that are not "
                            "three numbers, values outside a property's range and undeclared "
                            "types, each as file:line:column: warning: message.",
                            "off"));
    QCommandLineOption configOpt(
        "config",
        described("Read options from a room config (JSON): an object of options by their long "
                  "names, switches true or false, repeatable ones as arrays, relative paths "
                  "from the config's folder; the command line overrides it. See "
                  "examples/rooms.",
                  "none"),
        "file");
    QCommandLineOption printConfigOpt(
        "print-config",
        described("Print the options in force (the config's and the command line's) as a room "
                  "config and exit.",
                  "off"));
    parser.addOptions({overlayScreenOpt, strictOpt, configOpt, printConfigOpt});
    parser.addOptions({screensOpt, stereoOpt, headOpt, windowScaleOpt});
    parser.addOptions({followOpt, listenOpt, listenLocalOpt, maxDocumentOpt, deadlineOpt,
                       trackerOpt, maxAttributesOpt, maxPendingOpt, maxClientOutputOpt});
    parser.addOptions({clusterOpt, clusterTimeoutOpt});
    parser.addOptions({pluginOpt,  pluginDirOpt, scenarioOpt,  stageOpt,    framesOpt,
                       sizeOpt,    outputOpt,    windowOpt,    viewOpt,     turnOpt,
                       fovOpt,     nearOpt,      farOpt,       scriptOpt,   shotsOpt,
                       commandOpt, deltaOpt,     wandOpt,      contextsOpt, shareOpt,
                       angleOpt,   oneThreadOpt, speedOpt,     verboseOpt,  logOpt,
                       overlayOpt, checkOpt,     keepGoingOpt, labelsOpt,   labelFieldOpt});

    // Every option a user may give, for the nearest name to a mistyped one.
    const QList<QCommandLineOption> all = {
        pluginOpt, pluginDirOpt, scenarioOpt, stageOpt, framesOpt, sizeOpt, outputOpt,
        windowOpt, viewOpt, turnOpt, fovOpt, nearOpt, farOpt, scriptOpt, shotsOpt, commandOpt,
        deltaOpt, wandOpt, contextsOpt, shareOpt, angleOpt, windowScaleOpt, oneThreadOpt,
        speedOpt, verboseOpt, logOpt, overlayOpt, labelsOpt, checkOpt, keepGoingOpt, followOpt,
        listenOpt, listenLocalOpt, maxDocumentOpt, maxAttributesOpt, maxPendingOpt,
        maxClientOutputOpt, deadlineOpt, clusterOpt, clusterTimeoutOpt, trackerOpt, screensOpt,
        stereoOpt, headOpt, durationOpt, saveScenarioOpt, disOpt, disExerciseOpt, disTypesOpt,
        disOriginOpt, disScaleOpt, disTimeoutOpt, overlayScreenOpt, strictOpt, configOpt,
        printConfigOpt};
    // The parser gets the rewritten arguments, while unknownOption() gets the ones that were
    // typed, so the message shows the user's own words. When no name is unknown, the failure is of
    // another kind, such as a missing value, and Qt's text describes it.
    if (!parser.parse(withLabelField(arguments))) {
        *error = parser.unknownOptionNames().isEmpty() ? parser.errorText()
                                                       : unknownOption(parser, arguments, all);
        return ParseResult::Error;
    }
    // Answered before the config is opened, so a config that cannot be read does not keep the user
    // from the help. Help-all is defined by Qt along with the help option and is treated the same.
    if (parser.isSet(helpOpt) || parser.isSet("help-all")) {
        // The groups are written out by hand. An option that is missing here still works, but the
        // help does not mention it.
        reportOutput(groupedHelp(
            parser.applicationDescription(),
            {{"The stage and its files",
              {pluginOpt, pluginDirOpt, stageOpt, scenarioOpt, configOpt, printConfigOpt}},
             {"The run and its pictures",
              {windowOpt, framesOpt, durationOpt, deltaOpt, sizeOpt, outputOpt, scriptOpt,
               shotsOpt, commandOpt, overlayOpt, overlayScreenOpt, labelsOpt, saveScenarioOpt}},
             {"The viewer", {viewOpt, turnOpt, fovOpt, nearOpt, farOpt, wandOpt, speedOpt}},
             {"Screens, walls and stereo",
              {screensOpt, stereoOpt, headOpt, contextsOpt, angleOpt, shareOpt, oneThreadOpt,
               windowScaleOpt}},
             {"The live feed",
              {followOpt, listenOpt, listenLocalOpt, maxDocumentOpt, deadlineOpt, maxPendingOpt,
               maxClientOutputOpt}},
             {"A DIS exercise",
              {disOpt, disExerciseOpt, disTypesOpt, disOriginOpt, disScaleOpt, disTimeoutOpt}},
             {"The tracker", {trackerOpt}},
             {"A cluster", {clusterOpt, clusterTimeoutOpt}},
             {"Checks and messages",
              {checkOpt, strictOpt, keepGoingOpt, maxAttributesOpt, verboseOpt, logOpt}},
             {"Help", {helpOpt, versionOpt}}}));
        return ParseResult::ExitOk;
    }
    // Used twice: to read a config, and at the end to print the options in force.
    const QList<ConfigOption> known = configOptions(all);
    if (parser.isSet(configOpt)) {
        // The config's options come first, so that the command line's own win.
        const QString path = absolute(parser.value(configOpt));
        // The long names of what the command line itself sets, whichever of its names was typed.
        // It is collected now because the second parse mixes in the config's options and the
        // difference is lost.
        QSet<QString> given;
        for (const QCommandLineOption& option : all)
            if (parser.isSet(option))
                given << option.names().last();
        QStringList read;
        // On failure the function's own message is kept. The config's path is recorded only
        // afterwards, so parseHostOptions() adds no prefix to it.
        if (!readRoomConfig(path, known, given, &read, error))
            return ParseResult::Error;
        *fromConfig << path;
        // The list read holds option names with their dashes and the values between them. Only the
        // names are wanted, without dashes, to match what parseHostOptions() finds in a message.
        for (const QString& argument : qAsConst(read))
            if (argument.startsWith("--"))
                *fromConfig << argument.mid(2);
        // The first argument stays in front because the parser skips it as the program's name.
        // This parse replaces the results of the first. For an option given twice value() returns
        // the last one: with "--frames 10" from the config and "--frames 20" typed, 20 counts.
        if (!parser.parse(arguments.mid(0, 1) + read + arguments.mid(1))) {
            *error = parser.errorText();
            return ParseResult::Error;
        }
    }
    // Comes after the config, so a config that is named but cannot be used is reported before the
    // version is printed.
    if (parser.isSet(versionOpt)) {
        reportOutput(hostVersion() + '\n');
        return ParseResult::ExitOk;
    }
    // The host takes no bare arguments, so "stagehost scene.xml" is refused and not silently run
    // as an empty scene.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]);
        return ParseResult::Error;
    }

    options->plugin = parser.value(pluginOpt);
    // The user's directories are put ahead of the default ones, in the order they were given.
    options->pluginDirs = parser.values(pluginDirOpt) + PluginHost::defaultPluginDirs();
    // A single dash stands for standard input and must stay as it is; made absolute, it would turn
    // into a file named "-" in the current directory. Checks further down compare with "-" too.
    if (parser.isSet(scenarioOpt))
        options->scenario = parser.value(scenarioOpt) == QLatin1String("-")
                                ? QStringLiteral("-")
                                : absolute(parser.value(scenarioOpt));
    // Checked while parsing, so that a long run does not end with a picture that cannot be
    // written. The comparison ignores case, so "A.PNG" passes, and a name without an extension is
    // let through.
    if (parser.isSet(outputOpt)) {
        options->output = absolute(parser.value(outputOpt));
        const QString suffix = QFileInfo(options->output).suffix().toLower();
        if (!suffix.isEmpty() &&
            !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
            *error = QStringLiteral("--output needs a file whose extension names a picture format "
                                    "(%1), not \"%2\"")
                         .arg(writableFormats(), parser.value(outputOpt));
            return ParseResult::Error;
        }
    }
    if (parser.isSet(scriptOpt))
        options->script = absolute(parser.value(scriptOpt));
    // The current directory stands in when nothing is given, so the path is always absolute.
    // Whether the user chose it is kept apart, in shotsDirGiven.
    options->shotsDir = absolute(parser.isSet(shotsOpt) ? parser.value(shotsOpt) : ".");
    // Kept as typed and not made absolute here; it is empty when the option is absent.
    options->stageDir = parser.value(stageOpt);
    options->window = parser.isSet(windowOpt);
    options->commands = parser.values(commandOpt);
    options->verbose = parser.isSet(verboseOpt);
    if (parser.isSet(logOpt))
        options->logFile = absolute(parser.value(logOpt));

    // Stores the message and returns Error, so that a check can refuse in one statement. The first
    // failure ends the parsing, and only that one is reported.
    auto fail = [error](const QString& message) {
        *error = message;
        return ParseResult::Error;
    };
    // This number and the text below are reused from check to check. Each block has to set them
    // before it reads them.
    double number = 0;
    QString text = parser.value(framesOpt);
    if (!parseWhole(text, &number))
        return fail(notWritten("frames", "a whole number", text));
    // The limit also makes the conversion to int below valid.
    if (!within(number, 1, maxFrames))
        return fail(outOfRange("frames", text,
                               QStringLiteral("a number of frames from 1 to %1").arg(maxFrames)));
    options->frames = int(number);
    // Tells a typed "--frames 1" from the default 1, which the number alone cannot.
    options->framesGiven = parser.isSet(framesOpt);

    // "800x600" splits into two parts; "800" or "800x600x2" does not, and is refused as badly
    // written. The x is matched in lower case only. Both sides must be whole, and are then checked
    // against the same limits.
    text = parser.value(sizeOpt);
    const QStringList sides = text.split('x');
    double width = 0, height = 0;
    if (sides.size() != 2 || !parseWhole(sides[0], &width) || !parseWhole(sides[1], &height))
        return fail(notWritten("size", "WIDTHxHEIGHT in pixels", text));
    if (!within(width, 1, maxPixels) || !within(height, 1, maxPixels))
        return fail(
            outOfRange("size", text,
                       QStringLiteral("a width and a height from 1 to %1 pixels").arg(maxPixels)));
    options->size = QSize(int(width), int(height));

    // Starts as true because parseTriple() runs only for an option that is set. It needs no reset
    // between --view and --turn, since a false value returns at once.
    bool finite = true;
    text = parser.value(viewOpt);
    if (parser.isSet(viewOpt) && !parseTriple(text, options->view, &finite))
        return fail(notWritten("view", "X,Y,Z", text));
    if (!finite)
        return fail(outOfRange("view", text, "finite numbers"));
    text = parser.value(turnOpt);
    if (parser.isSet(turnOpt) && !parseTriple(text, options->turn, &finite))
        return fail(notWritten("turn", "PITCH,HEADING,ROLL", text));
    if (!finite)
        return fail(outOfRange("turn", text, "finite numbers"));
    // Applies only when neither option is given. With just one of them, the other keeps its
    // initial value and is not mixed with this view. It needs options->plugin to be final, the
    // config's choice included.
    if (!parser.isSet(viewOpt) && !parser.isSet(turnOpt) && isEarthStage(options->plugin)) {
        std::copy(earthStartView, earthStartView + 3, options->view);
        std::copy(earthStartTurn, earthStartTurn + 3, options->turn);
    }

    text = parser.value(fovOpt);
    // The number is read straight into the field. A failed read leaves 0 there, which does no harm
    // because the run is refused.
    if (!parseNumber(text, &options->fovy))
        return fail(notWritten("fov", "a number of degrees", text));
    // Written as the negation of what is accepted, and not as "<= 0 or >= 180": every comparison
    // with nan is false, so this form refuses nan as well. The range checks below use the same
    // form.
    if (!(options->fovy > 0 && options->fovy < 180))
        return fail(outOfRange("fov", text, "more than 0 and less than 180 degrees"));
    text = parser.value(nearOpt);
    if (!parseNumber(text, &options->zNear))
        return fail(notWritten("near", "a distance", text));
    // Infinity is more than 0, so it needs a test of its own.
    if (!(options->zNear > 0 && std::isfinite(options->zNear)))
        return fail(outOfRange("near", text, "a distance more than 0"));
    text = parser.value(farOpt);
    if (!parseNumber(text, &options->zFar))
        return fail(notWritten("far", "a distance", text));
    // Compares with the near distance, which must already be read and checked. With the default
    // near of 0.1, a far of 0.05 is refused, and so is an equal 0.1.
    if (!(options->zFar > options->zNear && std::isfinite(options->zFar)))
        return fail(
            outOfRange("far", text,
                       QStringLiteral("a distance beyond --near (%1)").arg(parser.value(nearOpt))));

    text = parser.value(deltaOpt);
    // Read only when it is set, since there is no default text to parse. Zero is accepted here,
    // unlike for the distances.
    if (parser.isSet(deltaOpt)) {
        if (!parseNumber(text, &options->deltaTime))
            return fail(notWritten("delta-time", "a number of seconds", text));
        if (!(options->deltaTime >= 0 && std::isfinite(options->deltaTime)))
            return fail(outOfRange("delta-time", text, "0 seconds or more"));
    }
    text = parser.value(wandOpt);
    if (!parseNumber(text, &options->wandDistance))
        return fail(notWritten("wand-distance", "a distance", text));
    if (!(options->wandDistance > 0 && std::isfinite(options->wandDistance)))
        return fail(outOfRange("wand-distance", text, "a distance more than 0"));

    // Counted walls, from 1 to maxContexts. The warnings about --wall-angle and --share-lists
    // below rely on this number being set.
    text = parser.value(contextsOpt);
    if (!parseWhole(text, &number))
        return fail(notWritten("contexts", "a whole number", text));
    if (!within(number, 1, maxContexts))
        return fail(outOfRange("contexts", text,
                               QStringLiteral("a number of walls from 1 to %1").arg(maxContexts)));
    options->contexts = int(number);
    text = parser.value(angleOpt);
    if (!parseNumber(text, &options->wallAngle))
        return fail(notWritten("wall-angle", "a number of degrees", text));
    if (!within(options->wallAngle, -180, 180))
        return fail(outOfRange("wall-angle", text, "degrees from -180 to 180"));
    // Without the option the field keeps its initial value, and no fixed default is parsed: as the
    // help says, the scale then depends on whether the windows fit the screen.
    if (parser.isSet(windowScaleOpt)) {
        text = parser.value(windowScaleOpt);
        if (!parseNumber(text, &options->windowScale))
            return fail(notWritten("window-scale", "a number", text));
        if (!within(options->windowScale, 0.05, 4))
            return fail(outOfRange("window-scale", text, "a factor from 0.05 to 4"));
    }
    text = parser.value(speedOpt);
    if (!parseNumber(text, &options->speed))
        return fail(notWritten("speed", "a distance", text));
    // The upper limit also refuses infinity, so isfinite() is not needed here.
    if (!(options->speed > 0 && options->speed <= 1e9))
        return fail(outOfRange("speed", text, "a distance more than 0, up to 1e9"));
    options->shareLists = parser.isSet(shareOpt);
    options->oneThread = parser.isSet(oneThreadOpt);
    options->overlay = parser.isSet(overlayOpt);
    options->labels = parser.isSet(labelsOpt);
    // Empty when --labels stands alone, since the hidden option has no default.
    options->labelField = parser.value(labelFieldOpt);

    // Options that the chosen mode never reads.
    if (warnings) {
        // A script counts as given when its path is not empty. What follows only warns: the values
        // stay in options and the run goes on. Each test asks isSet() and not the value, so
        // defaults give no warning.
        const bool script = !options->script.isEmpty();
        auto unused = [warnings](const QString& option, const QString& why) {
            *warnings << QStringLiteral("%1 does nothing %2").arg(option, why);
        };
        // The else keeps --frames from being reported twice when a window and a script are both
        // chosen.
        if (options->window && parser.isSet(framesOpt))
            unused("--frames", "with --window: the window runs until it is closed");
        else if (script && parser.isSet(framesOpt))
            unused("--frames", "with --script: the script's lines draw the frames");
        if (options->window && parser.isSet(outputOpt))
            unused("--output", "with --window: F12 or S saves screenshots in --shots-dir");
        if (options->window && !script && parser.isSet(deltaOpt))
            unused("--delta-time",
                   "with --window without --script: frames take the real time between them");
        if (!options->window && !script && parser.isSet(speedOpt))
            unused("--speed", "headless without --script: no wheel or drag moves the viewer");
        if (options->contexts == 1 && parser.isSet(angleOpt))
            unused("--wall-angle", "with one wall");
        if (options->contexts == 1 && options->shareLists)
            unused("--share-lists", "with one wall");
    }
    if (parser.isSet(screensOpt))
        options->screens = absolute(parser.value(screensOpt));
    if (parser.isSet(stereoOpt)) {
        options->stereo = parser.value(stereoOpt);
        // Parsed only to check the word. The mode is dropped and options keeps the text, which may
        // also be absent, so that the layout's own choice can apply.
        StereoMode mode;
        if (!parseStereoMode(options->stereo, &mode))
            return fail(notWritten("stereo", stereoModeNames(), options->stereo));
    }
    if (parser.isSet(headOpt)) {
        text = parser.value(headOpt);
        // Read here and not through parseTriple(), because the head is stored in doubles and
        // parseTriple() gives floats.
        const QStringList parts = text.split(',');
        if (parts.size() != 3)
            return fail(notWritten("head", "x,y,z in metres", text));
        for (int i = 0; i < 3; ++i) {
            if (!parseNumber(parts[i], &options->head[i]))
                return fail(notWritten("head", "x,y,z in metres", text));
            if (!std::isfinite(options->head[i]))
                return fail(outOfRange("head", text, "finite numbers"));
        }
        // A head at 0,0,0 is a valid choice, so the numbers cannot show whether the option was
        // given; this flag does.
        options->headGiven = true;
    }
    // These need options->screens, so they come after it is read and not with the warnings above.
    if (warnings && !options->screens.isEmpty()) {
        if (parser.isSet(contextsOpt))
            *warnings << QStringLiteral("--contexts does nothing with --screens: the layout's "
                                        "screens are the contexts");
        if (parser.isSet(angleOpt))
            *warnings << QStringLiteral("--wall-angle does nothing with --screens: the "
                                        "layout places the screens");
        if (parser.isSet(fovOpt))
            *warnings << QStringLiteral("--fov does nothing with --screens: the screens and the "
                                        "head make each view");
    }
    options->follow = parser.isSet(followOpt);
    // Watching for changes needs a file on disk. Standard input, given as "-", is read once and
    // cannot be followed.
    if (options->follow && (options->scenario.isEmpty() || options->scenario == "-"))
        return fail(QStringLiteral("--follow needs a scenario file (--scenario)"));
    if (parser.isSet(listenOpt)) {
        text = parser.value(listenOpt);
        // Here the value and the address are the same text. parseAddress() has already written the
        // message when it fails, so the result is returned without fail().
        if (!parseAddress("listen", text, text, "HOST:PORT", &options->listenHost,
                          &options->listenPort, error))
            return ParseResult::Error;
    }
    if (parser.isSet(trackerOpt)) {
        text = parser.value(trackerOpt);
        if (!text.startsWith(QLatin1String("udp:")))
            return fail(notWritten("tracker", "udp:PORT or udp:HOST:PORT", text));
        // The four characters of "udp:" are cut off for parsing, but the whole text is passed
        // along for the messages. "udp:5000" gives port 5000 on loopback.
        if (!parseAddress("tracker", text, text.mid(4), "udp:HOST:PORT", &options->trackerHost,
                          &options->trackerPort, error))
            return ParseResult::Error;
    }
    options->listenLocal = parser.value(listenLocalOpt);
    if (parser.isSet(maxDocumentOpt)) {
        text = parser.value(maxDocumentOpt);
        if (!parseWhole(text, &number))
            return fail(notWritten("max-document", "a whole number of bytes", text));
        // The bounds are those of int, although the field holds 64 bits. Every int is exact as a
        // double, so the largest one, 2147483647, is accepted and the next number is not.
        if (!within(number, 1, double(std::numeric_limits<int>::max())))
            return fail(outOfRange(
                "max-document", text,
                QStringLiteral("bytes from 1 to %1").arg(std::numeric_limits<int>::max())));
        options->maxDocument = qint64(number);
    }
    // Both bounds in bytes, from 1 to 2^50.
    const double mostBytes = double(qint64(1) << 50);
    // Has to follow the reading of --max-document: "--max-document 1000" makes this 2000. The
    // largest document doubles to 4294967294, which fits the 64-bit field. A --max-pending of its
    // own replaces the result.
    options->maxPending = 2 * options->maxDocument;
    if (parser.isSet(maxPendingOpt)) {
        text = parser.value(maxPendingOpt);
        if (!parseWhole(text, &number))
            return fail(notWritten("max-pending", "a whole number of bytes", text));
        // The limit 2^50 is below 2^53, up to which a double holds every whole number, so the
        // count survives the trip through a double exactly.
        if (!(number >= 1 && number <= mostBytes))
            return fail(outOfRange("max-pending", text,
                                   QStringLiteral("bytes from 1 to %1").arg(qint64(mostBytes))));
        options->maxPending = qint64(number);
    }
    if (parser.isSet(maxClientOutputOpt)) {
        text = parser.value(maxClientOutputOpt);
        if (!parseWhole(text, &number))
            return fail(notWritten("max-client-output", "a whole number of bytes", text));
        if (!(number >= 1 && number <= mostBytes))
            return fail(outOfRange("max-client-output", text,
                                   QStringLiteral("bytes from 1 to %1").arg(qint64(mostBytes))));
        options->maxClientOutput = qint64(number);
    }
    if (parser.isSet(maxAttributesOpt)) {
        text = parser.value(maxAttributesOpt);
        if (!parseWhole(text, &number))
            return fail(notWritten("max-attributes", "a whole number of attributes", text));
        // Zero is allowed here, whereas the byte limits above start at 1.
        if (!within(number, 0, double(std::numeric_limits<int>::max())))
            return fail(outOfRange(
                "max-attributes", text,
                QStringLiteral("attributes from 0 to %1").arg(std::numeric_limits<int>::max())));
        options->maxAttributes = int(number);
    }
    if (parser.isSet(deadlineOpt)) {
        text = parser.value(deadlineOpt);
        if (!parseNumber(text, &options->messageDeadline))
            return fail(notWritten("message-deadline", "a number of seconds", text));
        // Fractions of a second are accepted. The upper limit is one day, and it refuses infinity
        // too.
        if (!(options->messageDeadline > 0 && options->messageDeadline <= 86400))
            return fail(outOfRange("message-deadline", text, "seconds more than 0, up to 86400"));
    }
    // Set before the timeout's warning and before the check against --replay, which both read it.
    options->cluster = parser.isSet(clusterOpt);
    if (parser.isSet(clusterTimeoutOpt)) {
        text = parser.value(clusterTimeoutOpt);
        if (!parseNumber(text, &options->clusterTimeout))
            return fail(notWritten("cluster-timeout", "a number of seconds", text));
        if (!(options->clusterTimeout > 0 && options->clusterTimeout <= 3600))
            return fail(outOfRange("cluster-timeout", text, "seconds more than 0, up to 3600"));
        if (warnings && !options->cluster)
            *warnings << QStringLiteral("--cluster-timeout does nothing without --cluster");
    }
    if (warnings) {
        const bool clients = !options->listenHost.isEmpty() || !options->listenLocal.isEmpty();
        // A followed file is bound by the document limit as well, so --follow is enough to give
        // this option a use. The three options after it concern clients alone.
        if (!clients && !options->follow && parser.isSet(maxDocumentOpt))
            *warnings << QStringLiteral(
                "--max-document does nothing without --follow, --listen or --listen-local");
        if (!clients && parser.isSet(deadlineOpt))
            *warnings << QStringLiteral(
                "--message-deadline does nothing without --listen or --listen-local");
        if (!clients && parser.isSet(maxPendingOpt))
            *warnings << QStringLiteral(
                "--max-pending does nothing without --listen or --listen-local");
        if (!clients && parser.isSet(maxClientOutputOpt))
            *warnings << QStringLiteral(
                "--max-client-output does nothing without --listen or --listen-local");
    }
    options->check = parser.isSet(checkOpt);
    options->keepGoing = parser.isSet(keepGoingOpt);

    // Recording, replay and video.
    options->arguments = arguments.mid(1);
    // Kept beside the arguments, because the relative paths among them have a meaning only
    // together with this folder.
    options->workingDir = QDir::currentPath();
    options->shotsDirGiven = parser.isSet(shotsOpt);
    if (parser.isSet(recordOpt))
        options->record = absolute(parser.value(recordOpt));
    if (parser.isSet(replayOpt))
        options->replay = absolute(parser.value(replayOpt));
    options->replayAnyway = parser.isSet(replayAnywayOpt);
    if (parser.isSet(videoOpt))
        options->video = absolute(parser.value(videoOpt));
    // Read and checked even when no video is asked for, since the option has a default. A bad
    // value is refused in that case too.
    text = parser.value(videoFpsOpt);
    if (!parseWhole(text, &number))
        return fail(notWritten("video-fps", "a whole number of frames a second", text));
    if (!(number >= 1 && number <= 240))
        return fail(outOfRange("video-fps", text, "1 to 240 frames a second"));
    options->videoFps = int(number);
    text = parser.value(videoCrfOpt);
    if (!parseWhole(text, &number))
        return fail(notWritten("video-crf", "a whole number", text));
    if (!(number >= 0 && number <= 51))
        return fail(outOfRange("video-crf", text, "0 to 51"));
    options->videoCrf = int(number);
    // These combinations are refused and not merely warned about, so each check needs the fields
    // it reads to be final: record, replay, cluster, check, video and window are all set above.
    if (!options->replay.isEmpty() && !options->record.isEmpty())
        return fail(QStringLiteral("--record and --replay cannot go together"));
    if (!options->replay.isEmpty() && (options->cluster || options->check))
        return fail(QStringLiteral("--replay plays in one process and draws: it goes with "
                                   "neither --cluster nor --check"));
    // A window is accepted only together with a replay.
    if (!options->video.isEmpty() && options->window && options->replay.isEmpty())
        return fail(QStringLiteral("--video needs a headless run or a replay: the window's "
                                   "frames take the real time between them"));
    if (warnings && !options->replay.isEmpty()) {
        // What shapes the pictures and the input come from the recording.
        const QStringList ownOptions{"replay",   "replay-anyway", "stage-dir", "window",
                                     "video",    "video-fps",     "video-crf", "output",
                                     "shots-dir", "verbose",      "log",       "one-thread",
                                     "plugin-dir", "w",           "o",         "d"};
        // optionNames() gives the names as they were typed, so the list above holds the short
        // forms w, o and d beside the long ones.
        for (const QString& name : parser.optionNames())
            if (!ownOptions.contains(name))
                *warnings << QStringLiteral("--%1 does nothing with --replay: the recording "
                                            "gives the stage, its options and the input")
                                 .arg(name);
    }
    // The reverse case: the switch only has a meaning while a recording is being played.
    if (warnings && options->replay.isEmpty() && options->replayAnyway)
        *warnings << QStringLiteral("--replay-anyway does nothing without --replay");
    // Runs that end by the clock, the scene written out, and DIS.
    if (parser.isSet(durationOpt)) {
        text = parser.value(durationOpt);
        if (!parseNumber(text, &options->duration))
            return fail(notWritten("duration", "a number of seconds", text));
        // The upper limit refuses infinity as well, so a run by the clock always has an end.
        if (!(options->duration > 0 && options->duration <= 1e7))
            return fail(outOfRange("duration", text, "seconds more than 0, up to 1e7"));
        // A window or a script has its own end of the run and is refused, while --frames is only
        // outvoted and gets a warning.
        if (options->window)
            return fail(QStringLiteral("--duration is for headless runs; the window runs until "
                                       "it is closed"));
        if (!options->script.isEmpty())
            return fail(QStringLiteral("--duration cannot be combined with --script: the "
                                       "script's lines time the run"));
        if (warnings && parser.isSet(framesOpt))
            *warnings << QStringLiteral("--frames does nothing with --duration: the clock ends "
                                        "the run");
    }
    if (parser.isSet(saveScenarioOpt))
        options->saveScenario = absolute(parser.value(saveScenarioOpt));
    // Refers to the DIS part of the caller's own object, so what is written through dis lands in
    // options.
    DisOptions& dis = *options;
    if (parser.isSet(disOpt)) {
        text = parser.value(disOpt);
        if (!parseAddress("dis", text, text, "ADDRESS:PORT", &dis.disHost, &dis.disPort, error))
            return ParseResult::Error;
        // Depends on --follow, --listen and --listen-local having been read above.
        if (options->follow || !options->listenHost.isEmpty() || !options->listenLocal.isEmpty())
            return fail(QStringLiteral("--dis cannot be combined with --follow, --listen or "
                                       "--listen-local: both would give the scene whole "
                                       "scenarios"));
    }
    // This and the other DIS options are checked even without --dis, so a mistyped value is
    // refused in any case; the warning that they have no effect comes at the end.
    if (parser.isSet(disExerciseOpt)) {
        text = parser.value(disExerciseOpt);
        if (!parseWhole(text, &number))
            return fail(notWritten("dis-exercise", "a whole number", text));
        if (!(number >= 1 && number <= 255))
            return fail(outOfRange("dis-exercise", text, "an exercise from 1 to 255"));
        dis.disExercise = int(number);
    }
    if (parser.isSet(disTypesOpt))
        dis.disTypes = absolute(parser.value(disTypesOpt));
    if (parser.isSet(disOriginOpt)) {
        text = parser.value(disOriginOpt);
        const QStringList parts = text.split(',');
        // The three numbers are read as doubles, straight into the fields. A part that fails stops
        // the reading and refuses the whole value.
        if (parts.size() != 3 || !parseNumber(parts[0], &dis.disOrigin[0]) ||
            !parseNumber(parts[1], &dis.disOrigin[1]) || !parseNumber(parts[2], &dis.disOrigin[2]))
            return fail(notWritten("dis-origin", "LAT,LON,ALT in degrees and metres", text));
        // Comparing the absolute values with an upper limit refuses nan and infinity too, so no
        // separate test is needed. The limits themselves are included: a latitude of 90 is
        // accepted.
        if (!(std::fabs(dis.disOrigin[0]) <= 90 && std::fabs(dis.disOrigin[1]) <= 180 &&
              std::fabs(dis.disOrigin[2]) <= 1e7))
            return fail(outOfRange("dis-origin", text,
                                   "a latitude from -90 to 90, a longitude from -180 to 180 "
                                   "and an altitude within 1e7 m"));
        // The point 0,0,0 is valid, so a flag is needed to tell it from an origin that was not
        // given.
        dis.disOriginGiven = true;
    }
    if (parser.isSet(disScaleOpt)) {
        text = parser.value(disScaleOpt);
        if (!parseNumber(text, &dis.disScale))
            return fail(notWritten("dis-scale", "a number", text));
        // Zero is refused along with negative factors, nan and infinity.
        if (!(dis.disScale > 0 && dis.disScale <= 1e6))
            return fail(outOfRange("dis-scale", text, "a factor more than 0, up to 1e6"));
    }
    if (parser.isSet(disTimeoutOpt)) {
        text = parser.value(disTimeoutOpt);
        if (!parseNumber(text, &dis.disTimeout))
            return fail(notWritten("dis-timeout", "a number of seconds", text));
        if (!(dis.disTimeout > 0 && dis.disTimeout <= 86400))
            return fail(outOfRange("dis-timeout", text, "seconds more than 0, up to 86400"));
    }
    if (warnings && !dis.disEnabled()) {
        // Pointers avoid copying the options. Each of these has a single name, so the first is the
        // long one and can be shown with two dashes.
        for (const QCommandLineOption* option :
             {&disExerciseOpt, &disTypesOpt, &disOriginOpt, &disScaleOpt, &disTimeoutOpt})
            if (parser.isSet(*option))
                *warnings << QStringLiteral("--%1 does nothing without --dis")
                                 .arg(option->names().constFirst());
    }
    options->strict = parser.isSet(strictOpt);
    if (warnings && options->strict && !options->check)
        *warnings << QStringLiteral("--strict does nothing without --check");
    // Taken without a check, since the names of the screens come from the layout file, which is
    // not read here. Empty means that the option was not given.
    options->overlayScreen = parser.value(overlayScreenOpt);
    // Stands last, so that only options that passed every check are printed. The loop goes over
    // the known options, which leave out --config itself: the printed config holds the merged
    // values and does not refer back to the one it came from.
    if (parser.isSet(printConfigOpt)) {
        QList<ConfigValue> inForce;
        for (const ConfigOption& option : known) {
            // Options left at their defaults are not printed, only those that the config or the
            // command line gave.
            if (!parser.isSet(option.name))
                continue;
            // A switch has no values and gives an empty list. For --stage a slash tells a path
            // from a name: "./libx.so" is made absolute, while "basicstage" must stay a name to be
            // searched for.
            QStringList values = parser.values(option.name);
            // Paths as the run takes them, so that the file works from any folder.
            for (QString& value : values)
                if ((option.path || (option.name == "stage" && value.contains('/'))) &&
                    value != "-")
                    value = absolute(value);
            inForce << ConfigValue{option, values};
        }
        // Trimming and adding one newline makes the output end in exactly one, whatever the writer
        // puts at its end.
        reportOutput(QString::fromUtf8(writeRoomConfig(inForce)).trimmed() + '\n');
        return ParseResult::ExitOk;
    }
    // Reached only when every check has passed and no option asked just for output.
    return ParseResult::Run;
}

} // namespace
