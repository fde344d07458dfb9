// Display: trying the X display before Qt's platform plug-in needs it.
#include "base/display.h"

#include <algorithm>
#include <iterator>
#include <xcb/xcb.h>

namespace {
// Checks the display by opening a trial connection to the X server, so that a bad one ends in a
// message instead of a failure inside Qt. checkDisplay() looks up the platform and then the
// display, in each case the command line before the environment, and connects only when the
// platform is X. withoutQtOptions() drops the same two options, with their values, from the
// arguments.
const char* const qtOptions[] = {"-platform", "-display"};

// The value of a Qt option such as -platform given on the command line, or empty.
QString qtOption(const QStringList& arguments, const QString& name) {
    const int at = arguments.indexOf(name);
    // An option that stands last has no value and counts as not given.
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}
} // namespace

bool checkDisplay(const QStringList& arguments, QString* error) {
    QString platform = qtOption(arguments, "-platform");
    if (platform.isEmpty())
        platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // No platform named counts as X. The prefix test also takes a name with more after it, while
    // "offscreen" returns here without any connection tried.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    QString display = qtOption(arguments, "-display");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    const QString howTo = "set DISPLAY to a running X server (for example DISPLAY=:0), or run "
                          "it under xvfb-run (xvfb-run -a stagehost ...)";
    if (display.isEmpty()) {
        *error = QStringLiteral("needs an X display, even headless, and DISPLAY is not set: %1")
                     .arg(howTo);
        return false;
    }
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for, and the object released in both cases.
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!reached) {
        *error = QStringLiteral("needs an X display, even headless, and cannot connect to "
                                "DISPLAY %1: %2")
                     .arg(display, howTo);
        return false;
    }
    return true;
}

QStringList withoutQtOptions(const QStringList& arguments) {
    QStringList result;
    for (int i = 0; i < arguments.size(); ++i) {
        // Index 0 is the program's name and is kept whatever it is.
        if (i > 0 && std::find(std::begin(qtOptions), std::end(qtOptions), arguments[i]) !=
                         std::end(qtOptions)) {
            // Skips the value too: "stagehost -platform xcb a" leaves "stagehost a". An option
            // without a value at the end is dropped alone.
            ++i;
            continue;
        }
        result << arguments[i];
    }
    return result;
}
