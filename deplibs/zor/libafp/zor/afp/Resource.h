// zor::Resource, the base of every resource of the AFP writer: a name, an
// initialised flag and a content list; its write finalises the resource and
// then writes the content. zor::afp::Resource is the base of the MO:DCA
// resources (form maps, page segments, character sets, code pages), and is
// used as it stands to carry a resource file as a file object. Whoever
// holds one outside a content list deletes it through the virtual
// destructor.
#ifndef ZOR_AFP_RESOURCE_H
#define ZOR_AFP_RESOURCE_H

#include "Writable.h"

namespace zor {

namespace afp {
class StructuredField;
}

class Resource : public Writable {
public:
    Resource() = default;
    // Frees the name and releases the content.
    ~Resource() override;

    void setInitialize(bool on) { initialized = on; }
    bool isInitialized() const { return initialized; }
    // A copy; null leaves none.
    void setName(const char* name);
    const char* getName() const { return name; }
    // The add step (one reference); null is ignored.
    void add(Writable* child);

    virtual int initialize() = 0;
    virtual int finalize() = 0;

    // Finalises the resource on every write, then writes the content from
    // `from` (the first entry when null). -1 without stream or content;
    // otherwise 0, or the first child's -1.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    ContentList*& contentRef() { return content; }
    ContentList* getContent() const { return content; }

private:
    bool initialized = false;
    char* name = nullptr;
    ContentList* content = nullptr;
};

namespace afp {

class Resource : public zor::Resource {
public:
    Resource() = default;
    explicit Resource(int lastIncludedPageId) : lastIncludedPageId(lastIncludedPageId) {}
    // Named (null keeps no name).
    explicit Resource(const char* name, int lastIncludedPageId = 0);
    ~Resource() override = default;

    // The page the resource was made for, reported back on a repeat.
    void setLastIncludedPageID(int id) { lastIncludedPageId = id; }
    int getLastIncludedPageID() const { return lastIncludedPageId; }

    // The plain resource has no Begin and End fields of its own.
    int initialize() override { return 0; }
    int finalize() override { return 0; }

    // Placement 2 appends, any other value puts the field first; one
    // reference. Null is ignored.
    void addStructuredField(StructuredField* field, unsigned char placement);

private:
    int lastIncludedPageId = 0;
};

} // namespace afp
} // namespace zor

#endif
