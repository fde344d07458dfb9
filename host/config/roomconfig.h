// RoomConfig: a room's options in a JSON file (--config), read into command-line arguments,
// and the options in force written as such a file (--print-config).
#ifndef ROOMCONFIG_H
#define ROOMCONFIG_H

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// An option a config may hold, by its long name.
struct ConfigOption {
    QString name;
    bool takesValue = false; // false: a switch, true or false in the file
    bool repeatable = false; // an array of values in the file
    bool path = false;       // its values are files or folders, relative to the config's folder
};

// A room config's largest size in bytes.
const qint64 maxConfigSize = 1024 * 1024;

// Reads the config at path: a JSON object of options by their long names. The options that
// given holds (the command line's own) are left out, so that the command line overrides the
// file. Appends "--name" (and "value") to *arguments for the others, relative paths made
// absolute from the config's folder. False with "<path>: <key in the document>: <reason>"
// (or "<path>: <reason>") in *error, and nothing appended.
bool readRoomConfig(const QString& path, const QList<ConfigOption>& known,
                    const QSet<QString>& given, QStringList* arguments, QString* error);

// One option in force, with its values as given (none for a switch).
struct ConfigValue {
    ConfigOption option;
    QStringList values;
};

// The options as a config document that readRoomConfig reads back.
QByteArray writeRoomConfig(const QList<ConfigValue>& values);

// Of names, the one nearest to name (fewest edits), or empty when none is near enough to be
// what was meant: the hint for a mistyped option, on the command line or in a config.
QString nearestName(const QString& name, const QStringList& names);

#endif
