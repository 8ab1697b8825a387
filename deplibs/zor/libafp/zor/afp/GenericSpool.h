// The format-neutral containers of the AFP writer: zor::Spool (owns the
// output stream and runs the streaming passes), zor::Document (resumes its
// children where the previous pass stopped), zor::Page (writes its children
// once) and zor::EnvironmentGroup. They write no structured field of their
// own: the Begin and End fields come from the MO:DCA classes that derive
// them.
//
// A streaming pass writes every child, asks it with flush whether it is
// complete, and drops the complete ones, so a long output holds only its
// open containers and the page in work.
#ifndef ZOR_GENERICSPOOL_H
#define ZOR_GENERICSPOOL_H

#include "Writable.h"

namespace zor {

class Document;
class Page;
class Logger;
class FileObject;
class Line;
class Text;
class Image;

// A container's record of its open child (current document, page group or
// index). It holds a reference of its own, so that the record stays valid
// after a streaming pass has dropped the child from the content list.
template <class T> class HeldChild {
public:
    HeldChild() = default;
    ~HeldChild() { reset(nullptr); }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;
    void reset(T* child)
    {
        if (child != nullptr)
            child->incrementReferenceCount(1);
        T* old = held;
        held = child;
        if (old != nullptr && old->decrementReferenceCount(1) < 1)
            delete old;
    }
    T* get() const { return held; }
    // Set and not yet finalised.
    bool isOpen() const { return held != nullptr && !held->isFinalized(); }

private:
    T* held = nullptr;
};

// State bits of the containers.
const unsigned char STATE_INITIALIZED = 1;
const unsigned char STATE_FINALIZED = 2;

class Spool : public Writable {
public:
    Spool() = default;
    // Deletes the output stream, then the content (releasing every child).
    ~Spool() override;

    // Null: -1 and the stream attached before stays. Otherwise the spool
    // owns the stream from now on; one attached before is left alone.
    int attachOutputStream(DataStream* stream);
    DataStream* getOutputStream() const { return outputStream; }
    // A logger of type 1 becomes the data pool's console logger, one of
    // type 2 its file logger; others and null are ignored.
    void attachLogger(Logger* logger);
    void setWriteControlFlags(unsigned short flags) { writeControlFlags = flags; }
    unsigned short getWriteControlFlags() const { return writeControlFlags; }
    bool isInitialized() const { return (state & STATE_INITIALIZED) != 0; }
    bool isFinalized() const { return (state & STATE_FINALIZED) != 0; }

    // Opens the output stream: -1 without one (the spool stays
    // uninitialised), otherwise the open's result, initialised either way.
    virtual int initialize();
    // Finalises the current document, runs a last pass on the output
    // stream and closes it. Exceptions pass through unchanged.
    virtual int finalize();
    // The add step; null gives -1. The generic spool accepts children in
    // any state.
    virtual int addDocument(Document* document);
    virtual int addPage(Page* page);

    // One streaming pass over the children: each is written from where it
    // stopped and flushed, the complete ones are dropped. The result of the
    // last child handled, -1 without stream or children. `node` is not used.
    int flush(DataStream* stream, unsigned short flags, DNode<WritableContext>** node) override;
    // Writes nothing: the spool is written through flush.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    using Writable::flush;

protected:
    ContentList* getContent() const { return content; }
    ContentList*& contentRef() { return content; }
    HeldChild<Document>& currentDocumentRef() { return currentDocument; }
    void setState(unsigned char bits) { state |= bits; }

private:
    unsigned short writeControlFlags = 0;
    unsigned char state = 0;
    DataStream* outputStream = nullptr;
    ContentList* content = nullptr;
    HeldChild<Document> currentDocument;
};

class Document : public Writable {
public:
    Document() = default;
    ~Document() override;

    void setName(const char* name);
    const char* getName() const { return name; }
    virtual int initialize();
    virtual int finalize();
    bool isInitialized() const { return (state & STATE_INITIALIZED) != 0; }
    bool isFinalized() const { return (state & STATE_FINALIZED) != 0; }

    // Null: -1; otherwise appended, 0. The state is not looked at.
    int addPage(Page* page);
    // Null is ignored; otherwise appended.
    void addFileObject(FileObject* object);

    // Initialises first when needed, then writes the children from `from`
    // (the first when null). The last child's result, 0 when none; -1
    // without stream or children.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    // Flushes every child, drops the complete ones and leaves in *node the
    // last child kept (null when the last was dropped). 0 once finalised,
    // else 1; -1 without stream or children.
    int flush(DataStream* stream, unsigned short flags, DNode<WritableContext>** node) override;
    using Writable::write;
    using Writable::flush;

protected:
    ContentList*& contentRef() { return content; }
    void setState(unsigned char bits) { state |= bits; }

private:
    char* name = nullptr;
    unsigned char state = 0;
    ContentList* content = nullptr;
};

class Page : public Writable {
public:
    Page(long width, long height) : pageWidth(width), pageHeight(height) {}
    ~Page() override;

    void setName(const char* name);
    const char* getName() const { return name; }
    void setPageWidth(long width) { pageWidth = width; }
    void setPageHeight(long height) { pageHeight = height; }
    long getPageWidth() const { return pageWidth; }
    long getPageHeight() const { return pageHeight; }
    virtual int initialize();
    virtual int finalize();
    bool isInitialized() const { return (state & STATE_INITIALIZED) != 0; }
    bool isFinalized() const { return (state & STATE_FINALIZED) != 0; }

    // Null is ignored; otherwise appended as a plain entry.
    virtual void addLine(Line* line);
    virtual void addText(Text* text);
    virtual void addImage(Image* image);
    virtual void addImage2(Image* image);

    // Written once: the children in order, then the page counts as
    // finalised and a second write writes nothing and answers 0.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

protected:
    ContentList*& contentRef() { return content; }
    ContentList* getContent() const { return content; }
    void setState(unsigned char bits) { state |= bits; }

private:
    char* name = nullptr;
    unsigned char state = 0;
    ContentList* content = nullptr;
    long pageWidth;
    long pageHeight;
};

class EnvironmentGroup : public Writable {
public:
    ~EnvironmentGroup() override = default;
};

// The refusal rules of every add of the MO:DCA containers, in order: a
// null child (debug line, when given), a finalised container, an open
// child container (warnings). 0 when none applies, else -1.
int refuseChild(const void* child, const char* nullLine, bool finalized, const char* finalizedWarning,
                bool childOpen, const char* openWarning);

// The pass shared by spool, document and page group: flushes every child
// of the list with a fresh out-node, stores it as the child's resume node
// and drops the children that answer 0. `last` (when set) ends as the last
// node kept, null when the last child was dropped. With `writeFirst` each
// child is written before it is flushed, and a child whose write answers -1
// is not flushed. Returns the last child's result, -1 when none.
int streamContent(ContentList* list, DataStream* stream, unsigned short flags, bool writeFirst,
                  DNode<WritableContext>** last);

} // namespace zor

#endif
