// The options that every process of a cluster run must be started with alike.
#include "cluster/clusteroptions.h"

#include <QStringList>

#include "config/options.h"

namespace {

// Seventeen significant digits tell any two different finite doubles apart, so equal texts mean
// equal values: 0.1 becomes 0.10000000000000001.
QString number(double value) {
    return QString::number(value, 'g', 17);
}

// Widening a float to double is exact, so number() loses nothing here either.
QString triple(const float (&values)[3]) {
    return QStringLiteral("%1,%2,%3")
        .arg(number(double(values[0])), number(double(values[1])), number(double(values[2])));
}

// An option that is not given yields an empty text instead of dropping its entry, which keeps the
// list's length and order fixed.
QString given(bool isGiven) {
    return isGiven ? QStringLiteral("given") : QString();
}

} // namespace

QVector<QPair<QString, QString>> clusterOptions(const HostOptions& options) {
    // Each command with its length first, so that no two lists give one text.
    QString commands;
    // The commands "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc"; joined without
    // lengths both would read "abc". No commands give an empty text.
    for (const QString& command : options.commands)
        commands += QString::number(command.size()) + QLatin1Char(':') + command;
    // A head that was not given stays an empty text, so it differs from one given at the origin,
    // which reads "0,0,0".
    const QString head =
        options.headGiven
            ? QStringLiteral("%1,%2,%3")
                  .arg(number(options.head[0]), number(options.head[1]), number(options.head[2]))
            : QString();
    // The names and their order do not depend on the values, so two processes' lists can be
    // compared entry by entry. For the labels, a field name counts only while labels are on, and
    // the word "field" before it keeps a field called "off" apart from labels that are off.
    return {
        {QStringLiteral("--delta-time"), number(options.deltaTime)},
        {QStringLiteral("--contexts"), QString::number(options.contexts)},
        {QStringLiteral("--frames"), QString::number(options.frames)},
        {QStringLiteral("--command"), commands},
        {QStringLiteral("--size"),
         QStringLiteral("%1x%2").arg(options.size.width()).arg(options.size.height())},
        {QStringLiteral("--fov"), number(options.fovy)},
        {QStringLiteral("--near"), number(options.zNear)},
        {QStringLiteral("--far"), number(options.zFar)},
        {QStringLiteral("--view"), triple(options.view)},
        {QStringLiteral("--turn"), triple(options.turn)},
        {QStringLiteral("--wand-distance"), number(options.wandDistance)},
        {QStringLiteral("--wall-angle"), number(options.wallAngle)},
        {QStringLiteral("--speed"), number(options.speed)},
        {QStringLiteral("--overlay"), given(options.overlay)},
        {QStringLiteral("--labels"), !options.labels ? QStringLiteral("off")
                                     : options.labelField.isEmpty()
                                         ? QStringLiteral("the identifiers")
                                         : QStringLiteral("field %1").arg(options.labelField)},
        {QStringLiteral("--keep-going"), given(options.keepGoing)},
        {QStringLiteral("--screens"), given(!options.screens.isEmpty())},
        {QStringLiteral("--stereo"), options.stereo},
        {QStringLiteral("--head"), head},
        {QStringLiteral("--script"), given(!options.script.isEmpty())},
    };
}
