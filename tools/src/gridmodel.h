// gridmodel: a wavy square grid written as a 3DS model, for the benchmarks and the tests.
#ifndef GRIDMODEL_H
#define GRIDMODEL_H

#include <QByteArray>
#include <QString>

namespace gridmodel {

// The grid's shape: side x side quads, two triangles each, spanning size units in x and y
// around the origin, z = height * sin(waveX * column) * cos(waveY * row).
struct Shape {
    int side = 60;
    float size = 1;
    float height = 0.05f;
    float waveX = 0.3f;
    float waveY = 0.2f;
};

// Writes the grid as one mesh with its node to path; returns the path in local 8-bit form.
QByteArray write(const QString& path, const Shape& shape);

} // namespace gridmodel

#endif
