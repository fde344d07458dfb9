// Tests of the host joining a DIS exercise: PDUs encoded by the independent open-dis package
// (npm) are sent by a Node script over UDP on loopback to a running host.
#include <GeographicLib/LocalCartesian.hpp>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

#include "casename.h"
#include "dis/disfeed.h"
#include "disfixtures.h"
#include "glwindow.h"
#include "hostrun.h"
#include "interaction_stage.h"
#include "scene.h"

namespace {

// Runs the host as a child process with a DIS port, sends it PDUs, and judges it by its exit code,
// its printed summary, the scenario it saved or the picture it drew. Such a test builds a stage,
// starts the host and waits for its port, sends, waits for the host to end by its own --duration,
// and then reads the saved files. Sending before the port is known, or reading before the end,
// would give nothing. The last tests skip processes and drive two feeds in this one with a clock
// they set themselves, comparing the two scenes after each frame.
const QString examples = QStringLiteral(STAGEVIEW_SOURCE_DIR "/examples");
// The scene's origin of the tests: a harbour at 54.3 N 10.1 E.
const double originLat = 54.3, originLon = 10.1, originAlt = 0;

// One object of a saved scenario.
struct Saved {
    // The object_type attribute, which tells which mapping rule the host chose.
    QString type;
    // In scene axes: x is east, y is up, z is minus north. It stays at zero when the text does not
    // have three parts.
    double translation[3] = {0, 0, 0};
    // The text of each child element by its name, the translation's text included.
    QMap<QString, QString> fields;
};

// Reads a saved scenario into a map from object id to object. A file that cannot be opened gives
// an empty map, so a host that saved nothing shows up as a failed comparison of keys. QMap sorts
// by key, so the lists compared with keys() must be in string order. If an id came twice, the
// later object would replace the earlier.
QMap<QString, Saved> readSaved(const QString& path) {
    QMap<QString, Saved> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    // Steps into the root element, so that the loop below walks over its children.
    xml.readNextStartElement();
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("object")) {
            // Without the skip, the next call would go down into this element instead of on to its
            // sibling.
            xml.skipCurrentElement();
            continue;
        }
        Saved saved;
        const QString id = xml.attributes().value("object_id").toString();
        saved.type = xml.attributes().value("object_type").toString();
        // Ends at the object's closing tag, which leaves the reader placed for the next object.
        // readElementText consumes each field's own closing tag.
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            const QString text = xml.readElementText();
            saved.fields[name] = text;
            if (name == QLatin1String("translation")) {
                const QStringList parts = text.split(':');
                for (int i = 0; i < 3 && parts.size() == 3; ++i)
                    saved.translation[i] = parts[i].toDouble();
            }
        }
        out[id] = saved;
    }
    return out;
}

// A PDU of the plan: an entity at east, north, up metres from the origin.
QJsonObject entity(std::initializer_list<int> id, double east, double north, double up,
                   double heading = 0) {
    // The metres are along the flat plane that touches the earth at the origin, not along its
    // surface, so the height differs from up when far away. A point 12000 m west and 9000 m north
    // is 15 km out, where the plane is about 17.7 m above the ellipsoid; with up 2 its altitude
    // becomes about 19.7.
    const GeographicLib::LocalCartesian origin(originLat, originLon, originAlt);
    double lat, lon, h;
    origin.Reverse(east, north, up, lat, lon, h);
    QJsonArray ids;
    for (int n : id)
        ids << n;
    // Defaults that a test overwrites by key: version 6, standing still (algorithm 1), and one
    // fixed type. The position is already in degrees here, so it is the sender that turns it into
    // earth-centred coordinates with a library other than the host's tests use.
    return QJsonObject{{"version", 6},   {"id", ids},
                       {"lat", lat},     {"lon", lon},
                       {"alt", h},       {"heading", heading},
                       {"algorithm", 1}, {"type", QJsonArray{1, 1, 225, 1, 0, 0, 0}}};
}

// Three-component vectors for the plan, such as velocity_enu, in the order east, north, up.
QJsonArray numbers(std::initializer_list<double> values) {
    QJsonArray out;
    for (double v : values)
        out << v;
    return out;
}

// The Node sender run on a plan, with open-dis from the installed peer.
HostRun runSender(const QJsonObject& plan) {
    // The directory is deleted on return, so the function has to wait for Node to finish reading
    // the plan before it leaves.
    QTemporaryDir dir;
    QFile file(dir.filePath("plan.json"));
    // The exit code of -1 makes send() report failure with this text, just as for a script that
    // failed.
    if (!file.open(QIODevice::WriteOnly))
        return HostRun{-1, QString(), QStringLiteral("cannot write the plan")};
    file.write(QJsonDocument(plan).toJson());
    // Closing flushes the plan to disk; Node could otherwise read a file that is empty or cut
    // short.
    file.close();
    QProcess node;
    QProcessEnvironment env = foreignEnvironment();
    // Node looks for required modules here too, which lets the script find open-dis outside its
    // own directory.
    env.insert("NODE_PATH", DIS_PEER_MODULES);
    node.setProcessEnvironment(env);
    node.start("node", {STAGEVIEW_SOURCE_DIR "/tests/dis/send-pdus.js", file.fileName()});
    return finishProcess(node, 60000);
}

// Runs the Node sender on a plan; true when it sent everything.
bool send(const QJsonObject& plan, QString* error = nullptr) {
    // The error text is filled from the script's standard error whether it succeeded or not, so
    // callers should go by the result.
    const HostRun run = runSender(plan);
    if (error)
        *error = run.err;
    return run.exitCode == 0;
}

// The datagrams that open-dis makes of a plan's PDUs.
QVector<QByteArray> encoded(QJsonArray pdus) {
    // With write_hex the script prints the datagrams in hex, one to a line. A script that failed
    // gives fewer lines or none, so a caller checks the size before it uses the result.
    const HostRun run = runSender(QJsonObject{{"write_hex", true}, {"pdus", pdus}});
    QVector<QByteArray> out;
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
        out << QByteArray::fromHex(line.toLatin1());
    return out;
}

// The host's arguments with DIS on a free loopback port, headless for seconds.
QStringList disArguments(double seconds, const QStringList& more) {
    // Port 0 lets the system pick a free one, so that runs side by side do not collide. The number
    // is then learned from the host's output.
    return QStringList{"--dis", "127.0.0.1:0", "--duration", QString::number(seconds)} + more;
}

// A host (or an mpirun of hosts) started with DIS, once it has said its port.
class DisHost {
  public:
    // Blocks until the host has printed its port. If it cannot start, ends early or is silent for
    // 60 seconds, the wait returns false and port stays 0, so tests assert on the port before they
    // send.
    DisHost(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // The comma and the word after the digits matter: output can arrive cut in the middle of a
        // number, and a bare digit pattern would then accept 30 for 3000.
        const QRegularExpression said("DIS on udp [0-9.]+:(\\d+), exercise");
        while (process.waitForReadyRead(60000)) {
            // Collected over several reads, since the line may come in pieces, and kept because
            // these bytes are gone from the process once read.
            out += QString::fromLocal8Bit(process.readAllStandardOutput());
            const QRegularExpressionMatch match = said.match(out);
            if (match.hasMatch()) {
                port = match.captured(1).toInt();
                return;
            }
        }
    }
    // A failed ASSERT leaves a test before finish(), with the host still running. The kill ends
    // it, and the wait lets QProcess see the end before it is destroyed.
    ~DisHost() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Waits up to two minutes for the host to end by its own duration. What the constructor had
    // already read goes in front, so that a test can search the whole output, the port line
    // included.
    HostRun finish() {
        HostRun run = finishProcess(process, 120000);
        run.out = out + run.out;
        return run;
    }
    // Sends the PDUs, rounds times, interval milliseconds apart.
    bool send(const QJsonArray& pdus, int rounds = 1, int interval = 100) {
        // A failure is recorded here with the script's own words, while the returned bool lets the
        // caller stop the test with ASSERT_TRUE. The call blocks until the last round is sent, and
        // the host's duration runs on meanwhile.
        QString error;
        // The leading colons pick the free function; the member of the same name would hide it.
        const bool sent = ::send(
            QJsonObject{
                {"port", port}, {"repeat", rounds}, {"interval_ms", interval}, {"pdus", pdus}},
            &error);
        EXPECT_TRUE(sent) << qPrintable(error);
        return sent;
    }

