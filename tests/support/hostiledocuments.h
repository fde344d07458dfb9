// Scenario documents built to get past the host's pre-check: attribute tricks and an entity
// that expands a thousandfold.
#ifndef HOSTILEDOCUMENTS_H
#define HOSTILEDOCUMENTS_H

#include <QByteArray>
#include <QString>
#include <vector>

// Attributes a0="0" a1="1" ..., each after a blank.
QByteArray manyAttributes(int count);

// UTF-16 of text, little-endian with its byte order mark unless said otherwise.
QByteArray utf16Bytes(const QString& text, bool little = true, bool mark = true);

struct HostileDocument {
    const char* name;
    QByteArray document; // a scenario document
    const char* reason;  // the refusal's text
    int line;            // where the refusal points
    int column;
};

// The four ways round the attribute count, each with an element of 100,000 attributes.
std::vector<HostileDocument> attributeTricks();

// One internal entity of 4,096 characters used 300,000 times: 1.5 MB that would expand to
// 1.2 billion characters.
HostileDocument entityExpansion();

// A valid UTF-16 scenario with CJK text whose code units hold the bytes of "<", "=" and '"',
// more than 1000 times.
QByteArray utf16CjkScenario();

#endif
