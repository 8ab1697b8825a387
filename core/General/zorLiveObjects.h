// zorLiveObjects: the addresses of the model objects that exist now, by kind.
// Scripts hand addresses back to the library as plain integers; before one is
// used as an object it is looked up here, so a forged number, an object of
// another kind or one already deleted is refused instead of dereferenced.
#ifndef ZORLIVEOBJECTS_H
#define ZORLIVEOBJECTS_H

#include <cstdint>

enum zorLiveKind {
    ZOR_LIVE_INI = 0,
    ZOR_LIVE_KERNEL,
    ZOR_LIVE_DOCUMENT,
    ZOR_LIVE_INDEX,
    ZOR_LIVE_BOOKMARK,
    ZOR_LIVE_COMMENT,
    ZOR_LIVE_NOP,
    ZOR_LIVE_USERDATA,
    ZOR_LIVE_PAGE,
    // Page objects (texts, lines, images, areas, containers): they join when
    // a script is first handed one (zorGraphicObject::showToScripts).
    ZOR_LIVE_GRAPHIC,
    // Resources scripts are handed (fonts, overlays, page segments).
    ZOR_LIVE_RESOURCE,
    ZOR_LIVE_CONTENTBLOCK,
    ZOR_LIVE_KINDS
};

// Constructors add, destructors remove; both are cheap and never throw.
void zorLiveAdd(zorLiveKind kind, const void* object) noexcept;
void zorLiveRemove(zorLiveKind kind, const void* object) noexcept;
// True when an object of that kind lives at the address.
bool zorLiveHas(zorLiveKind kind, const void* object) noexcept;
// The identity of the object living at the address: a number no other
// object of the process ever gets, even at the same address; 0 when none
// lives there. Handles given to scripts carry it, so a handle of a deleted
// object is refused even when a new object took its address.
uint64_t zorLiveSerial(const void* object) noexcept;
// True when an object of that kind lives at the address with that identity.
bool zorLiveHasIdentity(zorLiveKind kind, const void* object, uint64_t serial) noexcept;

// Objects a script made that no holder has taken yet. The mark goes when the
// object is claimed or destroyed, so a later object at the same address is
// never taken for it.
typedef void (*zorLiveDeleter)(void* object);
typedef bool (*zorLiveHeld)(zorLiveKind kind, void* object);
void zorLiveMarkUnowned(zorLiveKind kind, void* object, zorLiveDeleter deleter) noexcept;
bool zorLiveIsUnowned(zorLiveKind kind, const void* object) noexcept;
// Takes the mark away: the object has a holder now.
void zorLiveClaim(zorLiveKind kind, const void* object) noexcept;
// Deletes the still-marked objects this thread made, one at a time, except
// those that held says a holder took over all the same.
void zorLiveFreeUnowned(zorLiveHeld held);

#endif
