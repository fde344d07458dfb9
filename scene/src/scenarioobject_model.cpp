// ScenarioObject: loading and drawing 3DS models for derived object classes.
#include "scenarioobject.h"

#include <GL/gl.h>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <mutex>

#include "contextcache.h"
#include "glsupport.h"
#include "modelfile.h"
#include "pickpixel.h"
#include "regularfile.h"

namespace {

// Loading replaces and releases an object's model, and frames of several contexts may draw
// the same object at once: loading, replacing and drawing a model are serialised. A standard
// mutex, so that ThreadSanitizer follows it.
std::mutex modelMutex;

// Reads the file once and has lib3ds read those same bytes once they pass the check; null
// when the file cannot be read, lib3ds fails, or the check refuses the model.
Lib3dsFile* readModelFile(const char* model_filename) {
    QFile input;
    QString reason;
    if (!regularfile::open(&input, QString::fromLocal8Bit(model_filename), {}, &reason)) {
        std::fprintf(stderr, "Error %s: %s\n", model_filename, qPrintable(reason));
        return nullptr;
    }
    const QByteArray data = input.readAll();
    input.close();
    return modelfile::read(data);
}

// Loads a model and evaluates it at frame 0. A model that cannot be loaded, or whose faces
// name points it does not have, ends the process.
Lib3dsFile* loadModel(const char* model_filename) {
    Lib3dsFile* file = model_filename ? readModelFile(model_filename) : nullptr;
    if (!file) {
        std::printf("Error: Loading %s failed.\n", model_filename ? model_filename : "");
        std::fflush(stdout);
        std::exit(1);
    }
    lib3ds_file_eval(file, 0);
    return file;
}

// Puts a newly loaded model in place of the old one, which is released.
void replaceModel(Lib3dsFile*& current, Lib3dsFile* loaded) {
    Lib3dsFile* previous = current;
    current = loaded;
    if (previous && previous != loaded)
        lib3ds_file_free(previous);
}

// Three vertex normals per face, honouring the mesh's smoothing groups.
QVector<float> vertexNormals(Lib3dsMesh* mesh) {
    QVector<float> normals(int(mesh->faces) * 9);
    if (mesh->faces > 0)
        lib3ds_mesh_calculate_normals(mesh, reinterpret_cast<Lib3dsVector*>(normals.data()));
    return normals;
}

// The mesh that renderNode draws for a node, or null.
Lib3dsMesh* drawnMesh(Lib3dsFile* file, Lib3dsNode* node) {
    if (node->type != LIB3DS_OBJECT_NODE || std::strcmp(node->name, "$$$DUMMY") == 0)
        return nullptr;
    Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file, node->data.object.morph);
    if (!mesh)
        mesh = lib3ds_file_mesh_by_name(file, node->name);
    return mesh && mesh->faces > 0 ? mesh : nullptr;
}

// Widens box (scene axes) by the points of the faces that the node and its children draw;
// false when a point is not finite, so that no box can be trusted.
bool widenByNode(Lib3dsFile* file, Lib3dsNode* node, float box[3][2], bool* any) {
    for (Lib3dsNode* child = node->childs; child; child = child->next)
        if (!widenByNode(file, child, box, any))
            return false;
    const Lib3dsMesh* mesh = drawnMesh(file, node);
    if (!mesh)
        return true;
    for (Lib3dsDword face = 0; face < mesh->faces; ++face)
        for (int corner = 0; corner < 3; ++corner) {
            const float* p = mesh->pointL[mesh->faceL[face].points[corner]].pos;
            // As render3dsModel turns the model: (x, y, z) -> (-x, z, y).
            const float turned[3] = {-p[0], p[2], p[1]};
            for (int i = 0; i < 3; ++i) {
                if (!std::isfinite(turned[i]))
                    return false;
                if (!*any || turned[i] < box[i][0])
                    box[i][0] = turned[i];
                if (!*any || turned[i] > box[i][1])
                    box[i][1] = turned[i];
            }
            *any = true;
        }
    return true;
}

