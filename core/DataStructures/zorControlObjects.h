// Begin and end control objects (kinds 18 and 19): brackets around raster
// blocks, sub-paths of an area and clip paths.
#ifndef ZORCONTROLOBJECTS_H
#define ZORCONTROLOBJECTS_H

#include <memory>

#include "zorGraphicObject.h"

class zorAreaObject;

// A clip in effect: its path and the clip in effect where it was set,
// which it cuts further (none at the page's own). The region is where
// every path of the chain lets paint through.
struct zorClipChain {
    std::shared_ptr<zorAreaObject> path;
    std::shared_ptr<const zorClipChain> outer;

    zorClipChain() = default;
    zorClipChain(const zorClipChain&) = delete;
    zorClipChain& operator=(const zorClipChain&) = delete;
    // The links nothing else holds go one after another, not each inside
    // the last: a page may set its clips tens of thousands deep.
    ~zorClipChain();
};

// Bracket flags.
enum zorControlFlags {
    CTRL_RASTER_BEGIN = 0x1,
    CTRL_RASTER_END = 0x2,
    CTRL_FIRST_SUBPATH = 0x4,
    CTRL_LAST_SUBPATH = 0x8,
    CTRL_OPEN_SUBPATH = 0x10,
    CTRL_CLOSED_SUBPATH = 0x20,
    CTRL_BOUNDARY = 0x80,
    CTRL_CLIP_BEGIN = 0x100,
    CTRL_CLIP_END = 0x200,
    CTRL_PDF_MARK1 = 0x400,
    CTRL_PDF_MARK2 = 0x800,
    // The end of a clip block that the next clip block follows at once:
    // nothing unclipped comes between them.
    CTRL_CLIP_FOLLOWED = 0x1000
};

class zorBeginControlObject : public zorGraphicObject {
public:
    zorBeginControlObject();
    ~zorBeginControlObject() override;
    zorBeginControlObject(const zorBeginControlObject&) = delete;
    zorBeginControlObject& operator=(const zorBeginControlObject&) = delete;

    int getType() override { return GOT_BEGINCONTROL; }
    void write(zorVisitor* visitor) override;
    void setFlags(int f) { flags = f; }
    void addFlags(int f) { flags |= f; }
    void removeFlags(int f) { flags &= ~f; }
    int getFlags() const { return flags; }
    // The clip area, owned: a previous one is deleted. The clips around it
    // stay.
    void setClipObject(zorAreaObject* area);
    zorAreaObject* getClipObject() const { return clip ? clip->path.get() : nullptr; }
    // The clip with the clips it was set inside, shared with the other
    // blocks the same clip opens (after a restored state, say).
    void setClipChain(std::shared_ptr<const zorClipChain> chain) { clip = std::move(chain); }
    const std::shared_ptr<const zorClipChain>& getClipChain() const { return clip; }
    void setUniqueColor(bool b) { uniqueColor = b; }
    bool isUniqueColor() const { return uniqueColor; }
    void setSOCAColor(bool b) { socaColor = b; }
    bool isSOCAColor() const { return socaColor; }

private:
    int flags;
    std::shared_ptr<const zorClipChain> clip;
    bool uniqueColor;
    bool socaColor;
};

class zorEndControlObject : public zorGraphicObject {
public:
    zorEndControlObject() : flags(0), beginRef(nullptr) {}
    int getType() override { return GOT_ENDCONTROL; }
    void write(zorVisitor* visitor) override;
    void setFlags(int f) { flags = f; }
    void addFlags(int f) { flags |= f; }
    void removeFlags(int f) { flags &= ~f; }
    int getFlags() const { return flags; }
    // The matching begin (not owned).
    void setBeginControlRef(zorBeginControlObject* b) { beginRef = b; }
    zorBeginControlObject* getBeginControlRef() const { return beginRef; }

private:
    int flags;
    zorBeginControlObject* beginRef;
};

#endif
