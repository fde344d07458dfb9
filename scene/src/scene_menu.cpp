// Scene: the command menu.
#include "scene.h"

#include <GL/freeglut.h>
#include <QByteArray>

#include "command.h"
#include "glsupport.h"
#include "logging.h"
#include "scenarioobject.h"
#include "scenarioobjecttype.h"

namespace {

const float command_width = 1.5f;
const float command_height = 0.4f;
const float command_margin = 0.3f;

// The menu lists the selected object's type's commands, or the scene's with nothing
// selected; a selected object without a type has no list.
QVector<Command*>* menuCommands(ScenarioObject* selected, SceneDefinition* definition) {
    if (!selected)
        return definition->getCommandVector();
    ScenarioObjectType* type = selected->getScenarioObjectType();
    return type ? type->getCommandVector() : nullptr;
}

} // namespace

void Scene::drawCommand(bool selection_mode) {
    const int highlighted = pointedCommandNum;

    const GLboolean lighting = getGLBoolean(GL_LIGHTING);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    glDisable(GL_LIGHTING);

    // The menu of an object that is gone is never drawn as the scene's.
    QVector<Command*>* commands =
        menuObjectGone() ? nullptr : menuCommands(selectedScenarioObject.data(), &sceneDefinition);
    if (commands) {
        glPushMatrix();
        glTranslatef(commandPosition[0], commandPosition[1], commandPosition[2]);
        const int n = commands->size();
        for (int i = 0; i < n; ++i) {
            glPushMatrix();
            glTranslatef(0,
                         (n - 1) * (command_height + command_margin) -
                             i * (command_height + command_margin),
                         0);
            glTranslatef(0, 0, -1);

            if (selection_mode) {
                const unsigned int color_id = unsigned(i) + 1;
                glColor3ub(GLubyte(color_id & 0xff), GLubyte((color_id >> 8) & 0xff),
                           GLubyte((color_id >> 16) & 0xff));
            } else {
                glColor3f(0.5f, 0.5f, 0.5f);
            }
            glBegin(GL_QUADS);
            glNormal3f(0, 0, 1);
            glVertex3f(0, 0, 0);
            glVertex3f(command_width, 0, 0);
            glVertex3f(command_width, command_height, 0);
            glVertex3f(0, command_height, 0);
            glEnd();

            if (!selection_mode) {
                // The raster position takes the current colour, so the colour comes first.
                if (i == highlighted)
                    glColor3f(1.0f, 0.5f, 0.5f);
                else
                    glColor3f(0, 0, 0);
                glRasterPos3f(0.1f, 0.1f, 0.1f);
                // Only what can show: a very long name costs no more than a screenful.
                glsupport::bitmapText(GLUT_BITMAP_TIMES_ROMAN_24,
                                      commands->at(i)->getName().toLocal8Bit());
            }
            glPopMatrix();
        }
        glPopMatrix();
    }

    glColor4fv(color);
    setGLBoolean(GL_LIGHTING, lighting);
}

bool Scene::menuObjectGone() const {
    return wandMode == SELECT_COMMAND && menuOfObject && selectedScenarioObject.isNull();
}

void Scene::closeMenuOfGoneObject() {
    if (!menuObjectGone())
        return;
    SCENE_DEBUG() << "the menu's object is gone: change to wandMode: SELECT_OBJECT";
    wandMode = SELECT_OBJECT;
    menuOfObject = false;
    pointedCommandNum = -1;
    selectedCommandNum = -1;
}

void Scene::updateCommandPosition() {
    commandPosition[0] = wandPosition[0];
    commandPosition[1] = wandPosition[1];
    commandPosition[2] = wandPosition[2] - 1;
}

void Scene::updateCommand() {
    if (!buttonReleased.value(QStringLiteral("button3"), false))
        return;

    SCENE_DEBUG() << "pointedCommandNum: " << pointedCommandNum;
    selectedCommandNum = pointedCommandNum;

    // An index past the end of the list (a pixel that decoded to no entry) issues nothing.
    QVector<Command*>* commands = menuCommands(selectedScenarioObject.data(), &sceneDefinition);
    if (selectedCommandNum >= 0 && commands && selectedCommandNum < commands->size()) {
        Command* command = commands->at(selectedCommandNum);
        if (command->getType() == Command::NO_PARAMETER) {
            const QString command_name = command->getName();
            QString command_mode, scenario_object_id;
            if (selectedScenarioObject) {
                command_mode = QStringLiteral("scenario_object");
                scenario_object_id = selectedScenarioObject->getScenarioObjectID();
            } else {
                command_mode = QStringLiteral("scene");
            }
            // One pass over the pattern: a name or id holding "%3" stays as it is.
            const QString command_string = QStringLiteral("%1:%2:%3:%4")
                                               .arg(command_mode, command_name, scenario_object_id,
                                                    QString::number(int(command->getType())));
            SCENE_DEBUG() << "issue command: " << command_string;
            processCommand(command_string);
            SCENE_DEBUG() << "change to wandMode: SELECT_OBJECT";
        }
    }

    pointedCommandNum = -1;
    selectedCommandNum = -1;
    wandMode = SELECT_OBJECT;
    menuOfObject = false;
    buttonReleased[QStringLiteral("button3")] = false;
}
