// RecordingObject: a scenario object that records the calls it receives.
#ifndef RECORDINGOBJECT_H
#define RECORDINGOBJECT_H

#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scenarioobject.h"

class TestScene;

// Records every update, draw and command it receives. Updates and draws then go on to the plain
// object's (it moves and draws its cube); commands stop at the record, so that a test sees what
// reaches the object and nothing of what the plain object prints or does.
class RecordingObject : public ScenarioObject {
  public:
    explicit RecordingObject(Scene* scene = nullptr);
    // Named id and entered under it in the scene's list; updateOrder as below.
    RecordingObject(TestScene* scene, const QString& id, QStringList* updateOrder = nullptr);
    ~RecordingObject() override;

    void update(double delta_time) override;
    void draw(bool picking) override;
    void processCommand(QString command, QStringList parameter_list) override;

    // A vector by its element's name: "translation", "scale" or "velocity".
    std::array<float, 3> vector(const std::string& name) const;

    // Every call in order, as text: "update 0.25", "draw 1", "command go 1|2".
    QStringList calls;
    QVector<std::pair<QString, QStringList>> commands;
    QVector<double> updates;
    // Shared by several objects when set: their identifiers in the order of their updates, and
    // in the order of their draws with the picking argument.
    QStringList* updateOrder = nullptr;
    std::vector<std::pair<QString, bool>>* drawOrder = nullptr;
    // Runs in each draw before the object's own drawing.
    std::function<void()> whileDrawing;
    // Runs as the object is destroyed, while it is whole.
    std::function<void(RecordingObject&)> whenDestroyed;
};

#endif
