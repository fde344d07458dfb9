// ReplayOptions: the recorded arguments parsed again, the inputs left out, the files compared.
#include "recording/replayoptions.h"

#include <QDir>
#include <QFileInfo>

#include "base/escape.h"

namespace {
// A path inside the recorded stage directory moves to the same place in the replay's.
QString moved(const QString& path, const QString& from, const QString& to) {
    // A path outside the recorded stage directory comes back as it was, and so does every path
    // when both directories are the same.
    if (path.isEmpty() || from == to)
        return path;
    // The slash at the end keeps a sibling directory from matching: with from as /a/stage,
    // /a/stage/x.json moves to x.json under to, while /a/stage2/x.json stays. Only from is
    // cleaned, so path is compared as it is spelled.
    const QString prefix = QDir::cleanPath(from) + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return path;
    return QDir(to).absoluteFilePath(path.mid(prefix.size()));
}
} // namespace

// The stage directory is the process's current directory at the time of the call, so the caller
// must already be in it. The arguments are stored unparsed, since replayOptions parses them again.
RecordingHeader recordingHeader(const HostOptions& options, const QVector<FileHash>& files) {
    RecordingHeader header;
    header.host = hostVersion();
    header.stage = options.plugin;
    header.stageDir = QDir::currentPath();
    header.workingDir = options.workingDir;
    header.options = options.arguments;
    header.files = files;
    return header;
}

bool replayOptions(const HostOptions& given, const RecordingHeader& header, HostOptions* replay,
                   QString* recordedShotsDir, QString* error) {
    HostOptions recorded;
    QString why;
    // Relative paths of the recorded arguments start where the run started.
    const QString here = QDir::currentPath();
    // When the recorded working directory does not exist here, the arguments are parsed from the
    // current one.
    const bool thereAgain = QFileInfo(header.workingDir).isDir();
    if (thereAgain)
        QDir::setCurrent(header.workingDir);
    const ParseResult parsed =
        parseHostOptions(QStringList{"stagehost"} + header.options, &recorded, &why, nullptr);
    // This comes before the result is checked, so a refused parse leaves the current directory as
    // it was too. The replay's own stageDir below also has to be resolved from here.
    if (thereAgain)
        QDir::setCurrent(here);
    if (parsed != ParseResult::Run) {
        *error = QStringLiteral("the recording's options cannot be used: %1").arg(escapedText(why));
        return false;
    }
    const QString stageDir =
        given.stageDir.isEmpty() ? header.stageDir : QFileInfo(given.stageDir).absoluteFilePath();
    HostOptions options = recorded;
    options.stageDir = stageDir;
    // A scenario of "-" is no file path and must stay as it is.
    if (options.scenario != QLatin1String("-"))
        options.scenario = moved(options.scenario, header.stageDir, stageDir);
    options.screens = moved(options.screens, header.stageDir, stageDir);
    // The input is in the recording: no script, commands, live feed, tracker, DIS or cluster;
    // the replay ends with its last frame and writes no scenario.
    options.script.clear();
    options.commands.clear();
    // Casting to a base reference assigns only that group of options and leaves the rest of the
    // recorded ones alone.
    static_cast<LiveOptions&>(options) = LiveOptions();
    static_cast<TrackerOptions&>(options) = TrackerOptions();
    static_cast<ClusterOptions&>(options) = ClusterOptions();
    static_cast<DisOptions&>(options) = DisOptions();
    static_cast<EndOptions&>(options) = EndOptions();
    options.check = false;
    // The replay's own choices.
    static_cast<RecordingOptions&>(options) = given;
    options.window = given.window;
    options.oneThread = given.oneThread;
    options.verbose = given.verbose;
    options.logFile = given.logFile;
    // The replay's directories come first and keep that place: a, b given and b, c recorded make
    // a, b, c.
    options.pluginDirs = given.pluginDirs + recorded.pluginDirs;
    options.pluginDirs.removeDuplicates();
    if (!given.output.isEmpty())
        options.output = given.output;
    *recordedShotsDir = recorded.shotsDir;
    if (given.shotsDirGiven)
        options.shotsDir = given.shotsDir;
    *replay = options;
    return true;
}

// The check runs from the recorded files to the present ones, so a file that only the replay reads
// is not reported. Files are paired by role, not by path, because the stage directory may have
// moved.
QString changedFile(const QVector<FileHash>& recorded, const QVector<FileHash>& now) {
    for (int i = 0; i < recorded.size(); ++i) {
        const FileHash& then = recorded[i];
        const FileHash* found = nullptr;
        for (const FileHash& file : now)
            if (file.role == then.role)
                found = &file;
        if (!found)
            return QStringLiteral("the recorded run read a %1 (%2) that this replay does not")
                .arg(escapedText(then.role), escapedText(then.path));
        // Tested before the digest, so that an unreadable file is reported with its reason and not
        // as changed.
        if (!found->problem.isEmpty())
            return QStringLiteral("cannot read the %1 %2: %3")
                .arg(found->role, found->path, found->problem);
        if (found->digest != then.digest)
            return QStringLiteral("the %1 %2 has changed since the recording (SHA-256 %3… now, "
                                  "%4… recorded)")
                .arg(found->role, found->path, QString::fromLatin1(found->digest.toHex().left(12)),
                     QString::fromLatin1(then.digest.toHex().left(12)));
    }
    return QString();
}
