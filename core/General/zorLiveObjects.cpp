#include "zorLiveObjects.h"

#include <mutex>
#include <unordered_set>

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_set<const void*> objects[ZOR_LIVE_KINDS];
};

// Never destroyed: objects of static lifetime may unregister after exit
// has begun.
Registry& registry()
{
    static Registry* r = new Registry();
    return *r;
}

} // namespace

void zorLiveAdd(zorLiveKind kind, const void* object) noexcept
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    try {
        r.objects[kind].insert(object);
    } catch (...) {
        // Out of memory: the object is then refused to scripts, nothing worse.
    }
}

void zorLiveRemove(zorLiveKind kind, const void* object) noexcept
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.objects[kind].erase(object);
}

bool zorLiveHas(zorLiveKind kind, const void* object) noexcept
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.objects[kind].count(object) != 0;
}