    // The UDP port the host said it listens on, or 0 if it never said one.
    int port = 0;

  private:
    // Standard error is left unread in here until finish().
    QProcess process;
    // Standard output read so far while waiting for the port.
    QString out;
};

// A basicstage stage with the interaction types and an empty scenario.
struct DisStage {
    // The stage member is declared first and so exists by the time the body writes the scenario
    // through it.
    DisStage() : stage(interaction::definition()) {
        empty = stage.write("empty.xml", "<?xml version=\"1.0\"?>\n<scenario/>\n");
    }
    // The origin given to the host is the same as originLat, originLon and originAlt. This is what
    // makes the metres passed to entity() come out as scene coordinates; change one and the other
    // must follow.
    QStringList arguments(double seconds, const QStringList& more,
                          const QString& scenario = QString()) const {
        return stage.arguments(
            scenario.isEmpty() ? empty : scenario,
            disArguments(seconds, QStringList{"--dis-origin", "54.3,10.1,0"} + more));
    }
    HostStage stage;
    QString empty;
};

// The positions go from metres to degrees by GeographicLib, to earth-centred coordinates by the
// sender, and back to metres in the host, so an error in the host's geodesy shows as a distance.
TEST(HostDis, PositionsAndHeadingsAgreeWithGeographicLib) {
    DisStage s;
    const QString saved = s.stage.path("saved.xml");
    DisHost host(STAGEVIEW_HOST, s.arguments(1.5, {"--save-scenario", saved}));
    ASSERT_GT(host.port, 0);
    struct Point {
        int entity;
        double east, north, up, heading, pitch, roll;
    };
    // Chosen to cover each side of the origin, heights below it, a fraction of a metre, a distance
    // of 15 km, and pitch and roll of both signs.
    const Point points[] = {{1, 3, 12, 0, 30, 0, 0},
                            {2, -250, 1800, 35, 275.5, 10, -20},
                            {3, 4000, -2500, 120, 181, -5, 45},
                            {4, 0.37, 0.05, -2, 0, 0, 0},
                            {5, -12000, 9000, 2, 90, 30, 5}};
    QJsonArray pdus;
    for (const Point& p : points) {
        // The entity number makes the object id: 7, 1 and 3 become dis-7-1-3.
        QJsonObject pdu = entity({7, 1, p.entity}, p.east, p.north, p.up, p.heading);
        pdu["pitch"] = p.pitch;
        pdu["roll"] = p.roll;
        pdus << pdu;
    }
    // Three rounds of five PDUs, which is where the 15 entity states in the summary come from.
    ASSERT_TRUE(host.send(pdus, 3, 200));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QMap<QString, Saved> objects = readSaved(saved);
    // Stops here if an entity is missing, since value() below would give an object of zeros and a
    // list of misleading differences.
    ASSERT_EQ(objects.size(), 5) << qPrintable(run.out);
    for (const Point& p : points) {
        const Saved o = objects.value(QStringLiteral("dis-7-1-%1").arg(p.entity));
        SCOPED_TRACE(p.entity);
        // The scene keeps floats: 1 cm holds up to some kilometres from the origin.
        EXPECT_NEAR(o.translation[0], p.east, 0.01);
        // Height goes to y, and north to negative z: entity 2, 1800 m north and 35 m up, is
        // expected at y 35 and z -1800.
        EXPECT_NEAR(o.translation[1], p.up, 0.01);
        EXPECT_NEAR(o.translation[2], -p.north, 0.01);
        // Compares around the circle. A heading of 0 saved as 359.99 gives a remainder of -0.01
        // and passes, where a plain difference would be almost 360.
        EXPECT_NEAR(std::remainder(o.fields["heading"].toDouble() - p.heading, 360), 0, 0.1);
        EXPECT_NEAR(o.fields["pitch"].toDouble(), p.pitch, 0.1);
        EXPECT_NEAR(o.fields["roll"].toDouble(), p.roll, 0.1);
        EXPECT_EQ(o.fields["dis_type"], QString("1.1.225.1.0.0.0"));
    }
    EXPECT_TRUE(run.out.contains("entity states 15,")) << qPrintable(run.out);
}

// Two rules overlap on purpose: a type that fits the first in full also fits the two-number prefix
// of the second. The default takes what neither fits.
const char* const mapping = R"({"types": [
  {"dis": "1.3.225.1.0.0.0", "object_type": "vehicle", "scale": [2, 1, 3]},
  {"dis": "1.3", "object_type": "marker"}],
  "default": "post"})";

// Works on a copy, so the caller's PDU keeps its own type.
QJsonObject typed(QJsonObject pdu, std::initializer_list<double> type) {
    QJsonArray t;
    for (double n : type)
        t << n;
    pdu["type"] = t;
    return pdu;
}

// 1.3.225.1.0.0.0 fits both rules and must take the longer, vehicle. 1.3.225.1.0.0.1 differs in
// the last number and falls to the prefix 1.3, marker. 1.2.225.1.0.0.0 fits neither and gets the
// default, post.
TEST(HostDis, TypesComeFromTheLongestPrefixThenTheDefault) {
    DisStage s;
    const QString saved = s.stage.path("saved.xml");
    const QString types = s.stage.write("types.json", mapping);
    DisHost host(STAGEVIEW_HOST,
                 s.arguments(1.2, {"--save-scenario", saved, "--dis-types", types}));
    ASSERT_GT(host.port, 0);
    QJsonObject boat = typed(entity({1, 1, 1}, 0, 10, 0), {1, 3, 225, 1, 0, 0, 0});
    // The marking has characters with a meaning in XML, so it comes back equal only if the host
    // escapes them when it saves.
    boat["marking"] = "PB<1>&";
    boat["force"] = 2;
    ASSERT_TRUE(host.send({boat, typed(entity({1, 1, 2}, 2, 10, 0), {1, 3, 225, 1, 0, 0, 1}),
                           typed(entity({1, 1, 3}, 4, 10, 0), {1, 2, 225, 1, 0, 0, 0})},
                          2, 200));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QMap<QString, Saved> objects = readSaved(saved);
    EXPECT_EQ(objects.value("dis-1-1-1").type, QString("vehicle")); // exact
    EXPECT_EQ(objects.value("dis-1-1-1").fields.value("scale"), QString("2:1:3"));
    EXPECT_EQ(objects.value("dis-1-1-1").fields.value("marking"), QString("PB<1>&"));
    EXPECT_EQ(objects.value("dis-1-1-1").fields.value("force"), QString("2"));
    EXPECT_EQ(objects.value("dis-1-1-2").type, QString("marker")); // prefix
    // A rule that names no scale leaves the object at its natural size.
    EXPECT_EQ(objects.value("dis-1-1-2").fields.value("scale"), QString("1:1:1"));
    EXPECT_EQ(objects.value("dis-1-1-3").type, QString("post")); // default
}

