// DisTypeMapping: which object type, and which scale, an entity type is shown as.
#ifndef TYPEMAPPING_H
#define TYPEMAPPING_H

#include <QHash>
#include <QString>
#include <QVector>

#include "dis/pduparser.h"

// One rule of the mapping file: a dotted prefix of the seven numbers and what it gives.
struct DisTypeRule {
    QString prefix; // as written, for messages
    QString objectType;
    bool hasScale = false;
    float scale[3] = {1, 1, 1};
};

// The rules of a mapping file (JSON: {"types": [{"dis": "1.3", "object_type": "...",
// "scale": [x, y, z]}], "default": "..."}); the longest matching prefix wins.
class DisTypeMapping {
  public:
    // Reads the file; false with *error naming the file and the fault. Nothing is kept then.
    bool load(const QString& path, QString* error);
    // The same from the file's bytes; where names the file in messages.
    bool parse(const QByteArray& json, const QString& where, QString* error);

    // The rule for a type: the longest prefix that matches, else the default (a rule without
    // a prefix), else null: not shown.
    const DisTypeRule* find(const DisEntityType& type) const;
    bool hasDefault() const { return !defaultRule.objectType.isEmpty(); }
    int rules() const { return ruleList.size(); }

  private:
    QVector<DisTypeRule> ruleList;
    // By number of parts (1 to 7): the packed prefix to the rule's index.
    QHash<quint64, int> byLength[8];
    DisTypeRule defaultRule;
};

// The seven numbers packed into 64 bits, kind in the top byte; only the first `parts` kept.
quint64 disTypeKey(const DisEntityType& type, int parts);

#endif
