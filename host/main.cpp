// The reference host: parses its command line and hands the run over to StageHost.
#include <QGuiApplication>

#include "driving/report.h"
#include "driving/stagehost.h"
#include "setup/options.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("stagehost");

    HostOptions options;
    QString error;
    switch (parseHostOptions(app.arguments(), &options, &error)) {
    case ParseResult::ExitOk:
        return 0;
    case ParseResult::Error:
        return reportFailure(error);
    case ParseResult::Run:
        break;
    }
    return StageHost(options).run();
}
