// Benchmark of drawing a 3DS model through the model operations against its triangles drawn
// from memory.
#include <GL/gl.h>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <vector>

#include "figures.h"
#include "glwindow.h"
#include "paired.h"
#include "gridmodel.h"
#include "scenarioobject.h"
#include "scene.h"

namespace {

// An object whose shape is the model in its file.
class ModelObject : public ScenarioObject {
  public:
    ModelObject(Scene* scene, QByteArray file) : ScenarioObject(scene), file(std::move(file)) {}
    void render() { render3dsModel(file.data()); }
    // The triangles of the loaded model, three points and three normals per face, as drawn.
    void triangles(std::vector<float>& points, std::vector<float>& normals) {
        initialize3dsModel(file.data());
        for (Lib3dsMesh* mesh = lib3dsFile->meshes; mesh; mesh = mesh->next) {
            std::vector<float> own(size_t(mesh->faces) * 9);
            lib3ds_mesh_calculate_normals(mesh, reinterpret_cast<Lib3dsVector*>(own.data()));
            normals.insert(normals.end(), own.begin(), own.end());
            for (Lib3dsDword face = 0; face < mesh->faces; ++face)
                for (Lib3dsWord point : mesh->faceL[face].points)
                    points.insert(points.end(), mesh->pointL[point].pos,
                                  mesh->pointL[point].pos + 3);
        }
    }

    QByteArray file;
};

// Drawing one model 100 times through render3dsModel, against drawing its triangles from
// memory 100 times with the same calls.
void BM_ModelDraws(benchmark::State& state) {
    const int draws = 100;
    QTemporaryDir dir;
    // 31,250 faces; 1,250 in the short mode.
    const int side = figures::shortMode() ? 25 : 125;
    const QByteArray file = gridmodel::write(dir.filePath("grid.3ds"), gridmodel::Shape{side});
    GLWindow window(320, 240);
    window.makeCurrent();
    Scene scene;
    scene.initializeScene();
    window.setPerspective(45, 0.1, 100);
    ModelObject object(&scene, file);
    std::vector<float> points, normals;
    object.triangles(points, normals);
    const size_t faces = points.size() / 9;
    if (faces != size_t(2 * side * side))
        state.SkipWithError("the model was not read whole");

    glLoadIdentity();
    glTranslatef(0, 0, -3);
    object.render();
    glFinish();
    paired::run(
        state,
        [&] {
            return paired::seconds([&] {
                for (int i = 0; i < draws; ++i)
                    object.render();
                glFinish();
            });
        },
        [&] {
            return paired::seconds([&] {
                for (int i = 0; i < draws; ++i) {
                    glPushMatrix();
                    glRotatef(-90, 1, 0, 0);
                    glRotatef(180, 0, 0, 1);
                    for (size_t face = 0; face < faces; ++face) {
                        glBegin(GL_TRIANGLES);
                        for (size_t corner = 0; corner < 3; ++corner) {
                            glNormal3fv(&normals[face * 9 + corner * 3]);
                            glVertex3fv(&points[face * 9 + corner * 3]);
                        }
                        glEnd();
                    }
                    glPopMatrix();
                }
                glFinish();
            });
        });
    window.doneCurrent();
}

// A pair takes a second or more on the full model: enough pairs for a steady median.
void enoughPairs(benchmark::internal::Benchmark* b) {
    if (!figures::shortMode())
        b->MinTime(5);
}

} // namespace

BENCHMARK(BM_ModelDraws)->Apply(enoughPairs)->UseManualTime()->Unit(benchmark::kMillisecond);

static const int registered = figures::addPaired(
    "model drawn 100 times / its triangles from memory", "BM_ModelDraws/manual_time", 1.2);
