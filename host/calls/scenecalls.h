// SceneCalls: the calls that change a scene, recorded in order on one node and replayed on others.
#ifndef SCENECALLS_H
#define SCENECALLS_H

#include <QByteArray>
#include <QString>
#include <QVector>

class SceneInterface;

// One call on a scene, or a point in the frame where each node does its own part (the pick
// pass), or a value of the host's own that every node needs (the head pose).
struct SceneCall {
    enum Kind : quint8 {
        SimulationMode, // flag
        Modifiers,      // flag: Qt::KeyboardModifiers
        Key,            // flag: Qt::Key; state
        Button,         // text; state
        Move,           // value
        Rotate,         // value
        Wand,           // value
        Command,        // text
        ReadScene,      // data: the document; state: what the reading returned
        Pick,           // the pick pass runs here, in each node's own context
        Update,         // value[0]: delta_time
        Host,           // text: a name of the host's; value
        KindCount
    };
    Kind kind = Update;
    bool state = false;
    qint32 flag = 0;
    double value[3] = {0, 0, 0};
    QString text;
    QByteArray data;

    bool operator==(const SceneCall& other) const;
};

// A frame's calls, in order. Encoded as a versioned byte stream whose decoder refuses
// anything it did not write: a wrong tag, a kind it does not know, a length past the end.
class SceneCallLog {
  public:
    void append(const SceneCall& call) { log.append(call); }
    void clear() { log.clear(); }
    const QVector<SceneCall>& calls() const { return log; }
    bool isEmpty() const { return log.isEmpty(); }

    QByteArray encode() const;
    // False with the reason in *error when the bytes are not a log.
    static bool decode(const QByteArray& bytes, SceneCallLog* log, QString* error);

  private:
    QVector<SceneCall> log;
};

// Applies a log's calls to a scene, from where the last call left off up to a point of the
// frame: the pick pass, the update, or the end.
class SceneCallReplay {
  public:
    SceneCallReplay(SceneInterface* scene, const SceneCallLog& log) : scene(scene), log(log) {}

    // Applies calls up to the next call of kind stop (which is not applied: the caller runs
    // the pick pass or the update there) and returns it, or nullptr at the end of the log.
    // Host calls are handed to onHost. A document that reads differently from the recording
    // node (read here when refused there, or the other way) is a divergence: *diverged is set.
    const SceneCall* applyUntil(SceneCall::Kind stop, bool* diverged = nullptr);
    // Host values met so far, for the caller to apply (the newest of each name wins).
    const QVector<SceneCall>& hostCalls() const { return host; }

  private:
    SceneInterface* scene;
    const SceneCallLog& log;
    int next = 0;
    QVector<SceneCall> host;
};

#endif
