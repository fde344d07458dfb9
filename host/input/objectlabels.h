// ObjectLabels: the scenario objects' labels, gathered on the update thread every frame.
#ifndef OBJECTLABELS_H
#define OBJECTLABELS_H

#include <QMap>
#include <QString>
#include <QVector>

#include "rendering/framelistener.h"
#include "rendering/overlay.h"

class FrameLoop;
class QObject;
class SceneInterface;
class ViewedScene;

// A scenario object as its slots give it: its identifier, fields and place.
struct ObjectSlots {
    QObject* object = nullptr;
    QString id;
    float position[3] = {0, 0, 0};
    QMap<QString, QString> fields;
};

// The scene's scenario objects, read through their slots (on the update thread).
QVector<ObjectSlots> readObjects(SceneInterface* scene);

// Each object's identifier, or the value of the field named, placed in eye coordinates
// through the view the calls made; as the frame's listener it hands them to the loop's
// contexts after every update, and nothing while hidden.
class ObjectLabels : public FrameListener {
  public:
    // field: the field whose value is the label (empty: the identifier).
    ObjectLabels(SceneInterface* scene, const ViewedScene* view, FrameLoop* loop,
                 const QString& field);

    void setShown(bool on);
    bool isShown() const { return shown; }
    void afterUpdate() override;
    // The labels for the next frame.
    QVector<OverlayLabel> labels() const;

  private:
    SceneInterface* scene;
    const ViewedScene* view;
    FrameLoop* loop;
    QString field;
    bool shown = true;
};

#endif
