// Command: name and type accessors.
#include "command.h"

// A new command takes no parameter, and its name is empty until setName.
Command::Command() : type(NO_PARAMETER) {}

void Command::setName(QString name) {
    this->name = name;
}

QString Command::getName() {
    return name;
}

void Command::setType(TYPE type) {
    this->type = type;
}

Command::TYPE Command::getType() {
    return type;
}
