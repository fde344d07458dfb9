// Generated inputs of the benchmarks.
#include "benchdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "demwriter.h"

namespace benchdata {

// The first call builds the directory tree and moves the whole process into it; later calls only
// return the path. Every generator below starts here, so the working directory is set before a
// path is handed out.
QString stageDir() {
    // Destroyed at exit, and the generated files with it (the globe tile alone is 130 MB).
    static QTemporaryDir dir;
    static const bool entered = [] {
        // Two levels deep, so that "../../data" seen from a/b still lies inside the temporary
        // directory and is removed with it. The scene folder must exist beforehand because opening
        // a QFile creates no directories.
        QDir().mkpath(dir.filePath("a/b/scene"));
        return QDir::setCurrent(dir.filePath("a/b"));
    }();
    Q_UNUSED(entered);
    return dir.filePath("a/b");
}

// The file name carries the count, so a second call with the same count reuses the file. Object
// 123, for example, gets type3 and the translation 23.5:4:-17.25.
QString scenarioFile(int count) {
    const QString path = stageDir() + QStringLiteral("/scenario-%1.xml").arg(count);
    if (QFile::exists(path))
        return path;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QTextStream out(&file);
    out << "<scenario>\n  <description>benchmark</description>\n";
    for (int i = 0; i < count; ++i) {
        out << "  <object object_id=\"o" << i << "\" object_type=\"type" << (i % 10) << "\">"
            << "<translation>" << (i % 100) << ".5:" << (i % 7) << ":-" << (i % 53) << ".25"
            << "</translation><scale>1:2:1</scale><velocity>0:0:-1.5</velocity>"
            << "<callsign>unit" << i << "</callsign></object>\n";
    }
    out << "</scenario>\n";
    return path;
}

// The name is fixed whatever the arguments, so each call overwrites the last definition, and a
// path returned earlier then leads to the new content. Scenarios of ten or more objects use type0
// to type9, so types must be at least 10 to define them all.
QString definitionFile(int types, int properties, int commands) {
    const QString path = stageDir() + "/scene/basicstage.scn";
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&file);
    out << "<scene>\n  <description>benchmark</description>\n";
    for (int t = 0; t < types; ++t) {
        out << "  <scenario_object_type><name>type" << t << "</name>";
        for (int p = 0; p < properties; ++p)
            out << "<property><name>prop" << p << "</name><initial>" << p
                << "</initial><max>100</max><min>-1.5</min></property>";
        for (int c = 0; c < commands; ++c)
            out << "<command><name>command" << c << "</name><type>" << (c % 3)
                << "</type></command>";
        out << "</scenario_object_type>\n";
    }
    out << "  <command><name>Start simulation</name><type>0</type></command>\n"
        << "  <command><name>Stop simulation</name><type>0</type></command>\n"
        << "  <env_factor><name>wind</name><initial>5</initial><max>20</max><min>0</min>"
        << "</env_factor>\n</scene>\n";
    return path;
}

QString demFile(int profiles, bool lineFeeds) {
    // 1201 profiles with line feeds give dem-1201-lf.dem, so the variants never overwrite each
    // other.
    const QString path =
        stageDir() + QStringLiteral("/dem-%1%2.dem").arg(profiles).arg(lineFeeds ? "-lf" : "");
    if (QFile::exists(path))
        return path;
    demwriter::Options options;
    options.profiles = profiles;
    options.lineFeeds = lineFeeds;
    options.amplitude = 1500;
    return demwriter::write(options, QFile::encodeName(path).toStdString()) ? path : QString();
}

QString globeTile(int rows) {
    // Widened before multiplying. The size identifies a tile of the wanted row count: 12 rows make
    // 259,200 bytes.
    const qint64 size = qint64(rows) * 10800 * 2;
    const QString path = QDir::cleanPath(stageDir() + "/../../data/globe/elevation_map/g10g");
    if (QFileInfo(path).size() == size)
        return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString own = QStringLiteral(STAGEVIEW_SOURCE_DIR "/data/globe/elevation_map/g10g");
    // A link spares copying the tile. QFileInfo::size follows it, so the next call finds the right
    // size above and returns early.
    if (QFileInfo(own).size() == size && QFile::link(own, path))
        return path;
    const int status = QProcess::execute(QStringLiteral(STAGEVIEW_GLOBEGEN),
                                         {"--tile", path, "--rows", QString::number(rows)});
    // The exit status alone is not enough: the file must also have the full size.
    return status == 0 && QFileInfo(path).size() == size ? path : QString();
}

} // namespace benchdata
