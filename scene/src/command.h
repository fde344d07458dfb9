// Command: one command that can be issued to a scenario object or to the scene.
#ifndef COMMAND_H
#define COMMAND_H

#include <QString>

class Command {
  public:
    // The values are written in definition files and travel in command strings.
    enum TYPE : qint32 { NO_PARAMETER = 0, SELECT_LOCATION = 1, SELECT_TARGET = 2 };

    Command();

    void setName(QString name);
    QString getName();
    void setType(TYPE type);
    TYPE getType();

  protected:
    QString name;
    TYPE type;
};

#endif