// The mapping has no default here, so a type outside 1.3 has no object to be shown as.
TEST(HostDis, AnUnmappedTypeIsNotShownCountedAndNamedOnce) {
    DisStage s;
    const QString saved = s.stage.path("saved.xml");
    const QString types =
        s.stage.write("types.json", R"({"types": [{"dis": "1.3", "object_type": "vehicle"}]})");
    DisHost host(STAGEVIEW_HOST,
                 s.arguments(1.2, {"--save-scenario", saved, "--dis-types", types}));
    ASSERT_GT(host.port, 0);
    // Two entities share the unmapped type and are sent three times each. The six PDUs must give
    // one warning, for the type, and a count of two, for the entities.
    ASSERT_TRUE(host.send({typed(entity({1, 1, 1}, 0, 10, 0), {1, 3, 1, 1, 0, 0, 0}),
                           typed(entity({1, 1, 2}, 2, 10, 0), {1, 2, 225, 9, 0, 0, 0}),
                           typed(entity({1, 1, 3}, 4, 10, 0), {1, 2, 225, 9, 0, 0, 0})},
                          3, 150));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QMap<QString, Saved> objects = readSaved(saved);
    EXPECT_EQ(objects.keys(), QStringList{"dis-1-1-1"});
    EXPECT_EQ(run.err.count("DIS entity type 1.2.225.9.0.0.0"), 1) << qPrintable(run.err);
    EXPECT_TRUE(run.out.contains("shown 1, unmapped 2,")) << qPrintable(run.out);
}

// The host's clock cannot be read from here, so the test takes the elapsed time from the saved
// positions themselves: at 1 m/s, metres travelled are seconds passed.
TEST(HostDis, DeadReckoningAlgorithmsTwoAndFourBetweenPdus) {
    DisStage s;
    const QString saved = s.stage.path("saved.xml");
    DisHost host(STAGEVIEW_HOST, s.arguments(1.5, {"--save-scenario", saved}));
    ASSERT_GT(host.port, 0);
    // Algorithm 2 first heads north at 2 m/s, then its second PDU puts it 5 m north of the
    // origin heading east at 1 m/s: the host reckons from the second.
    QJsonObject first = entity({1, 2, 2}, 0, 0, 0);
    first["algorithm"] = 2;
    first["velocity_enu"] = numbers({0, 2, 0});
    ASSERT_TRUE(host.send({first}));
    // Lets the first PDU be reckoned for some frames, so that the second really has to replace a
    // moving state.
    QThread::msleep(300);
    QJsonObject second = entity({1, 2, 2}, 0, 5, 0);
    second["algorithm"] = 2;
    second["velocity_enu"] = numbers({1, 0, 0});
    // Algorithm 4 from 10 m east: 1 m/s north, 0.5 m/s² east.
    QJsonObject accelerating = entity({1, 2, 4}, 10, 0, 0);
    // Algorithm 4 adds the acceleration to the velocity; algorithm 2 goes by the velocity alone.
    accelerating["algorithm"] = 4;
    accelerating["velocity_enu"] = numbers({0, 1, 0});
    accelerating["acceleration_enu"] = numbers({0.5, 0, 0});
    ASSERT_TRUE(host.send({second, accelerating}));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QMap<QString, Saved> objects = readSaved(saved);
    ASSERT_TRUE(objects.contains("dis-1-2-2") && objects.contains("dis-1-2-4"));
    const Saved two = objects.value("dis-1-2-2"), four = objects.value("dis-1-2-4");
    // Reckoned for t seconds after the second PDU, t within the run.
    const double t = two.translation[0];
    // The lower bound shows that the object went on moving after its last PDU; the upper one
    // allows little more than the run's 1.5 seconds.
    EXPECT_GT(t, 0.2);
    EXPECT_LT(t, 1.6);
    // Still 5 m north: had the first PDU's 2 m/s north been kept, this would have grown with the
    // time.
    EXPECT_NEAR(two.translation[2], -5, 0.01);
    EXPECT_NEAR(two.translation[1], 0, 0.01);
    // Algorithm 4: east grows with the square of the time that north tells.
    const double north = -four.translation[2];
    // The northward speed of 1 m/s makes this the time in seconds. Half of 0.5 m/s² times its
    // square is 0.25 t², so after 1 second the object should be at 10.25 m east.
    EXPECT_GT(north, 0.2);
    EXPECT_NEAR(four.translation[0] - 10, 0.25 * north * north, 0.02)
        << four.translation[0] << " " << north;
    EXPECT_NEAR(four.translation[1], 0, 0.02);
    // Between the PDUs the objects were moved through their slots.
    const QRegularExpressionMatch moved =
        QRegularExpression("frames moved by slots (\\d+)").match(run.out);
    ASSERT_TRUE(moved.hasMatch()) << qPrintable(run.out);
    // More than ten, so the motion was drawn in many frames and not just at the end.
    EXPECT_GT(moved.captured(1).toInt(), 10);
}

// Three ways for an entity to fare under a timeout of 0.8 seconds: 1 is heard once and expires, 2
// is heard until the end and stays, and 3 is removed by its own PDU.
TEST(HostDis, EntitiesTimeOutAndTheDeactivatedBitRemovesAtOnce) {
    DisStage s;
    const QString saved = s.stage.path("saved.xml");
    DisHost host(STAGEVIEW_HOST,
                 s.arguments(2.5, {"--save-scenario", saved, "--dis-timeout", "0.8"}));
    ASSERT_GT(host.port, 0);
    ASSERT_TRUE(host.send({entity({1, 3, 1}, 0, 10, 0), entity({1, 3, 3}, 4, 10, 0)}));
    // Well below the timeout, so entity 3 is still shown when its last PDU comes and its removal
    // counts as a deactivation.
    QThread::msleep(200);
    QJsonObject leaving = entity({1, 3, 3}, 4, 10, 0);
    // Bit 23 of the appearance marks an entity as deactivated.
    leaving["appearance"] = 1 << 23;
    ASSERT_TRUE(host.send({leaving}));
    // The steady one is heard every 0.2 s until the end of the run.
    ASSERT_TRUE(host.send({entity({1, 3, 2}, 2, 10, 0)}, 14, 200));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(readSaved(saved).keys(), QStringList{"dis-1-3-2"});
    // One of each: an entity that was deactivated must not be counted again when its timeout would
    // have passed.
    EXPECT_TRUE(run.out.contains("timed out 1, deactivated 1,")) << qPrintable(run.out);
}

// One command line the host must turn down at its start, and the words it must give on standard
// error.
struct RefusedRun {
    const char* name;
    QStringList arguments; // after the stage's own
    const char* says;
};

// clang-format off
const RefusedRun refusedRuns[] = {
    {"WithListen", {"--dis", "3000", "--listen", "0"}, "--dis cannot be combined with --follow, --listen or --listen-local"},
    {"WithoutAnOriginOnBasicstage", {"--dis", "127.0.0.1:0"}, "--dis needs --dis-origin LAT,LON,ALT"},
    {"OriginOffTheGlobe", {"--dis", "0", "--dis-origin", "91,0,0"}, "--dis-origin 91,0,0 is out of range"},
    {"ExerciseZero", {"--dis", "0", "--dis-exercise", "0"}, "--dis-exercise 0 is out of range"},
    {"PortTooLarge", {"--dis", "70000"}, "a port from 0 to 65535"},
    {"MappingMissing", {"--dis", "127.0.0.1:0", "--dis-origin", "0,0,0", "--dis-types", "/nonexistent/types.json"}, "cannot read DIS type mapping /nonexistent/types.json"},
    {"DurationInTheWindow", {"--duration", "2", "--window"}, "--duration is for headless runs"},
};
// clang-format on

