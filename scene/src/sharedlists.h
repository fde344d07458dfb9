// sharedlists: display lists compiled at once on helper contexts that share the current one's.
#ifndef SHAREDLISTS_H
#define SHAREDLISTS_H

#include <functional>
#include <vector>

namespace sharedlists {

// The cores that compile's helpers and the caller share (those the process may run on), at
// most 16; 1 when no helper can be made (no Qt context current, no threaded OpenGL).
int parallelism();

// count display lists, list k filled by fill(k) between glNewList and glEndList, with the
// lists' names in order. Helper contexts in the current one's share group, one thread each
// and one for every core but the caller's, fill them in order, each taking the next list as it
// finishes one, and are gone on return. A list no helper made is filled by the current context.
// ready(k, name), when given, runs on the calling thread for every list made, in order, as
// soon as that list is there: the caller may call it while the later ones are compiled.
// fill runs on several threads at once: it may only read what it shares. A name is 0 where
// no list could be made.
std::vector<unsigned> compile(int count, const std::function<void(int)>& fill,
                              const std::function<void(int, unsigned)>& ready = {});

} // namespace sharedlists

#endif