// Appends the faces that renderNode draws for the node and its children, in its order.
template <class Face>
void collectFaces(Lib3dsFile* file, Lib3dsNode* node, std::vector<Face>& out) {
    for (Lib3dsNode* child = node->childs; child; child = child->next)
        collectFaces(file, child, out);
    const Lib3dsMesh* mesh = drawnMesh(file, node);
    if (!mesh)
        return;
    for (Lib3dsDword face = 0; face < mesh->faces; ++face)
        out.push_back({mesh, face});
}

// Faces per run: a pick pass draws a run or leaves it out.
const int facesPerRun = 256;

} // namespace

// With modelMutex held: the model is the named file as it stands now. The file is read again
// only when it is another file, or its size or modification time changed.
void ScenarioObject::use3dsModel(const char* model_filename) {
    const regularfile::Stamp stamp = regularfile::stampOf(model_filename);
    if (lib3dsFile && model_filename && stamp.size >= 0 && modelFileName == model_filename &&
        stamp.size == modelFileSize && stamp.time == modelFileTime)
        return;
    replaceModel(lib3dsFile, loadModel(model_filename));
    ++modelLoads;
    modelFileName = model_filename;
    modelFileSize = stamp.size;
    modelFileTime = stamp.time;
    modelNormals.clear();
    for (Lib3dsMesh* mesh = lib3dsFile->meshes; mesh; mesh = mesh->next)
        modelNormals.insert(mesh, vertexNormals(mesh));
    bool any = false, finite = true;
    for (Lib3dsNode* node = lib3dsFile->nodes; node && finite; node = node->next)
        finite = widenByNode(lib3dsFile, node, modelPointBox, &any);
    modelDrawsFaces = any && finite;

    modelFaces.clear();
    for (Lib3dsNode* node = lib3dsFile->nodes; node; node = node->next)
        collectFaces(lib3dsFile, node, modelFaces);
    modelRuns.clear();
    for (int first = 0; first < int(modelFaces.size()); first += facesPerRun) {
        ModelRun run{first, std::min(first + facesPerRun, int(modelFaces.size())), {}, true};
        for (int f = run.first; f < run.end; ++f)
            for (int corner = 0; corner < 3; ++corner) {
                const ModelFace& face = modelFaces[size_t(f)];
                const float* p = face.mesh->pointL[face.mesh->faceL[face.face].points[corner]].pos;
                for (int i = 0; i < 3; ++i) {
                    run.bounded = run.bounded && std::isfinite(p[i]);
                    const bool firstPoint = f == run.first && corner == 0;
                    if (firstPoint || p[i] < run.box[i][0])
                        run.box[i][0] = p[i];
                    if (firstPoint || p[i] > run.box[i][1])
                        run.box[i][1] = p[i];
                }
            }
        modelRuns.push_back(run);
    }
}

bool ScenarioObject::get3dsModelBounds(float bounds[3][2]) {
    std::lock_guard<std::mutex> locker(modelMutex);
    if (!lib3dsFile)
        return false;
    // The model as the next drawing would load it.
    use3dsModel(modelFileName.constData());
    if (!modelDrawsFaces)
        return false;
    std::memcpy(bounds, modelPointBox, sizeof modelPointBox);
    return true;
}

void ScenarioObject::initialize3dsModel(char* model_filename) {
    std::lock_guard<std::mutex> locker(modelMutex);
    use3dsModel(model_filename);

    Lib3dsVector bmin, bmax;
    // A model without mesh nodes has no extent: the box stays as it was.
    if (!modelfile::nodeBox(lib3dsFile, bmin, bmax))
        return;
    // In the scene's axes, turned as render3dsModel turns the model: (x, y, z) -> (-x, z, y).
    boundingBox[0][0] = -bmax[0];
    boundingBox[0][1] = -bmin[0];
    boundingBox[1][0] = bmin[2];
    boundingBox[1][1] = bmax[2];
    boundingBox[2][0] = bmin[1];
    boundingBox[2][1] = bmax[1];
}