class HostDisRefused : public ::testing::TestWithParam<RefusedRun> {};

// The arguments go to the stage directly and not through DisStage::arguments, which would add
// --dis, an origin and a duration. Several rows test what happens when one of these is absent or
// given differently.
TEST_P(HostDisRefused, EndsWithStatusOneSayingWhy) {
    DisStage s;
    const HostRun run = runHost(s.stage.arguments(s.empty, GetParam().arguments));
    EXPECT_EQ(run.exitCode, 1) << qPrintable(run.out);
    EXPECT_TRUE(run.err.contains(GetParam().says)) << qPrintable(run.err);
}

// A new row in refusedRuns becomes a test of its own without further code.
INSTANTIATE_TEST_SUITE_P(Options, HostDisRefused, ::testing::ValuesIn(refusedRuns), CaseName());

TEST(HostDis, OnEveryInterfaceItHearsLoopbackToo) {
    DisStage s;
    const QString saved = s.stage.path("saved.xml");
    QStringList args = s.arguments(1.2, {"--save-scenario", saved});
    // Replaces the address that disArguments put in. The search is for the whole string, so the
    // two places must stay the same.
    args[args.indexOf("127.0.0.1:0")] = "0.0.0.0:0";
    DisHost host(STAGEVIEW_HOST, args);
    ASSERT_GT(host.port, 0);
    ASSERT_TRUE(host.send({entity({1, 6, 1}, 1, 10, 0)}, 2, 200));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // The port in the line is the one the system chose, not the 0 asked for, and the exercise is 1
    // when no option names another.
    EXPECT_TRUE(
        run.out.contains(QStringLiteral("DIS on udp 0.0.0.0:%1, exercise 1").arg(host.port)))
        << qPrintable(run.out);
    EXPECT_EQ(readSaved(saved).keys(), QStringList{"dis-1-6-1"});
}

// One datagram for each outcome: version 6 and version 7 in exercise 3 are shown, a PDU of another
// type is passed over, and an entity of exercise 1 is ignored. None of these is an error, so the
// refused count stays at 0.
TEST(HostDis, OtherExercisesAreIgnoredAndVersionSevenIsRead) {
    DisStage s;
    const QString saved = s.stage.path("saved.xml");
    DisHost host(STAGEVIEW_HOST,
                 s.arguments(1.2, {"--save-scenario", saved, "--dis-exercise", "3"}));
    ASSERT_GT(host.port, 0);
    QJsonObject six = entity({1, 4, 1}, 0, 10, 0, 45), seven = entity({1, 4, 2}, 2, 10, 0, 45),
                other = entity({1, 4, 3}, 4, 10, 0);
    six["exercise"] = 3;
    seven["exercise"] = 3;
    seven["version"] = 7;
    other["exercise"] = 1;
    ASSERT_TRUE(host.send({six, seven, other, QJsonObject{{"other_type", 2}, {"exercise", 3}}}));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QMap<QString, Saved> objects = readSaved(saved);
    EXPECT_EQ(objects.keys(), (QStringList{"dis-1-4-1", "dis-1-4-2"}));
    EXPECT_NEAR(objects.value("dis-1-4-2").translation[0], 2, 0.01);
    EXPECT_NEAR(objects.value("dis-1-4-2").fields.value("heading").toDouble(), 45, 0.1);
    EXPECT_TRUE(run.out.contains("DIS datagrams 4: entity states 2, other PDU types 1, other "
                                 "exercises 1, refused 0"))
        << qPrintable(run.out);
}

// One way to damage a valid datagram, with the reason the host must give for it.
struct BadDatagram {
    const char* name;
    // Changes the datagram in place. The lambdas in the table capture nothing and so convert to a
    // plain function pointer.
    void (*spoil)(QByteArray*);
    // As the summary names it. Rows may share a reason, and their counts are then added up.
    const char* reason;
};

// Writes the datagram's real size into bytes 8 and 9, high byte first; 300 becomes 1 and 44. Rows
// that change the size call it when they are meant to get past the check of the length field and
// fail at a later one.
void setLength(QByteArray* b) {
    (*b)[8] = char(b->size() >> 8);
    (*b)[9] = char(b->size() & 0xff);
}
// Overwrites as many bytes as the hex text holds, leaving the size as it was while the position is
// inside the datagram. Numbers in a PDU are big-endian, so the hex reads in the natural order.
void putBytes(QByteArray* b, int at, const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    b->replace(at, bytes.size(), bytes);
}

// Spoilt copies of an open-dis PDU that would move an entity, if any part were applied.
// clang-format off
const BadDatagram badDatagrams[] = {
    {"ShorterThanAHeader", [](QByteArray* b) { b->truncate(7); }, "too short"},
    {"HeaderOnly", [](QByteArray* b) { b->truncate(12); setLength(b); }, "too short"},
    {"LengthDisagrees", [](QByteArray* b) { putBytes(b, 8, "0091"); }, "length disagrees"},
    {"CutInTransit", [](QByteArray* b) { b->chop(20); }, "length disagrees"},
    {"VersionFive", [](QByteArray* b) { (*b)[0] = 5; }, "unknown version"},
    {"WrongFamily", [](QByteArray* b) { (*b)[3] = 4; }, "wrong family"},
    {"ArticulationsPastTheEnd", [](QByteArray* b) { (*b)[19] = 3; }, "articulations past the end"},
    {"BytesLeftOver", [](QByteArray* b) { *b += QByteArray(4, 0); setLength(b); }, "bytes left over"},
    {"LocationNotANumber", [](QByteArray* b) { putBytes(b, 48, "7ff8000000000000"); }, "not finite"},
    {"VelocityInfinite", [](QByteArray* b) { putBytes(b, 36, "7f800000"); }, "not finite"},
    {"OffTheEarth", [](QByteArray* b) { putBytes(b, 56, "41a0000000000000"); }, "off the earth"},
    {"DeadReckoningTwelve", [](QByteArray* b) { (*b)[88] = 12; }, "unknown dead reckoning"},
    {"EntityZero", [](QByteArray* b) { putBytes(b, 16, "0000"); }, "not one entity"},
    {"MarkingWithABell", [](QByteArray* b) { (*b)[130] = 7; }, "marking control characters"},
};
// clang-format on

