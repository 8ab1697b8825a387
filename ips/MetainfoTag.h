// Meta-information tags of a document or page: bookmarks (content tags),
// which form trees, and document properties (property tags).
//
// A top-level bookmark (level 0) keeps the targets of its whole tree in one
// text, ",t1,t2,...,", each target once, so that a page finds the trees that
// point at it by its identifier. The text grows with the tree.
//
// Child lists own their children: deleting a tag deletes its subtree.
// Parents and roots are references only.
#ifndef METAINFOTAG_H
#define METAINFOTAG_H

#include <cstdint>
#include <memory>
#include <string>

#include "DLinkedList.h"
#include "zorGraphicObject.h"

class zorString;
class zorDocument;
class zorIPSPage;

namespace de {
namespace tovi {
namespace ips {
namespace metainfo {

class Tag {
public:
    enum TagType : int32_t { TAG_CONTENT = 0, TAG_DOCUMENT = 1, TAG_PROPERTY = 2, TAG_NONE = 3 };
    enum ParentType : int32_t {
        PARENT_DOCUMENT = 0,
        PARENT_PAGE = 1,
        PARENT_TAG = 2,
        PARENT_NONE = 3
    };

    Tag();
    virtual ~Tag();
    Tag(const Tag&) = delete;
    Tag& operator=(const Tag&) = delete;

    // The kind of the class (content or property); independent of the type
    // field, which only toString reads.
    virtual TagType getType() const = 0;
    // A new text (delete[]) describing the tag.
    virtual char* toString() const;

    void setName(const char* text);
    char* getName() const;
    void setType(TagType t) { type = t; }
    void setParentType(ParentType t) { parentType = t; }
    ParentType getParentType() const { return parentType; }
    // Each also sets the parent type.
    void setDocumentParent(zorDocument* d);
    zorDocument* getDocumentParent() const { return documentParent; }
    void setPageParent(zorIPSPage* p);
    zorIPSPage* getPageParent() const { return pageParent; }
    void setTagParent(Tag* t);
    Tag* getTagParent() const { return tagParent; }
    void setLevelNr(int32_t n) { level = n; }
    int32_t getLevelNr() const { return level; }
    void setRoot(Tag* t) { root = t; }
    Tag* getRoot() const { return root; }

    // Appends a child (owned from then on) under this tag's root and records
    // the child's target in the root. Level and parent are the creator's.
    void addChild(Tag* child);
    // On a top-level tag: records the target of a content tag once.
    void addChildInfo(Tag* tag);
    // On a top-level tag: whether the name is one of the tree's targets.
    bool isTargetExist(const char* name) const;
    // Top-level tags only; elsewhere ignored / null.
    void setAllTargets(const char* text);
    char* getAllTargets() const;

    // True once the first child was added, also after the last is removed.
    bool hasChildren() const { return children != nullptr; }
    de::tovi::utils::DLinkedList<Tag>* getChildrenList() const { return children; }
    // Child iteration with the tag's own cursor; after the end the next call
    // starts again at the first child.
    Tag* getFirstChild();
    Tag* getNextChild();
    // Deletes the child last returned (with its subtree); the iteration goes
    // on with the child that followed it.
    void remove();
    // Deletes that child (with its subtree) when it is one of this tag's; a
    // cursor standing on it steps back.
    void removeChild(Tag* child);
    // Whether this tag is other or hangs below it.
    bool isWithin(const Tag* other) const;
    // Deletes that tag (with its subtree) when the list holds it; a cursor
    // standing on it steps back to the tag before.
    static void removeFrom(de::tovi::utils::DLinkedList<Tag>* list, de::tovi::utils::DNode<Tag>*& cursor, Tag* tag);

protected:
    // The text of the tag part, which ContentTag extends.
    std::string describe() const;

private:
    struct Targets;
    bool hasTarget(const char* name) const;

    zorString* name;
    TagType type;
    ParentType parentType;
    zorDocument* documentParent;
    zorIPSPage* pageParent;
    Tag* tagParent;
    int32_t level;
    de::tovi::utils::DLinkedList<Tag>* children;
    de::tovi::utils::DNode<Tag>* childCursor;
    Tag* root;
    std::unique_ptr<Targets> allTargets;
};

// A bookmark.
class ContentTag : public Tag {
public:
    enum TargetType : int32_t { TARGET_PAGE = 0, TARGET_PAGEGROUP = 1, TARGET_NONE = 2 };

    ContentTag();
    ~ContentTag() override;

    TagType getType() const override { return TAG_CONTENT; }
    char* toString() const override;

    // The identifier of the target; PDF input gives the page id in decimal.
    void setTargetName(const char* text);
    char* getTargetName() const;
    void setTargetType(TargetType t) { targetType = t; }
    TargetType getTargetType() const { return targetType; }
    void setTargetSize(int64_t v) { targetSize = v; }
    int64_t getTargetSize() const { return targetSize; }
    void setTargetOffset(int64_t v) { targetOffset = v; }
    int64_t getTargetOffset() const { return targetOffset; }
    void setMediumFormatterName(const char* text);
    char* getMediumFormatterName() const;
    void setRecordCount(int32_t n) { recordCount = n; }
    int32_t getRecordCount() const { return recordCount; }
    void setObjectCount(int32_t n) { objectCount = n; }
    int32_t getObjectCount() const { return objectCount; }

    void setForeColor(zorGraphicObject::zorColorSpace space, int64_t value)
    {
        colorSpace = space;
        foreColor = value;
    }
    int64_t getForeColor() const { return foreColor; }
    void setColorSpace(zorGraphicObject::zorColorSpace space) { colorSpace = space; }
    zorGraphicObject::zorColorSpace getColorSpace() const { return colorSpace; }

    // Style flags: bit 0 bold, bit 1 italic.
    void setFontFlags(int32_t flags) { fontFlags = flags; }
    int32_t getFontFlags() const { return fontFlags; }
    void setBoldFont(bool b) { setFlag(FLAG_BOLD, b); }
    bool isBoldFont() const { return (fontFlags & FLAG_BOLD) != 0; }
    void setItalicFont(bool b) { setFlag(FLAG_ITALIC, b); }
    bool isItalicFont() const { return (fontFlags & FLAG_ITALIC) != 0; }

private:
    static const int32_t FLAG_BOLD = 1;
    static const int32_t FLAG_ITALIC = 2;
    void setFlag(int32_t bit, bool on) { fontFlags = on ? (fontFlags | bit) : (fontFlags & ~bit); }

    zorString* targetName;
    TargetType targetType;
    int64_t targetSize;
    int64_t targetOffset;
    zorString* mediumFormatterName;
    int32_t recordCount;
    int32_t objectCount;
    int64_t foreColor;
    zorGraphicObject::zorColorSpace colorSpace;
    int32_t fontFlags;
};

// A document property: a name and a value, apart from the tag's own name.
class PropertyTag : public Tag {
public:
    PropertyTag();
    ~PropertyTag() override;

    TagType getType() const override { return TAG_PROPERTY; }
    // Null: a property has no text form.
    char* toString() const override { return nullptr; }

    void setSeqNr(int32_t n) { seqNr = n; }
    int32_t getSeqNr() const { return seqNr; }
    void setName(const char* text);
    char* getName() const;
    void setValue(const char* text);
    char* getValue() const;

private:
    int32_t seqNr;
    zorString* propertyName;
    zorString* value;
};

} // namespace metainfo
} // namespace ips
} // namespace tovi
} // namespace de

#endif
