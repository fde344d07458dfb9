// The reference host: parses its command line and hands the run over to StageHost.
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

#include "app/stagehost.h"
#include "base/capture.h"
#include "base/display.h"
#include "base/messages.h"
#include "base/report.h"
#include "config/options.h"
#include "recording/recordingfile.h"
#include "recording/replayoptions.h"

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName("stagehost");

    HostOptions options;
    QString error;
    QStringList warnings;
    QStringList arguments;
    ParseResult parsed;
    {
        // The command line is read before anything needs a display: the help, the version
        // and mistakes in the options show without one.
        QCoreApplication reading(argc, argv);
        arguments = reading.arguments();
        parsed = parseHostOptions(withoutQtOptions(arguments), &options, &error, &warnings);
    }
    switch (parsed) {
    case ParseResult::ExitOk:
        return 0;
    case ParseResult::Error:
        return reportFailure(error);
    case ParseResult::Run:
        break;
    }
    // --check says only the files' problems; --verbose lets the scene's debug output through.
    setReportMode({options.check, options.verbose});
    if (!installMessageHandler(options.logFile, &error))
        return reportFailure(error);
    // The scene's chatter to the log, and to the terminal only with --verbose.
    captureSceneOutput();
    for (const QString& warning : qAsConst(warnings))
        reportWarning(warning);
    // --check draws nothing, so it runs without a display.
    if (!options.check && !checkDisplay(arguments, &error))
        return reportFailure(error);

    const std::unique_ptr<QCoreApplication> app =
        options.check ? std::make_unique<QCoreApplication>(argc, argv)
                      : std::make_unique<QGuiApplication>(argc, argv);
    // A replay runs with the recording's options and its own.
    RecordingReader replay;
    QString recordedShotsDir;
    if (!options.replay.isEmpty()) {
        HostOptions replayed;
        if (!replay.open(options.replay, &error) ||
            !replayOptions(options, replay.header(), &replayed, &recordedShotsDir, &error))
            return reportFailure(error);
        options = replayed;
    }
    StageHost host(options);
    if (!options.replay.isEmpty())
        host.setReplay(&replay, recordedShotsDir);
    int status = host.run();
    stopOutputCapture();
    if (!finishMessageLog(&error))
        status = reportFailure(error);
    return status;
}
