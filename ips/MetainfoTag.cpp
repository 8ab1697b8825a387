/*
 * Builds and walks trees of tags, where a parent owns its children through a list and the top tag
 * gathers the target names of content tags added below it. addChild() links a child to its parent
 * and root, then passes it to the root's addChildInfo(). It leaves the child's own descendants
 * untouched, so a tree has to be built from the top down, with the target name set before the
 * call. Each tag has one child cursor, shared by iteration and removal, so two walks over the same
 * children disturb each other.
 */
#include "MetainfoTag.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "ipsText.h"
#include "zorLiveObjects.h"
#include "zorUtils.h"

namespace de {
namespace tovi {
namespace ips {
namespace metainfo {

using de::tovi::utils::DLinkedList;
using de::tovi::utils::DNode;

// The all-targets text with an index of the names that stand between two of
// its commas: for a name without commas, ",name," occurs in the text exactly
// when the name is one of them. Pages ask once per top-level tag, and large
// trees add thousands of targets, so neither may scan the whole text.
struct Tag::Targets {
    std::string text;
    std::unordered_set<std::string> enclosed;

    explicit Targets(const char* t) : text(t) { indexFrom(0); }

    void append(const std::string& more)
    {
        // The last comma of the old text opens the first new name, so indexing resumes there: with
        // ",a,b," and more "c," the scan starts at offset 4 and inserts only "c".
        const size_t lastComma = text.rfind(',');
        text += more;
        indexFrom(lastComma == std::string::npos ? 0 : lastComma);
    }