void ScenarioObject::render3dsModel(char* model_filename) {
    std::lock_guard<std::mutex> locker(modelMutex);
    use3dsModel(model_filename);

    // The model's triangles go into lists once per context and load, and are replayed from
    // them: one list per run of faces, and a first list that calls them all. Lists of an
    // earlier load are compiled again under their own numbers.
    void* const key = glsupport::currentContextKey();
    const int load = modelLoads;
    const int size = int(modelRuns.size()) + 1;
    auto compile = [&](int stale) {
        int list = stale;
        if (stale > 0 && modelListSizes.value(key) != size) {
            glDeleteLists(GLuint(stale), GLsizei(modelListSizes.value(key)));
            list = 0;
        }
        if (list <= 0)
            list = int(glGenLists(GLsizei(size)));
        if (list > 0) {
            for (int r = 0; r < int(modelRuns.size()); ++r) {
                glNewList(GLuint(list + 1 + r), GL_COMPILE);
                for (int f = modelRuns[size_t(r)].first; f < modelRuns[size_t(r)].end; ++f)
                    drawFace(modelFaces[size_t(f)].mesh, modelFaces[size_t(f)].face);
                glEndList();
            }
            glNewList(GLuint(list), GL_COMPILE);
            for (int r = 0; r < int(modelRuns.size()); ++r)
                glCallList(GLuint(list + 1 + r));
            glEndList();
            modelListLoads.insert(key, load);
            modelListSizes.insert(key, size);
        }
        return list;
    };
    auto forget = [this](void* const& context) {
        modelListLoads.remove(context);
        modelListSizes.remove(context);
    };
    const int list = ContextCache(modelListMap, modelListMutex, this, forget)
                         .findOrBuildLocked(key, compile, [&](int) {
                             return modelListLoads.value(key, -1) != load;
                         });

    // The model's z axis becomes the scene's vertical.
    glPushMatrix();
    glRotatef(-90, 1, 0, 0);
    glRotatef(180, 0, 0, 1);
    if (list > 0 && pickpixel::active()) {
        // Into the pick pass's one pixel only the runs that can cover it.
        for (int r = 0; r < int(modelRuns.size()); ++r)
            if (!modelRuns[size_t(r)].bounded || pickpixel::mayCover(modelRuns[size_t(r)].box))
                glCallList(GLuint(list + 1 + r));
    } else if (list > 0) {
        glCallList(GLuint(list));
    } else {
        // Without list numbers the model is drawn as it stands.
        for (Lib3dsNode* node = lib3dsFile->nodes; node; node = node->next)
            renderNode(node);
    }
    glPopMatrix();
}

void ScenarioObject::drawFace(const Lib3dsMesh* mesh, Lib3dsDword face) {
    auto found = modelNormals.constFind(mesh);
    if (found == modelNormals.constEnd())
        found = modelNormals.insert(mesh, vertexNormals(const_cast<Lib3dsMesh*>(mesh)));
    const Lib3dsVector* normals = reinterpret_cast<const Lib3dsVector*>(found->constData());
    glBegin(GL_TRIANGLES);
    for (int corner = 0; corner < 3; ++corner) {
        glNormal3fv(normals[face * 3 + corner]);
        glVertex3fv(mesh->pointL[mesh->faceL[face].points[corner]].pos);
    }
    glEnd();
}

void ScenarioObject::renderNode(Lib3dsNode* node) {
    if (!node || !lib3dsFile)
        return;
    for (Lib3dsNode* child = node->childs; child; child = child->next)
        renderNode(child);
    Lib3dsMesh* mesh = drawnMesh(lib3dsFile, node);
    if (!mesh)
        return;

    auto found = modelNormals.constFind(mesh);
    if (found == modelNormals.constEnd())
        found = modelNormals.insert(mesh, vertexNormals(mesh));
    const Lib3dsVector* normals = reinterpret_cast<const Lib3dsVector*>(found->constData());

    for (Lib3dsDword face = 0; face < mesh->faces; ++face) {
        glBegin(GL_TRIANGLES);
        for (int corner = 0; corner < 3; ++corner) {
            glNormal3fv(normals[face * 3 + corner]);
            glVertex3fv(mesh->pointL[mesh->faceL[face].points[corner]].pos);
        }
        glEnd();
    }
}
