// The reference host: parses its command line and hands the run over to StageHost.
#include <QGuiApplication>
#include <cstring>
#include <memory>

#include "driving/report.h"
#include "driving/stagehost.h"
#include "setup/options.h"

namespace {
// --check draws nothing, so it runs without a display.
bool checkOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check") == 0)
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app =
        checkOnly(argc, argv) ? std::make_unique<QCoreApplication>(argc, argv)
                              : std::make_unique<QGuiApplication>(argc, argv);
    QCoreApplication::setApplicationName("stagehost");

    HostOptions options;
    QString error;
    switch (parseHostOptions(app->arguments(), &options, &error)) {
    case ParseResult::ExitOk:
        return 0;
    case ParseResult::Error:
        return reportFailure(error);
    case ParseResult::Run:
        break;
    }
    return StageHost(options).run();
}
