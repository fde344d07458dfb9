// Scene: processing command strings.
#include "scene.h"

#include <QStringList>
#include <cstdio>

#include "logging.h"
#include "scenarioobject.h"

void Scene::processCommand(QString command_string) {
    SCENE_DEBUG() << "Scene::command()";
    SCENE_DEBUG() << "command_string: " << command_string;

    // Fields by position, empty fields kept: mode, command, object id, parameters.
    QStringList parameter_list = command_string.split(QLatin1Char(':'));

    // A string must name at least a mode and a command, and an object command its object as
    // well; a shorter one is refused before any field past the list's end is read.
    const int needed =
        parameter_list.size() >= 1 && parameter_list.at(0) == QLatin1String("scenario_object") ? 3
                                                                                               : 2;
    if (parameter_list.size() < needed) {
        std::fprintf(stderr, "command string has too few fields: %s\n",
                     command_string.toLocal8Bit().constData());
        return;
    }

    const QString command_mode = parameter_list.at(0);
    const QString command = parameter_list.at(1);

    if (command_mode == QLatin1String("scenario_object")) {
        const QString scenario_object_id = parameter_list.at(2);
        ScenarioObject* object = findScenarioObject(scenario_object_id);
        if (object) {
            SCENE_DEBUG() << "process command: "
                          << "command: scenario_object_id = " << scenario_object_id
                          << ", command = " << command;
            object->processCommand(command, parameter_list.mid(3));
        } else {
            std::fprintf(stderr, "unit cannot be found...\n");
        }
    } else if (command_mode == QLatin1String("scene")) {
        SCENE_DEBUG() << "process command: "
                      << "command: command = " << command;
        if (command == QLatin1String("Start simulation"))
            simulationMode = true;
        else if (command == QLatin1String("Stop simulation"))
            simulationMode = false;
    }
}
