// gridmodel: the wavy grid written through lib3ds.
#include "gridmodel.h"

#include <cmath>
#include <cstring>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

namespace gridmodel {

// Fills a row-major vertex lattice, joins it into triangles, then hands mesh and node to the file
// object that is saved. side must be at least 1, because it divides the coordinates.
QByteArray write(const QString& path, const Shape& shape) {
    const int side = shape.side, points = side + 1;
    Lib3dsFile* file = lib3ds_file_new();
    Lib3dsMesh* mesh = lib3ds_mesh_new("grid");
    lib3ds_mesh_new_point_list(mesh, Lib3dsDword(points * points));
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) {
            float* p = mesh->pointL[y * points + x].pos;
            // Column 0 lands at -size/2 and column side at +size/2, which centres the grid.
            p[0] = shape.size * (float(x) / side - 0.5f);
            p[1] = shape.size * (float(y) / side - 0.5f);
            p[2] = shape.height * std::sin(shape.waveX * x) * std::cos(shape.waveY * y);
        }
    lib3ds_mesh_new_face_list(mesh, Lib3dsDword(2 * side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Corner indices are 16-bit, so points * points may not exceed 65536. With side 60,
            // the first quad has a=0, b=1, c=61, d=62.
            const Lib3dsWord a = Lib3dsWord(y * points + x), b = Lib3dsWord(a + 1),
                             c = Lib3dsWord(a + points), d = Lib3dsWord(c + 1);
            Lib3dsFace* face = &mesh->faceL[2 * (y * side + x)];
            // Both triangles share diagonal a-d and wind counter-clockwise seen from +z, so their
            // normals agree.
            face[0].points[0] = a, face[0].points[1] = b, face[0].points[2] = d;
            face[1].points[0] = a, face[1].points[1] = d, face[1].points[2] = c;
        }
    lib3ds_file_insert_mesh(file, mesh);
    Lib3dsNode* node = lib3ds_node_new_object();
    // The node refers to its mesh by name, so this must match the name given to lib3ds_mesh_new.
    std::strcpy(node->name, "grid");
    node->parent_id = LIB3DS_NO_PARENT;
    lib3ds_file_insert_node(file, node);
    const QByteArray name = path.toLocal8Bit();
    lib3ds_file_save(file, name.constData());
    // The file owns the inserted mesh and node, so this frees them too.
    lib3ds_file_free(file);
    return name;
}

} // namespace gridmodel
