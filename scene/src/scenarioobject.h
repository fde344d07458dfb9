// ScenarioObject: one object of a scenario, reached by the host through its Qt slots.
//
// Split by concern: scenarioobject.cpp (state, motion, commands), scenarioobject_drawing.cpp
// (the cube, display-state boxes), scenarioobject_model.cpp (3DS models).
#ifndef SCENARIOOBJECT_H
#define SCENARIOOBJECT_H

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <lib3ds/types.h>
#include <mutex>
#include <vector>

class Scene;
class ScenarioObjectType;

class ScenarioObject : public QObject {
    Q_OBJECT

  public:
    enum DISPLAY_STATE { NONE = 0, APPEAR = 1, HIGHLIGHT = 2, SELECT = 3 };

    explicit ScenarioObject(Scene* scene);
    ~ScenarioObject() override;

    // The box, in scene coordinates (centre and half extents), that draw(true) draws within,
    // so that the pick pass can pass over an object that cannot cover its pixel; false when
    // the shape's extent is not known, and the pass then always draws the object.
    bool getPickBox(double centre[3], double half[3]);

    // The scene's reading that named this object last (the scene counts its readings from 1;
    // 0 for none): a reading removes the objects that were there and that it did not name.
    quint64 getNamedInReading() const { return namedInReading; }
    void setNamedInReading(quint64 reading) { namedInReading = reading; }

  public slots:
    void setScenarioObjectID(QString scenario_object_id);
    QString getScenarioObjectID();
    void setDisplayState(DISPLAY_STATE disyplay_state);
    DISPLAY_STATE getDisplayState();
    void copyScenarioObject(ScenarioObject* copy_scenario_object);
    void setScenarioObjectType(ScenarioObjectType* scenario_object_type);
    ScenarioObjectType* getScenarioObjectType();
    QMap<QString, QString>* getFieldValueList();
    void setTranslation(float x_translation, float y_translation, float z_translation);
    float getXTranslation();
    float getYTranslation();
    float getZTranslation();
    void setScale(float x_scale, float y_scale, float z_scale);
    void setVelocity(float x_velocity, float y_velocity, float z_velocity);
    virtual void update(double delta_time);
    virtual void draw(bool picking = false);
    virtual void processCommand(QString command, QStringList parameter_list);

  protected:
    virtual void drawSceneObject();
    // The box, in the object's own coordinates, within which drawSceneObject draws; false when
    // not known. The unit cube for ScenarioObject itself; a derived class that draws its own
    // shape says nothing unless it overrides this (with get3dsModelBounds for a model).
    virtual bool getShapeBounds(float bounds[3][2]);
    // The box around the points that render3dsModel draws of the model last loaded, as drawn;
    // false when no model is loaded or it draws no face.
    bool get3dsModelBounds(float bounds[3][2]);
    static void drawSolidCube();
    void initialize3dsModel(char* model_filename);
    void render3dsModel(char* model_filename);
    void renderNode(Lib3dsNode* node);

    Scene* scene;
    QString scenarioObjectId;
    ScenarioObjectType* scenarioObjectType;
    QMap<QString, QString> fieldValueList;
    float translation[3];
    float scale[3];
    float velocity[3];
    float boundingBox[3][2];
    DISPLAY_STATE displayState;
    Lib3dsFile* lib3dsFile;
    // The file the model was read from, its size and modification time (ns) then, and the
    // vertex normals of each of its meshes.
    QByteArray modelFileName;
    qint64 modelFileSize = -1;
    qint64 modelFileTime = -1;
    QHash<const Lib3dsMesh*, QVector<float>> modelNormals;
    // The box of the points the loaded model draws, in scene axes; valid when modelDrawsFaces.
    float modelPointBox[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    bool modelDrawsFaces = false;
    // The loaded model's triangles compiled per context: the list under each context's key,
    // and the model load it holds (modelLoads counts the loads); guarded by modelListMutex.
    int modelLoads = 0;
    QMap<void*, int> modelListMap;
    QMap<void*, int> modelListLoads;
    // Each context's list is the first of a range: it calls the lists of the runs after it.
    QMap<void*, int> modelListSizes;
    std::mutex modelListMutex;
    // The faces the model draws, in drawing order, and the runs they are cut into, each with
    // the box of its points in model coordinates (not bounded: a point is not finite). A pick
    // pass calls only the runs that can cover its pixel.
    struct ModelFace {
        const Lib3dsMesh* mesh;
        Lib3dsDword face;
    };
    struct ModelRun {
        int first, end;
        float box[3][2];
        bool bounded;
    };
    std::vector<ModelFace> modelFaces;
    std::vector<ModelRun> modelRuns;

    static QMap<void*, int> glListNumMap;

  private:
    quint64 namedInReading = 0;
    // Loads the named model unless the object holds that file as it stands; called with the
    // model lock held.
    void use3dsModel(const char* model_filename);
    // Draws one face of a mesh of the loaded model as renderNode draws it.
    void drawFace(const Lib3dsMesh* mesh, Lib3dsDword face);
};

#endif