TEST(HostDis, MalformedDatagramsAreRefusedWholeAndTheSceneStays) {
    DisStage s;
    const QString saved = s.stage.path("saved.xml");
    // The entity moved 20 m east, and a new one: what a half-applied datagram would show.
    QJsonObject moved = entity({1, 5, 1}, 20, 10, 0, 90), fresh = entity({1, 5, 2}, 0, 30, 0);
    moved["marking"] = "MOVED";
    // Valid bytes from open-dis are damaged here in memory, so a row differs from a good datagram
    // in just what it names. One of the pair would change a shown entity, the other would add one.
    const QVector<QByteArray> spoilable = encoded({moved, fresh});
    ASSERT_EQ(spoilable.size(), 2);
    QJsonArray bad;
    QMap<QString, int> expected;
    for (const BadDatagram& row : badDatagrams) {
        for (const QByteArray& good : spoilable) {
            // A fresh copy for each row; otherwise the damage of earlier rows would pile up and
            // hide the reason under test.
            QByteArray bytes = good;
            row.spoil(&bytes);
            bad << QJsonObject{{"raw", QString::fromLatin1(bytes.toHex())}};
            // Counts by reason: the two rows for "too short", on two datagrams each, make 4.
            ++expected[row.reason];
        }
    }
    // Started after the datagrams are prepared, because the Node run that encodes them would use
    // up part of the host's 1.5 seconds.
    DisHost host(STAGEVIEW_HOST, s.arguments(1.5, {"--save-scenario", saved}));
    ASSERT_GT(host.port, 0);
    // The state that must survive: 10 m north of the origin, heading 0, with no marking. Each of
    // these differs in the datagrams that are refused.
    ASSERT_TRUE(host.send({entity({1, 5, 1}, 0, 10, 0)}));
    QThread::msleep(200);
    ASSERT_TRUE(host.send(bad));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QMap<QString, Saved> objects = readSaved(saved);
    // A second key here would mean that a damaged PDU had still created entity 2.
    ASSERT_EQ(objects.keys(), QStringList{"dis-1-5-1"});
    const Saved kept = objects.value("dis-1-5-1");
    EXPECT_NEAR(kept.translation[0], 0, 0.01);
    EXPECT_NEAR(kept.translation[2], -10, 0.01);
    // Holds for an empty field and for a missing one, as Qt treats an empty and a null string as
    // equal.
    EXPECT_EQ(kept.fields.value("marking"), QString());
    EXPECT_NEAR(std::remainder(kept.fields.value("heading").toDouble(), 360), 0, 0.1);
    // Each row was applied to both datagrams: 14 rows make 28.
    const int total = int(std::size(badDatagrams)) * 2;
    EXPECT_TRUE(run.out.contains(QStringLiteral("refused %1 (").arg(total))) << qPrintable(run.out);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_TRUE(run.out.contains(QStringLiteral("%1 %2").arg(it.key()).arg(it.value())))
            << qPrintable(it.key()) << "\n"
            << qPrintable(run.out);
    // Warnings name the sender and are held back after a burst.
    EXPECT_TRUE(run.err.contains("refused DIS datagram from 127.0.0.1:")) << qPrintable(run.err);
    // Fewer lines than refusals, which the limit on warnings has to bring about; the summary above
    // still counts them in full.
    EXPECT_LT(run.err.count("refused DIS datagram"), total);
}

// Objects where a DIS run puts its entities, read as a plain scenario.
struct Placed {
    // The last number of the entity id; the other two are 2 and 1.
    int entity;
    // The object type that placedMapping must arrive at, written straight into the plain scenario.
    const char* type;
    double east, north, up;
    // The scale expected from the mapping rule, again written into the plain scenario; x, y and z.
    double scale[3];
};
// The single source for both the PDUs and the plain scenario, so that the two runs can differ only
// in how the host came by the objects.
const Placed placed[] = {{1, "vehicle", -2, 9, 0, {2, 1, 3}},
                         {2, "marker", 1.5, 7, 1, {1, 1, 1}},
                         {3, "post", 3, 12, -1.5, {1, 1, 1}}};
const char* const placedMapping = R"({"types": [
  {"dis": "1.3.225.1.0.0.0", "object_type": "vehicle", "scale": [2, 1, 3]},
  {"dis": "1.3", "object_type": "marker"}], "default": "post"})";
// Matched to the rows of placed by index, so the two must be changed together. The first fits the
// full rule, the second the prefix 1.3, and the third falls to the default.
const std::initializer_list<double> placedTypes[] = {
    {1, 3, 225, 1, 0, 0, 0}, {1, 3, 1, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0}};

// The entities do not move, so a picture of them does not depend on the moment it was taken.
QJsonArray placedPdus() {
    QJsonArray pdus;
    for (int i = 0; i < 3; ++i)
        pdus << typed(
            entity({2, 1, placed[i].entity}, placed[i].east, placed[i].north, placed[i].up),
            placedTypes[i]);
    return pdus;
}

// Writes the same objects by hand, with the ids the host would make and the axes already turned:
// entity 1, 2 m west and 9 m north, gets the translation -2:0:-9.
QByteArray placedScenario(const QByteArray& more = QByteArray()) {
    QByteArray doc = "<?xml version=\"1.0\"?>\n<scenario>\n" + more;
    for (const Placed& p : placed)
        doc += QStringLiteral("<object object_id=\"dis-2-1-%1\" object_type=\"%2\"><translation>"
                              "%3:%4:%5</translation><scale>%6:%7:%8</scale></object>\n")
                   .arg(p.entity)
                   .arg(p.type)
                   .arg(p.east)
                   .arg(p.up)
                   .arg(-p.north)
                   .arg(p.scale[0])
                   .arg(p.scale[1])
                   .arg(p.scale[2])
                   .toUtf8();
    return doc + "</scenario>\n";
}

TEST(HostDis, ThePictureOfADisRunIsThePictureOfItsScenarioReadDirectly) {
    DisStage s;
    const QString types = s.stage.write("types.json", placedMapping);
    DisHost host(STAGEVIEW_HOST,
                 s.arguments(1.2, {"--dis-types", types, "-o", s.stage.path("dis.png")}));
    ASSERT_GT(host.port, 0);
    ASSERT_TRUE(host.send(placedPdus(), 2, 200));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QString expected = s.stage.write("expected.xml", placedScenario());
    const HostRun direct = runHost(s.stage.arguments(expected, {"-o", s.stage.path("direct.png")}));
    ASSERT_EQ(direct.exitCode, 0) << qPrintable(direct.err);
    const QImage dis = s.stage.image("dis.png"), read = s.stage.image("direct.png");
    // Two null images compare as equal, so a run that drew nothing has to be caught before the
    // comparison.
    ASSERT_FALSE(dis.isNull());
    // Guards against the comparison passing on two empty views.
    EXPECT_GT(coveredPixels(read), 500);
    // Equal in each pixel, with no tolerance: the position got by way of degrees must come to the
    // same picture as the one written in metres.
    EXPECT_TRUE(dis == read);
}

// The picture and the saved file must show the same moment. If the save came a frame later than
// the picture, the moving entity would be drawn in another place when read back.
TEST(HostDis, ASavedScenarioReadsBackToTheSamePicture) {
    DisStage s;
    const QString types = s.stage.write("types.json", placedMapping);
    const QString start =
        s.stage.write("start.xml", interaction::scenario({{"quay", "marker", -4, -1, -14, 2},
                                                          {"crane", "vehicle", 4, 2, -16, 1}}));
    const QString saved = s.stage.path("saved.xml");
    DisHost host(STAGEVIEW_HOST, s.arguments(1.2,
                                             {"--dis-types", types, "-o", s.stage.path("dis.png"),
                                              "--save-scenario", saved},
                                             start));
    ASSERT_GT(host.port, 0);
    // One of them moves, by slots between its PDUs, up to the last frame.
    QJsonArray pdus = placedPdus();
    QJsonObject moving = typed(entity({2, 1, 4}, -1, 6, 0.5), {1, 3, 225, 1, 0, 0, 0});
    moving["algorithm"] = 2;
    moving["velocity_enu"] = numbers({0.8, 0.5, 0});
    pdus << moving;
    ASSERT_TRUE(host.send(pdus));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // The scenario's own two objects are saved next to the four entities of the feed.
    EXPECT_EQ(readSaved(saved).keys(),
              (QStringList{"crane", "dis-2-1-1", "dis-2-1-2", "dis-2-1-3", "dis-2-1-4", "quay"}));
    // It started at -1, so it has gone at least 0.1 m, which takes an eighth of a second at 0.8
    // m/s. Without this the test could pass with an entity that never moved.
    EXPECT_GT(readSaved(saved).value("dis-2-1-4").translation[0], -0.9);
    // Run without DIS, so the picture comes from the saved file alone.
    const HostRun back = runHost(s.stage.arguments(saved, {"-o", s.stage.path("back.png")}));
    ASSERT_EQ(back.exitCode, 0) << qPrintable(back.err);
    EXPECT_GT(coveredPixels(s.stage.image("back.png")), 500);
    EXPECT_TRUE(s.stage.image("dis.png") == s.stage.image("back.png"));
}

