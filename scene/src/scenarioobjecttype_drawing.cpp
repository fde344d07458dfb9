// ScenarioObjectType: drawing the type's unit cube through its own display lists.
#include "scenarioobjecttype.h"

#include <GL/gl.h>
#include <QHash>
#include <QPair>
#include <mutex>

#include "glsupport.h"
#include "logging.h"

namespace {

// A display list exists only in the context (or group of sharing contexts) that compiled
// it, so a type keeps one list per context. Guarded by a standard mutex (which
// ThreadSanitizer follows): rendering threads draw at once.
using TypeListKey = QPair<void*, const ScenarioObjectType*>;
std::mutex typeListsMutex;
QHash<TypeListKey, int> typeLists;

} // namespace

void ScenarioObjectType::draw() {
    const TypeListKey key(glsupport::currentContextKey(), this);
    int number;
    {
        std::lock_guard<std::mutex> locker(typeListsMutex);
        if (glListNum < 0) {
            // This type has compiled nothing yet: entries under its address were left by
            // a type destroyed there before.
            for (auto entry = typeLists.begin(); entry != typeLists.end();) {
                if (entry.key().second == this)
                    entry = typeLists.erase(entry);
                else
                    ++entry;
            }
        }
        number = typeLists.value(key, 0);
    }
    if (number <= 0) {
        number = int(glGenLists(1));
        if (number <= 0)
            return;
        glNewList(GLuint(number), GL_COMPILE);
        SCENE_DEBUG() << "glNewList for scenarioObjectType:" << number;
        glsupport::unitCubeFaces();
        glEndList();
        {
            std::lock_guard<std::mutex> locker(typeListsMutex);
            typeLists.insert(key, number);
            if (glListNum < 0)
                glListNum = number;
        }
        glsupport::whenCurrentContextDestroyed(nullptr, [key] {
            std::lock_guard<std::mutex> locker(typeListsMutex);
            typeLists.remove(key);
        });
    }
    glCallList(GLuint(number));
}
