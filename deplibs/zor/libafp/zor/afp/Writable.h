// The object model of the AFP writer: zor::Object (a reference count),
// zor::Writable (anything that can go into an output stream) and
// zor::WritableContext (one counted entry of a container's content list).
//
// A container's content list owns its contexts; each context holds one
// reference on its writable, and the writable is deleted when the last
// context that holds it goes.
#ifndef ZOR_WRITABLE_H
#define ZOR_WRITABLE_H

namespace zor {

class DataStream;
template <class T> class DNode;
template <class T> class DLinkedList;
class WritableContext;

// Write flag: the byte X'5A' goes before every structured field. Triplets,
// repeating groups, control sequences and drawing orders never write it.
const unsigned short WRITE_INTRODUCER = 1;

class Object {
public:
    Object() = default;
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void setReferenceCount(int count) { referenceCount = count; }
    int getReferenceCount() const { return referenceCount; }
    int incrementReferenceCount(int n) { return referenceCount += n; }
    int decrementReferenceCount(int n) { return referenceCount -= n; }

private:
    int referenceCount = 0;
};

// Results of every write: 0 when the stream took the bytes, -1 when there
// was no stream or nothing to write, -2 where a writer names a second
// refusal. Containers return the result of the last child written.
class Writable : public virtual Object {
public:
    ~Writable() override = default;

    virtual int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from);
    virtual int write(DataStream* stream, unsigned short flags, DNode<Writable>* from);
    virtual int write(DataStream* stream, unsigned short flags);
    // 0 when the object is complete and may be dropped; containers that
    // stream in passes answer non-zero until they are finalised and leave
    // in *node where their next write resumes.
    virtual int flush(DataStream* stream, unsigned short flags, DNode<WritableContext>** node);
    virtual int flush(DataStream* stream, unsigned short flags, DNode<Writable>** node);
    virtual Writable* build();

    // A write from the start, so that a literal null needs no cast.
    int write(DataStream* stream, unsigned short flags, decltype(nullptr))
    {
        return write(stream, flags, static_cast<DNode<WritableContext>*>(nullptr));
    }
};

class WritableContext {
public:
    WritableContext() = default;
    // Gives back the one reference on the writable; the last one deletes it.
    ~WritableContext();
    WritableContext(const WritableContext&) = delete;
    WritableContext& operator=(const WritableContext&) = delete;

    // Stores the writable; the reference count is the add step's affair.
    void setWritable(Writable* object);
    Writable* getWritable() const { return writable; }
    void setLastWritten(DNode<WritableContext>* node);
    DNode<WritableContext>* getLastWritten() const { return lastWritten; }
    void setSuppress(bool on);
    bool isSuppressed() const { return suppressed; }
    void setResource(bool on);
    bool isResource() const { return resource; }

private:
    Writable* writable = nullptr;
    DNode<WritableContext>* lastWritten = nullptr;
    bool suppressed = false;
    bool resource = false;
};

// An owning content list.
typedef DLinkedList<WritableContext> ContentList;

// The add step of every container: creates the owning list when absent,
// appends a context for the child (at `position` when it is 0 or more) and
// takes one reference. Returns the new context for the caller to mark
// suppressed or resource.
WritableContext* addToContent(ContentList*& list, Writable* child, int position = -1);

// Writes every set, unsuppressed writable of the list from `from` (the first
// node when null) with the same flags; returns the last result, -1 when none
// was written.
int writeContent(ContentList* list, DataStream* stream, unsigned short flags, DNode<WritableContext>* from = nullptr);

} // namespace zor

#endif