TEST(HostDis, TheHarbourSavedAndReadBackDrawsTheSamePicture) {
    const QString stage = examples + "/basicstage";
    // The height map is made by a separate script and may be absent; the test is then skipped, not
    // failed.
    if (!QFile::exists(stage + "/generated/harbour.dem"))
        GTEST_SKIP() << "tools/make-example-data.sh has not made the harbour's height map";
    QTemporaryDir dir;
    // Size and camera are shared by both runs, since a difference in either would change the
    // picture.
    const QStringList common{"--stage-dir", stage,      "--size", "200x150",
                             "--view",      "38,25,20", "--turn", "-25,0,0"};
    // The simulation runs for 30 frames and moves objects before the save. The second run does not
    // start it, so they stay where the file puts them.
    const HostRun first = runHost(
        common + QStringList{"--scenario", stage + "/scenario.xml", "--frames", "30", "--command",
                             "scene:Start simulation::0", "-o", dir.filePath("first.png"),
                             "--save-scenario", dir.filePath("saved.xml")});
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.err);
    const HostRun back = runHost(common + QStringList{"--scenario", dir.filePath("saved.xml"), "-o",
                                                      dir.filePath("back.png")});
    ASSERT_EQ(back.exitCode, 0) << qPrintable(back.err);
    const QImage a(dir.filePath("first.png")), b(dir.filePath("back.png"));
    ASSERT_FALSE(a.isNull());
    EXPECT_TRUE(a == b);
    // The moved objects were written where they had moved to, with their texts.
    QFile file(dir.filePath("saved.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<terrain>generated/harbour.dem</terrain>"));
    EXPECT_TRUE(text.contains("<callsign>PB-01</callsign>"));
    EXPECT_FALSE(text.contains("<translation>26.05:4.02:-44.4</translation>"));
}

// No origin is given, as the stage places objects by degrees. The expected numbers come to 120
// units a degree, x from 0 E and z from 50 N: 20 E is 2400 and 10 N is -(50 - 10) × 120 = -4800.
// An altitude of 500 m becomes 0.5.
TEST(HostDis, OnEarthstageEntitiesStandOnTheTileByLatitudeAndLongitude) {
    const QString stage = examples + "/earthstage";
    QTemporaryDir dir;
    const QString saved = dir.filePath("saved.xml");
    DisHost host(STAGEVIEW_HOST,
                 {"--stage", "earthstage", "--stage-dir", stage, "--size", "160x120", "--dis",
                  "127.0.0.1:0", "--duration", "1.2", "--save-scenario", saved});
    ASSERT_GT(host.port, 0);
    // The second lies just inside the tile's corner, at 89.25 × 120 = 10710 and -0.5 × 120 = -60.
    // The third, at 60 N, is beyond the edge and must be counted but not shown.
    const QJsonObject on{{"id", QJsonArray{3, 1, 1}}, {"lat", 10.0}, {"lon", 20.0}, {"alt", 500.0}},
        corner{{"id", QJsonArray{3, 1, 2}}, {"lat", 49.5}, {"lon", 89.25}, {"alt", 0.0}},
        off{{"id", QJsonArray{3, 1, 3}}, {"lat", 60.0}, {"lon", 20.0}, {"alt", 0.0}};
    ASSERT_TRUE(host.send({on, corner, off}, 2, 200));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    const QMap<QString, Saved> objects = readSaved(saved);
    EXPECT_EQ(objects.keys(), (QStringList{"dis-3-1-1", "dis-3-1-2"}));
    const Saved a = objects.value("dis-3-1-1"), b = objects.value("dis-3-1-2");
    EXPECT_NEAR(a.translation[0], 2400, 0.01);
    EXPECT_NEAR(a.translation[1], 0.5, 0.001);
    EXPECT_NEAR(a.translation[2], -4800, 0.01);
    EXPECT_NEAR(b.translation[0], 10710, 0.01);
    EXPECT_NEAR(b.translation[2], -60, 0.01);
    EXPECT_TRUE(run.out.contains("off the tile 1,")) << qPrintable(run.out);
}

#ifdef MPIEXEC
// Open MPI refuses to run as root, as in a container, unless both variables are set.
QProcessEnvironment mpiEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (geteuid() == 0) {
        env.insert("OMPI_ALLOW_RUN_AS_ROOT", "1");
        env.insert("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    }
    return env;
}

// Compares a DIS run on two ranks with one process that reads the same objects from a file,
// picture by picture.
TEST(HostDis, UnderClusterEveryRankShowsTheSameEntities) {
    DisStage s;
    const QString types = s.stage.write("types.json", placedMapping);
    // The two runs write files of the same names, so they need a directory each, made before the
    // host is started.
    QDir().mkpath(s.stage.path("one"));
    QDir().mkpath(s.stage.path("all"));
    const QStringList walls{"--contexts", "2", "--wall-angle", "20"};
    QStringList args{"--oversubscribe",    "--host", "localhost:8", "--mca",
                     "btl_tcp_if_include", "lo",     "-np",         "2",
                     STAGEVIEW_HOST};
    args << s.arguments(2, walls + QStringList{"--cluster", "--dis-types", types, "-o",
                                               s.stage.path("all/out.png")});
    // The program started is mpirun, which passes the ranks' output on, so the port is found in
    // the same way as for a single host.
    DisHost host(MPIEXEC, args, mpiEnvironment());
    ASSERT_GT(host.port, 0);
    ASSERT_TRUE(host.send(placedPdus(), 3, 200));
    const HostRun run = host.finish();
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.out) << qPrintable(run.err);
    // The other ranks hear only the scene's calls: every change went by document.
    EXPECT_TRUE(run.out.contains("frames moved by slots 0")) << qPrintable(run.out);
    const QString expected = s.stage.write("expected.xml", placedScenario());
    const HostRun one = runHost(
        s.stage.arguments(expected, walls + QStringList{"-o", s.stage.path("one/out.png")}));
    ASSERT_EQ(one.exitCode, 0) << qPrintable(one.err);
    const QStringList names = QDir(s.stage.path("one")).entryList({"*.png"}, QDir::Files);
    // One picture for each of the two contexts; the equal list of names below shows that the
    // cluster run wrote neither more nor fewer.
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(QDir(s.stage.path("all")).entryList({"*.png"}, QDir::Files), names);
    for (const QString& name : names) {
        const QImage a(s.stage.path("one/" + name)), b(s.stage.path("all/" + name));
        // Checked for each wall, so that one of them cannot pass by being empty in both runs.
        EXPECT_GT(coveredPixels(a), 100) << qPrintable(name);
        EXPECT_TRUE(a == b) << qPrintable(name);
    }
}
#endif

} // namespace

