// sharedlists: display lists compiled at once on helper contexts that share the current one's.
#ifndef SHAREDLISTS_H
#define SHAREDLISTS_H

#include <functional>
#include <vector>

namespace sharedlists {

// How many lists compile can fill at once: the current thread and one helper per further
// core, at most 16; 1 when no helper can be made (no Qt context current, no threaded OpenGL).
int parallelism();

// count display lists, list k filled by fill(k) between glNewList and glEndList, with the
// lists' names in order. The current context fills the first; helper contexts in the current
// one's share group, one thread each, fill the others at the same time and are gone on
// return. A list a helper could not make is filled by the current context after the others.
// fill runs on several threads at once: it may only read what it shares. A name is 0 where
// no list could be made.
std::vector<unsigned> compile(int count, const std::function<void(int)>& fill);

} // namespace sharedlists

#endif
