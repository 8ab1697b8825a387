/*
 * Keeps one process-wide, mutex-guarded record of live addresses. An address is listed per kind,
 * and one shared identity with a serial number lasts as long as any kind lists it. Separately,
 * marks hold a deleter and the making thread for objects without a holder; claiming or removing an
 * object drops its mark, and zorLiveFreeUnowned works through what the calling thread still has.
 */
#include "zorLiveObjects.h"

#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

struct Unowned {
    zorLiveDeleter deleter;
    std::thread::id maker;
};

// The identity of a live object: a number given once and never again, kept
// while the object is registered under any kind.
struct Identity {
    uint64_t serial;
    // Number of kinds listing the address. Registered under two kinds it is 2; the first removal
    // leaves 1 and keeps the serial, the second reaches 0 and drops the identity.
    int kinds;
};

struct Registry {
    std::mutex lock;
    std::unordered_set<const void*> objects[ZOR_LIVE_KINDS];
    std::unordered_map<const void*, Unowned> unowned[ZOR_LIVE_KINDS];
    std::unordered_map<const void*, Identity> identities;
    uint64_t lastSerial = 0;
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
        // A repeated add under the same kind stops here, so `kinds` is not counted twice.
        if (!r.objects[kind].insert(object).second)
            return;
        auto found = r.identities.find(object);
        if (found == r.identities.end()) {
            try {
                // Serials start at 1, which leaves 0 free to mean "no identity".
                r.identities.emplace(object, Identity{++r.lastSerial, 1});
            } catch (...) {
                // Undoes the listing, so that an address listed under a kind also has an identity.
                r.objects[kind].erase(object);
                throw;
            }
        } else {
            ++found->second.kinds;
        }
    } catch (...) {
        // Out of memory: the object is then refused to scripts, nothing worse.
    }
}

void zorLiveRemove(zorLiveKind kind, const void* object) noexcept
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Done before the early return, because a mark can exist for an address that was not listed
    // under this kind.
    r.unowned[kind].erase(object);
    if (r.objects[kind].erase(object) == 0)
        return;
    auto found = r.identities.find(object);
    if (found != r.identities.end() && --found->second.kinds <= 0)
        r.identities.erase(found);
}

uint64_t zorLiveSerial(const void* object) noexcept
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto found = r.identities.find(object);
    return found != r.identities.end() ? found->second.serial : 0;
}

bool zorLiveHasIdentity(zorLiveKind kind, const void* object, uint64_t serial) noexcept
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The identity is shared between kinds, so a matching serial alone would not prove the kind.
    if (r.objects[kind].count(object) == 0)
        return false;
    auto found = r.identities.find(object);
    return found != r.identities.end() && found->second.serial == serial;
}

bool zorLiveHas(zorLiveKind kind, const void* object) noexcept
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.objects[kind].count(object) != 0;
}

void zorLiveMarkUnowned(zorLiveKind kind, void* object, zorLiveDeleter deleter) noexcept
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    try {
        // Marking the same address again replaces both the deleter and the maker.
        r.unowned[kind][object] = Unowned{deleter, std::this_thread::get_id()};
    } catch (...) {
        // Out of memory: the object cannot be handed over and lives on.
    }
}

bool zorLiveIsUnowned(zorLiveKind kind, const void* object) noexcept
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.unowned[kind].count(object) != 0;
}

void zorLiveClaim(zorLiveKind kind, const void* object) noexcept
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.unowned[kind].erase(object);
}

void zorLiveFreeUnowned(zorLiveHeld held)
{
    Registry& r = registry();
    std::thread::id self = std::this_thread::get_id();
    for (int kind = 0; kind < ZOR_LIVE_KINDS; ++kind) {
        for (;;) {
            // One object at a time, deleted outside the lock: its destructor
            // unregisters itself and may delete further marked objects.
            void* object = nullptr;
            zorLiveDeleter deleter = nullptr;
            {
                std::lock_guard<std::mutex> guard(r.lock);
                auto& marks = r.unowned[kind];
                for (auto it = marks.begin(); it != marks.end(); ++it)
                    if (it->second.maker == self) {
                        object = const_cast<void*>(it->first);
                        deleter = it->second.deleter;
                        // The mark goes before `held` is asked, so an object that is kept is not
                        // found again and the loop ends.
                        marks.erase(it);
                        break;
                    }
            }
            if (object == nullptr)
                break;
            // Both callbacks run unlocked: the mutex is not recursive, and a destructor calling
            // zorLiveRemove would otherwise block on it.
            if (held == nullptr || !held(static_cast<zorLiveKind>(kind), object))
                deleter(object);
        }
    }
}
