// Generated inputs of the benchmarks.
#include "benchdata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace benchdata {

QString stageDir() {
    static QTemporaryDir* dir = new QTemporaryDir;
    static const bool entered = [] {
        QDir().mkpath(dir->filePath("a/b/scene"));
        return QDir::setCurrent(dir->filePath("a/b"));
    }();
    Q_UNUSED(entered);
    return dir->filePath("a/b");
}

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

} // namespace benchdata