    bool contains(const char* name) const
    {
        // A name with a comma can span several entries, such as "a,b" in ",a,b,c,", while the set
        // holds single entries, so it needs the text search.
        if (std::strchr(name, ',') == nullptr)
            return enclosed.count(name) != 0;
        return text.find(std::string(",") + name + ",") != std::string::npos;
    }

private:
    void indexFrom(size_t from)
    {
        size_t comma = text.find(',', from);
        while (comma != std::string::npos) {
            const size_t next = text.find(',', comma + 1);
            // Text before the first comma or after the last is not enclosed and stays out of the
            // set: "x,a,y" yields only "a".
            if (next == std::string::npos)
                break;
            enclosed.insert(text.substr(comma + 1, next - comma - 1));
            comma = next;
        }
    }
};

// ---------------------------------------------------------------------------
// Tag
// ---------------------------------------------------------------------------

Tag::Tag()
    : name(nullptr), type(TAG_NONE), parentType(PARENT_NONE), documentParent(nullptr),
      pageParent(nullptr), tagParent(nullptr), level(0), children(nullptr), childCursor(nullptr),
      root(nullptr)
{
}

Tag::~Tag()
{
    // The subtree goes level by level rather than by recursion, so that a
    // deeply nested outline cannot exhaust the stack: each owned child gives
    // its child list to this loop before its own deletion.
    std::vector<DLinkedList<Tag>*> pending;
    if (children != nullptr)
        pending.push_back(children);
    children = nullptr;
    childCursor = nullptr;
    while (!pending.empty()) {
        DLinkedList<Tag>* list = pending.back();
        pending.pop_back();
        // A list that does not own its tags leaves them alive, so their subtrees must stay
        // attached.
        if (list->isInfoDeleteMode()) {
            for (DNode<Tag>* n = list->getFirst(); n != nullptr; n = n->getNextNode()) {
                Tag* child = n->getInfo();
                if (child != nullptr && child->children != nullptr) {
                    pending.push_back(child->children);
                    child->children = nullptr;
                    child->childCursor = nullptr;
                }
            }
        }
        // Children deleted with the list have already lost their own lists, so their destructors
        // find nothing to descend into.
        delete list;
    }
    delete name;
    documentParent = nullptr;
    pageParent = nullptr;
    tagParent = nullptr;
    root = nullptr;
}

void Tag::setName(const char* text)
{
    name = zorUtils::copyText(name, text);
}

char* Tag::getName() const
{
    return textOf(name);
}

void Tag::setDocumentParent(zorDocument* d)
{
    documentParent = d;
    parentType = PARENT_DOCUMENT;
}

void Tag::setPageParent(zorIPSPage* p)
{
    pageParent = p;
    parentType = PARENT_PAGE;
}

void Tag::setTagParent(Tag* t)
{
    tagParent = t;
    parentType = PARENT_TAG;
}

void Tag::addChild(Tag* child)
{
    if (child == nullptr)
        return;
    if (children == nullptr)
        children = new DLinkedList<Tag>(true);
    children->add(child);
    // The child knows where it hangs, so that removing it finds it.
    child->setTagParent(this);
    // Without a root this tag is taken as the top. The child's target is read here; a name set
    // later reaches the root's text only through another addChildInfo() call.
    Tag* top = root != nullptr ? root : this;
    child->setRoot(top);
    top->addChildInfo(child);
}

void Tag::addChildInfo(Tag* tag)
{
    // Only content tags carry targets, and only top-level tags collect them.
    if (tag == nullptr || level != 0 || tag->getType() != TAG_CONTENT)
        return;
    const char* target = static_cast<ContentTag*>(tag)->getTargetName();
    if (target == nullptr || *target == 0)
        return;
    // The closing comma of one name opens the next: t1 gives ",t1,", then t2 makes it ",t1,t2,",
    // and a second t1 changes nothing.
    if (!allTargets) {
        allTargets.reset(new Targets((std::string(",") + target + ",").c_str()));
        return;
    }
    if (!allTargets->contains(target))
        allTargets->append(std::string(target) + ",");
}

bool Tag::hasTarget(const char* name) const
{
    return allTargets && name != nullptr && *name != 0 && allTargets->contains(name);
}

bool Tag::isTargetExist(const char* name) const
{
    return level == 0 && hasTarget(name);
}

void Tag::setAllTargets(const char* text)
{
    if (level != 0)
        return;
    // Replaces text and index together; null drops both. Names count only between commas, so the
    // text needs a leading and a trailing one.
    allTargets.reset(text != nullptr ? new Targets(text) : nullptr);
}

char* Tag::getAllTargets() const
{
    // Points into the held string: a later append or setAllTargets() can invalidate it, and
    // writing through it would not update the index.
    return level == 0 && allTargets ? &allTargets->text[0] : nullptr;
}

Tag* Tag::getFirstChild()
{
    if (children == nullptr || children->isEmpty())
        return nullptr;
    childCursor = children->getFirst();
    return childCursor->getInfo();
}

Tag* Tag::getNextChild()
{
    if (children == nullptr || children->isEmpty())
        return nullptr;
    // The cursor is null before the first walk, after a walk ran off the end, or once the first
    // child was removed under it; the first child is next each time.
    if (childCursor == nullptr)
        return getFirstChild();
    childCursor = childCursor->getNextNode();
    return childCursor != nullptr ? childCursor->getInfo() : nullptr;
}

void Tag::removeFrom(DLinkedList<Tag>* list, DNode<Tag>*& cursor, Tag* tag)
{
    if (list == nullptr || tag == nullptr)
        return;
    for (DNode<Tag>* n = list->getFirst(); n != nullptr; n = n->getNextNode())
        if (n->getInfo() == tag) {
            // Stepping back keeps a walk going: in a, b, c with the cursor on b, removing b leaves
            // it on a, and getNextChild() returns c. For the first node it becomes null, which
            // restarts at the new first child.
            if (n == cursor)
                cursor = n->getPreviousNode();
            list->remove(n);
            return;
        }
}

void Tag::removeChild(Tag* child)
{
    removeFrom(children, childCursor, child);
}

bool Tag::isWithin(const Tag* other) const
{
    // parentType decides whether to climb, because setDocumentParent() and setPageParent() leave
    // an old tagParent in place. The tag itself counts as within, and a null other gives false.
    for (const Tag* t = this; t != nullptr; t = t->parentType == PARENT_TAG ? t->tagParent : nullptr)
        if (t == other)
            return true;
    return false;
}

void Tag::remove()
{
    if (children == nullptr || children->isEmpty() || childCursor == nullptr)
        return;
    DNode<Tag>* before = childCursor->getPreviousNode();
    children->remove(childCursor);
    childCursor = before;
}

std::string Tag::describe() const
{
    static const char* const kTypes[] = {", Type=Content", ", Type=Document", ", Type=Property"};
    // No blank after the comma of ",Parent=Tag": readers of the log match it so.
    static const char* const kParents[] = {", Parent=Document", ", Parent=Page", ",Parent=Tag"};

    std::string s = "Name=";
    s += name != nullptr && name->getValue() != nullptr ? name->getValue() : "(null)";
    // TAG_NONE and PARENT_NONE are 3, past the end of both tables, so the range checks turn them
    // into None.
    s += type >= 0 && type <= 2 ? kTypes[type] : ", Type=None";
    s += parentType >= 0 && parentType <= 2 ? kParents[parentType] : ", Parent=None";
    s += ", Level=" + std::to_string(level);
    s += ", Children=" + std::to_string(children != nullptr ? children->getCount() : 0);
    s += ", Root=";
    s += root != nullptr && root->getName() != nullptr ? root->getName() : "(null)";
    if (allTargets)
        s += ", AllTargets==" + allTargets->text;
    else
        s += ", AllTargets=None";
    return s;
}

char* Tag::toString() const
{
    return zorUtils::newText(describe());
}

// ---------------------------------------------------------------------------
// ContentTag
// ---------------------------------------------------------------------------

ContentTag::ContentTag()
    : targetName(nullptr), targetType(TARGET_NONE), targetSize(0), targetOffset(0),
      mediumFormatterName(nullptr), recordCount(0), objectCount(0), foreColor(0),
      colorSpace(zorGraphicObject::COLOR_SPACE_RGB), fontFlags(0)
{
    // Must be matched by the remove in the destructor, with the same kind and pointer.
    zorLiveAdd(ZOR_LIVE_BOOKMARK, this);
}

ContentTag::~ContentTag()
{
    zorLiveRemove(ZOR_LIVE_BOOKMARK, this);
    delete targetName;
    delete mediumFormatterName;
}

void ContentTag::setTargetName(const char* text)
{
    targetName = zorUtils::copyText(targetName, text);
}

char* ContentTag::getTargetName() const
{
    return textOf(targetName);
}

void ContentTag::setMediumFormatterName(const char* text)
{
    mediumFormatterName = zorUtils::copyText(mediumFormatterName, text);
}

char* ContentTag::getMediumFormatterName() const
{
    return textOf(mediumFormatterName);
}

char* ContentTag::toString() const
{
    std::string s = describe();
    s += ", Target=";
    s += getTargetName() != nullptr ? getTargetName() : "(null)";
    if (targetType == TARGET_PAGE)
        s += ", TargetType=Page";
    else if (targetType == TARGET_PAGEGROUP)
        s += ", TargetType=PageGroup";
    else
        s += ", TargetType=None";
    return zorUtils::newText(s);
}

// ---------------------------------------------------------------------------
// PropertyTag
// ---------------------------------------------------------------------------

PropertyTag::PropertyTag() : seqNr(0), propertyName(nullptr), value(nullptr)
{
}

PropertyTag::~PropertyTag()
{
    delete propertyName;
    delete value;
}

// Hides Tag::setName() rather than overriding it: through a Tag pointer the call sets the tag's
// own name, so a property has two independent names, chosen by the static type.
void PropertyTag::setName(const char* text)
{
    propertyName = zorUtils::copyText(propertyName, text);
}

char* PropertyTag::getName() const
{
    return textOf(propertyName);
}

void PropertyTag::setValue(const char* text)
{
    value = zorUtils::copyText(value, text);
}

char* PropertyTag::getValue() const
{
    return textOf(value);
}

} // namespace metainfo
} // namespace ips
} // namespace tovi
} // namespace de
