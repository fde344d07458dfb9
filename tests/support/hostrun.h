// Running the reference host program from tests, and reading the frames it writes.
#ifndef HOSTRUN_H
#define HOSTRUN_H

#include <QProcessEnvironment>
#include <QRgb>
#include <QString>
#include <QStringList>

struct HostRun {
    int exitCode; // -1 when the host crashed or was stopped for taking too long
    QString out;
    QString err;
};

// Runs the host with arguments; a host that hangs is killed after timeoutMs, so that it fails
// its test instead of holding up the suite.
HostRun runHost(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                int timeoutMs = 240000);

// The frame's clear colour (0.7, 0.7, 0.9) in the host's PNG files.
constexpr QRgb frameBackground = 0xffb3b3e6;

// True for a pixel within 2 of the clear colour in every channel.
bool isBackground(QRgb pixel);

#endif
