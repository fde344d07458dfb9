// ScenarioObjectType: drawing the type's unit cube through its own display lists.
#include "scenarioobjecttype.h"

#include <GL/gl.h>
#include <QHash>
#include <QPair>
#include <mutex>

#include "contextcache.h"
#include "glsupport.h"
#include "logging.h"

namespace {

// A display list exists only in the context (or group of sharing contexts) that compiled
// it, so a type keeps one list per context. Guarded by a standard mutex (which
// ThreadSanitizer follows): rendering threads draw at once. Neither is ever destroyed: a
// plug-in's scene, and its types with it, may be deleted at exit after this file's statics.
using TypeListKey = QPair<void*, const ScenarioObjectType*>;
std::mutex& typeListsMutex = *new std::mutex;
QHash<TypeListKey, int>& typeLists = *new QHash<TypeListKey, int>;

} // namespace

void ScenarioObjectType::draw() {
    auto compile = [] {
        const int list = int(glGenLists(1));
        if (list > 0) {
            glNewList(GLuint(list), GL_COMPILE);
            SCENE_DEBUG() << "glNewList for scenarioObjectType:" << list;
            glsupport::unitCubeFaces();
            glEndList();
        }
        return list;
    };
    auto recorded = [this](int list) {
        if (glListNum < 0)
            glListNum = list;
    };
    const int number =
        ContextCache(typeLists, typeListsMutex)
            .findOrBuild(TypeListKey(glsupport::currentContextKey(), this), compile, recorded);
    if (number > 0)
        glCallList(GLuint(number));
}

void ScenarioObjectType::forgetLists() {
    // A type compiles nothing before its first draw; a later type at this address must
    // compile its own lists.
    std::lock_guard<std::mutex> locker(typeListsMutex);
    if (glListNum < 0)
        return;
    for (auto entry = typeLists.begin(); entry != typeLists.end();) {
        if (entry.key().second == this)
            entry = typeLists.erase(entry);
        else
            ++entry;
    }
}