namespace {

// --duration ends a headless run by the clock, with clients awaited or a file followed.
TEST(HostDuration, TheClockEndsRunsThatWouldWaitForClientsOrChanges) {
    // Neither feed ever brings anything, so without the duration these runs would have no reason
    // to end.
    DisStage s;
    for (const QStringList& feed :
         {QStringList{"--listen", "127.0.0.1:0"}, QStringList{"--follow"}}) {
        QElapsedTimer clock;
        clock.start();
        const HostRun run = runHost(s.stage.arguments(
            s.empty, feed + QStringList{"--duration", "0.8", "-o", s.stage.path("end.png")}));
        const qint64 took = clock.elapsed();
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
        // The time measured includes the host's start, so it can only be longer than the 0.8
        // seconds asked for.
        EXPECT_GE(took, 800) << qPrintable(feed.join(' '));
        EXPECT_FALSE(s.stage.image("end.png").isNull());
        // At most 60 frames a second: the frame count is in the run's summary.
        const QRegularExpressionMatch frames =
            QRegularExpression("(\\d+) frames in").match(run.out);
        ASSERT_TRUE(frames.hasMatch()) << qPrintable(run.out);
        // 0.8 × 60 + 2 gives a limit of 50 frames; a loop that drew as fast as it could would go
        // past it.
        EXPECT_LE(frames.captured(1).toInt(), 0.8 * 60 + 2);
        EXPECT_GE(frames.captured(1).toInt(), 2);
    }
}

} // namespace

namespace {

// An object of the scene as a frame left it: its place and every field.
struct ObjectState {
    // Kept as the floats the object returns, so that two scenes can be compared exactly, without
    // rounding through text.
    float translation[3];
    QMap<QString, QString> fields;
};

// Reaches the objects by class and method name through Qt's meta-object system. The calls are made
// in the objects' own thread and so run at once, with the results in place when they return.
QMap<QString, ObjectState> objectsOf(Scene& scene) {
    QMap<QString, ObjectState> out;
    for (QObject* child : scene.getQObject()->children()) {
        if (!child->inherits("ScenarioObject"))
            continue;
        QString id;
        ObjectState state;
        QMap<QString, QString>* fields = nullptr;
        QMetaObject::invokeMethod(child, "getScenarioObjectID", Q_RETURN_ARG(QString, id));
        QMetaObject::invokeMethod(child, "getXTranslation",
                                  Q_RETURN_ARG(float, state.translation[0]));
        QMetaObject::invokeMethod(child, "getYTranslation",
                                  Q_RETURN_ARG(float, state.translation[1]));
        QMetaObject::invokeMethod(child, "getZTranslation",
                                  Q_RETURN_ARG(float, state.translation[2]));
        // The type is spelled out because the macro Q_RETURN_ARG would split it at its comma. The
        // spelling has to match Qt's normalized form, without a space.
        QMetaObject::invokeMethod(child, "getFieldValueList",
                                  QGenericReturnArgument("QMap<QString,QString>*", &fields));
        // Copies the map, since the pointer leads to the object's own, which later frames change.
        state.fields = *fields;
        out.insert(id, state);
    }
    return out;
}

// An entity near the harbour origin, heading east, level.
DisEntityState harbourEntity(quint16 entity, quint8 algorithm, float east, float north) {
    using namespace disfixtures;
    DisEntityState s;
    s.site = 1;
    s.application = 2;
    s.entity = entity;
    s.algorithm = algorithm;
    s.type = typeOf({1, 3, 225, 1, 0, 0, 0});
    s.marking = "E" + QByteArray::number(entity);
    double lat = 0, lon = 0, h = 0;
    GeographicLib::LocalCartesian(originLat, originLon, originAlt)
        .Reverse(east, north, 0, lat, lon, h);
    // GeographicLib fills the rotation matrix only if the vector already has nine elements. It is
    // stored by rows, with the columns east, north and up.
    std::vector<double> m(9);
    GeographicLib::Geocentric::WGS84().Forward(lat, lon, h, s.location[0], s.location[1],
                                               s.location[2], m);
    // Velocity 4 m/s east, in earth-centred axes (the first column of m is east).
    for (int i = 0; i < 3; ++i)
        s.velocity[i] = algorithm > 1 ? float(4 * m[3 * i]) : 0.0f;
    return s;
}

// Two feeds that take the same PDUs at the same times: one moves the objects through their
// slots between documents, as a run alone does; the other gives the scene a document at every
// change, as a cluster run does.
class FeedPair {
  public:
    // The last argument is the one difference between the feeds: whether objects may be moved
    // through their slots.
    FeedPair(const DisOptions& options, bool earthstage)
        : slotFeed(options, &bySlots, earthstage, nullptr, true),
          documentFeed(options, &byDocuments, earthstage, nullptr, false) {
        bySlots.initializeScene();
        byDocuments.initializeScene();
        for (DisFeed* feed : {&slotFeed, &documentFeed}) {
            // Both feeds read the same counter, so they reckon for exactly equal times. The lambda
            // holds this object's address, so a FeedPair must stay where it was made.
            feed->setClock([this] { return now; });
            QString error;
            // The call stands before the &&, so the second feed is started even when the first has
            // failed.
            started = feed->start(&error) && started;
        }
    }

    // The PDUs taken after some milliseconds, then three frames; after each, both scenes hold
    // the same objects in the same places with the same fields.
    void step(const char* name, qint64 after, const std::vector<DisEntityState>& pdus) {
        SCOPED_TRACE(name);
        // The clock moves before the PDUs are taken, so they count as heard at the new time.
        now += after;
        for (const DisEntityState& state : pdus)
            for (DisFeed* feed : {&slotFeed, &documentFeed})
                feed->take(disfixtures::pduOf(state), QStringLiteral("127.0.0.1:3000"));
        for (int frame = 0; frame < 3; ++frame) {
            // The first frame falls at the same millisecond as the PDUs, the other two 16 ms
            // apart. A step therefore moves the clock by its own time plus 32 ms.
            now += frame > 0 ? 16 : 0;
            // The feeds hand their changes to the scenes before these update, so that both show
            // them in the frame compared.
            slotFeed.beforeUpdate();
            documentFeed.beforeUpdate();
            bySlots.updateScene(1.0 / 60);
            byDocuments.updateScene(1.0 / 60);
            expectSameObjects();
        }
    }

    bool started = true;
    // Milliseconds of the made-up clock. Timeouts of many seconds pass by adding to it, without
    // any waiting.
    qint64 now = 1000;
    // Declared before the feeds, which hold pointers to them: members are destroyed in reverse
    // order, so the scenes outlive the feeds.
    Scene bySlots, byDocuments;
    DisFeed slotFeed, documentFeed;

  private:
    void expectSameObjects() {
        const QMap<QString, ObjectState> a = objectsOf(bySlots), b = objectsOf(byDocuments);
        // Stops on different ids, since looking up a missing one below would compare against an
        // empty object.
        ASSERT_EQ(a.keys(), b.keys());
        for (auto it = a.begin(); it != a.end(); ++it) {
            const ObjectState& other = b[it.key()];
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(it->translation[i], other.translation[i]) << qPrintable(it.key());
            ASSERT_EQ(it->fields.keys(), other.fields.keys()) << qPrintable(it.key());
            for (auto field = it->fields.begin(); field != it->fields.end(); ++field) {
                const QString& name = field.key();
                // The text read, as for the objects the scene's own simulation moves.
                if (name == "translation")
                    continue;
                // Slots write an angle when it changes by a millionth of a degree or more.
                if (name == "heading" || name == "pitch" || name == "roll")
                    EXPECT_NEAR(field->toDouble(), other.fields[name].toDouble(), 1e-6)
                        << qPrintable(it.key() + " " + name);
                else
                    EXPECT_EQ(*field, other.fields[name]) << qPrintable(it.key() + " " + name);
            }
        }
    }
};

// PDUs of moving and standing entities, one that stops and one that starts, a new marking, a
// deactivated entity, a new one and timeouts: both ways leave the same objects after every
// frame.
TEST(HostDis, SlotsAndDocumentsLeaveTheSameObjectsAfterEveryFrame) {
    // The scenes are made and updated with this window's context current, and it is declared first
    // so that it outlives them.
    GLWindow window(64, 64);
    ASSERT_TRUE(window.makeCurrent());
    // Types of kind 1, domain 3 are mapped; others are not shown.
    QTemporaryDir dir;
    QFile types(dir.filePath("types.json"));
    ASSERT_TRUE(types.open(QIODevice::WriteOnly));
    types.write(R"({"types": [{"dis": "1.3", "object_type": "cargo_ship"}]})");
    // The feed reads the file by name when it is set up, so the text must be on disk by then.
    types.close();
    DisOptions options;
    options.disOriginGiven = true;
    options.disOrigin[0] = originLat;
    options.disOrigin[1] = originLon;
    options.disOrigin[2] = originAlt;
    options.disTypes = types.fileName();
    FeedPair feeds(options, false);
    ASSERT_TRUE(feeds.started);
    // Algorithm 4 with a turn and an acceleration changes both place and angles; algorithm 8 below
    // does its reckoning in body axes. Between them the slots for translation and for orientation
    // are used.
    DisEntityState turning = harbourEntity(3, 4, 20, 40);
    turning.angularVelocity[2] = 0.2f;
    turning.acceleration[0] = 0.5f;
    DisEntityState bodyAxes = harbourEntity(4, 8, -30, 60);
    bodyAxes.angularVelocity[1] = 0.1f;
    std::vector<DisEntityState> first{
        harbourEntity(1, 1, 0, 10),  harbourEntity(2, 2, 10, 20), turning, bodyAxes,
        harbourEntity(5, 5, 40, 80), harbourEntity(6, 2, 5, 5)};
    first[5].velocity[0] = first[5].velocity[1] = first[5].velocity[2] = 0; // algorithm 2, still
    // Later PDUs of the same entities, each changed in one respect from the copy, so that a step
    // shows the effect of that change alone. The copy for started is taken after entity 6 was
    // stilled.
    DisEntityState moved = first[0], faster = first[1], stopped = turning, started = first[5],
                   renamed = bodyAxes, gone = first[4], newcomer = harbourEntity(7, 2, -5, 30);
    moved.location[0] += 3;
    for (float& v : faster.velocity)
        v *= 2;
    // The velocity and acceleration stay in the PDU, and the static algorithm must make both feeds
    // disregard them.
    stopped.algorithm = 1;
    started.velocity[0] = first[1].velocity[0];
    started.velocity[1] = first[1].velocity[1];
    renamed.marking = "RENAMED";
    gone.appearance = 1u << 23;
    // A moving entity of a type no rule maps, and a shown one whose type changes to such a
    // type and back.
    DisEntityState unmapped = harbourEntity(8, 2, 15, 15), retyped = first[1];
    // Domain 2 is outside the one rule, 1.3, and this mapping has no default.
    unmapped.type = disfixtures::typeOf({1, 2, 225, 1, 0, 0, 0});
    retyped.type = unmapped.type;
    feeds.step("all six come", 0, first);
    feeds.step("dead reckoning only", 100, {});
    feeds.step("dead reckoning only, again", 100, {});
    feeds.step("a moving entity's new PDU", 100, {faster});
    feeds.step("a standing entity moved", 100, {moved});
    // Unchanged PDUs still restart the reckoning at the present time, which moves faster back to
    // its sent place.
    feeds.step("the same PDUs again", 100, {faster, moved});
    feeds.step("a turning entity stops", 100, {stopped});
    feeds.step("a still one starts", 100, {started});
    feeds.step("a new marking", 100, {renamed});
    feeds.step("deactivated", 100, {gone});
    feeds.step("a newcomer", 100, {newcomer});
    feeds.step("an unmapped entity moves", 100, {unmapped});
    feeds.step("dead reckoning with it", 100, {});
    feeds.step("a shown entity's type is no longer mapped", 100, {retyped});
    feeds.step("and mapped again", 100, {faster});
    // Entities 2 and 7 are heard again after the long gap while the rest stay silent, so the
    // timeouts come at different steps.
    feeds.step("only some heard, then the others time out", 11000, {faster, newcomer});
    feeds.step("the timeout passes", 2000, {});
    feeds.step("the last ones time out", 13000, {});
    EXPECT_EQ(feeds.slotFeed.entities(), 0);
    // The two took their own ways: the first moved objects by slots in most frames.
    EXPECT_GT(feeds.slotFeed.slotFrames(), 20);
    // Shows that the comparison had two different paths to compare: the slot feed needed fewer
    // documents for the same result.
    EXPECT_LT(feeds.slotFeed.documents(), feeds.documentFeed.documents());
}

// On earthstage's tile, entities that dead reckoning carries off it and onto it, by its east
// edge at 90 E: both ways leave the same objects after every frame.
TEST(HostDis, SlotsAndDocumentsAgreeAsEntitiesCrossTheTilesEdge) {
    GLWindow window(64, 64);
    ASSERT_TRUE(window.makeCurrent());
    DisOptions options;
    FeedPair feeds(options, true);
    ASSERT_TRUE(feeds.started);
    // At 10 N, 20 m from the edge on either side, going east and west at 4 m/s: one leaves the
    // tile and one comes onto it after about 5 s; one far inside keeps moving.
    auto at = [](quint16 entity, double east, double speed) {
        using namespace disfixtures;
        DisEntityState s;
        s.site = 1;
        s.application = 2;
        s.entity = entity;
        s.algorithm = 2;
        s.type = typeOf({1, 3, 225, 1, 0, 0, 0});
        // A degree of longitude is about 111320 m at the equator and shrinks with the cosine of
        // the latitude. At 10 N that is about 109630 m, so 20 m is some 0.00018 degrees.
        const double lat = 10, lon = 90 + east / (111320 * std::cos(lat * degree));
        std::vector<double> m(9);
        GeographicLib::Geocentric::WGS84().Forward(lat, lon, 0, s.location[0], s.location[1],
                                                   s.location[2], m);
        for (int i = 0; i < 3; ++i)
            s.velocity[i] = float(speed * m[3 * i]); // east in earth-centred axes
        return s;
    };
    feeds.step("three entities", 0, {at(1, -20, 4), at(2, 20, -4), at(3, -5000, 4)});
    // Twelve steps of 500 + 32 ms cover about 6.4 seconds. At 4 m/s the 20 m to the edge take 5,
    // so the crossings fall in the tenth step, with frames before and after them.
    for (int k = 0; k < 12; ++k)
        feeds.step("dead reckoning across the edge", 500, {});
    EXPECT_GT(feeds.slotFeed.slotFrames(), 10);
    EXPECT_GE(feeds.slotFeed.documents(), 2) << "the crossings need documents";
}

} // namespace
