// The document-level containers of an AFP output: zor::afp::Document
// (BDT ... EDT), zor::afp::PageGroup (BNG ... ENG, nesting) and
// zor::afp::DocumentIndex (BDI ... EDI).
//
// A container has at most one open child container: while it is open (not
// finalised) nothing else is added beside it. Invoke Medium Maps that repeat
// the container's last medium map name are dropped, so a caller may ask for
// the medium map before every page.
#ifndef ZOR_AFP_DOCUMENT_H
#define ZOR_AFP_DOCUMENT_H

#include "GenericSpool.h"

namespace zor {
namespace afp {

class StructuredField;
class NoOperation;
class InvokeMediumMap;
class TagLogicalElement;
class SFIList;

class DocumentIndex : public Writable {
public:
    DocumentIndex() = default;
    explicit DocumentIndex(const char* name);
    ~DocumentIndex() override;

    void setName(const char* name);
    const char* getName() const { return name; }
    bool isInitialized() const { return (state & STATE_INITIALIZED) != 0; }
    bool isFinalized() const { return (state & STATE_FINALIZED) != 0; }
    // BDI at the head / EDI at the end, once each.
    int initialize();
    int finalize();
    // Initialises when needed, then writes BDI, the entries and (once
    // finalised) EDI. -1 without stream or content.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    char* name = nullptr;
    unsigned char state = 0;
    ContentList* content = nullptr;
};

class PageGroup : public Writable {
public:
    // Bits of the write control flags.
    static const unsigned short SKIP_BNG = 1;
    static const unsigned short SKIP_ENG = 2;

    explicit PageGroup(const char* name = nullptr);
    ~PageGroup() override;

    void setName(const char* name);
    const char* getName() const { return name; }
    void setWriteControlFlags(unsigned short flags) { writeControlFlags = flags; }
    unsigned short getWriteControlFlags() const { return writeControlFlags; }
    void skipBNG() { writeControlFlags |= SKIP_BNG; }
    void skipENG() { writeControlFlags |= SKIP_ENG; }
    bool isBNGSkipped() const { return (writeControlFlags & SKIP_BNG) != 0; }
    bool isENGSkipped() const { return (writeControlFlags & SKIP_ENG) != 0; }
    bool isInitialized() const { return (state & STATE_INITIALIZED) != 0; }
    bool isFinalized() const { return (state & STATE_FINALIZED) != 0; }

    // BNG at the head unless skipped.
    int initialize();
    // Closes the open nested groups first (innermost ENG first), then the
    // ENG unless skipped.
    int finalize();

    // 0 added (or an IMM dropped as a repeat); -1 refused with a warning
    // (finalised group, open nested group) or for null.
    int addNoOperation(NoOperation* field);
    int addInvokeMediumMap(InvokeMediumMap* field);
    int addInvokeMediumMap(const char* name);
    int addTagLogicalElement(TagLogicalElement* field);
    int addPage(Page* page);
    int addPageGroup(PageGroup* group);
    // Placement 2 appends, any other value puts the field first.
    int addStructuredField(StructuredField* field, unsigned char placement);
    // Taken in any state; null is ignored.
    void addFileObject(FileObject* object);

    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    int flush(DataStream* stream, unsigned short flags, DNode<WritableContext>** node) override;
    using Writable::write;
    using Writable::flush;

private:
    int refuses(const void* child, const char* nullLine, const char* finalizedWarning, const char* openWarning);
    int addImm(InvokeMediumMap* field, const char* name);

    char* name = nullptr;
    unsigned char state = 0;
    ContentList* content = nullptr;
    HeldChild<PageGroup> currentGroup;
    char* lastImmName = nullptr;
    unsigned short writeControlFlags = 0;
};

class Document : public zor::Document {
public:
    // Bits of the write control flags.
    static const unsigned short SKIP_BDT = 1;
    static const unsigned short SKIP_EDT = 2;

    explicit Document(const char* name = nullptr);
    ~Document() override;

    void setGCSGID(unsigned short value) { gcsgid = value; }
    void setCPGID(unsigned short value) { cpgid = value; }
    void setCCSID(unsigned short value) { ccsid = value; }
    unsigned short getGCSGID() const { return gcsgid; }
    unsigned short getCPGID() const { return cpgid; }
    unsigned short getCCSID() const { return ccsid; }
    void setWriteControlFlags(unsigned short flags) { writeControlFlags = flags; }
    unsigned short getWriteControlFlags() const { return writeControlFlags; }
    void skipBDT() { writeControlFlags |= SKIP_BDT; }
    void skipEDT() { writeControlFlags |= SKIP_EDT; }
    bool isBDTSkipped() const { return (writeControlFlags & SKIP_BDT) != 0; }
    bool isEDTSkipped() const { return (writeControlFlags & SKIP_EDT) != 0; }

    // Where a document index may still go. INDEX_BEHIND_FIRST puts it
    // behind the first entry (the BDT) instead of at the head;
    // INDEX_TOO_LATE refuses it, since what went before has been written
    // and dropped. The document sets the first when it places its BDT and
    // the second when a flush has written something.
    static constexpr unsigned char INDEX_BEHIND_FIRST = 1;
    static constexpr unsigned char INDEX_TOO_LATE = 2;
    void setIndexPlacementFlags(unsigned char flags) { indexPlacement = flags; }
    unsigned char getIndexPlacementFlags() const { return indexPlacement; }

    // BDT (with the CPGID) at the head unless skipped.
    int initialize() override;
    // Closes the open page group, then the EDT unless skipped.
    int finalize() override;

    // 0 added (or an IMM dropped as a repeat); -1 refused with a warning
    // (finalised document, open page group or index) or for null.
    int addDocumentIndex(DocumentIndex* index);
    int addPageGroup(PageGroup* group);
    int addNoOperation(NoOperation* field);
    int addInvokeMediumMap(InvokeMediumMap* field);
    int addInvokeMediumMap(const char* name);
    int addStructuredField(StructuredField* field, unsigned char placement);
    // Appended at the end; null is ignored, refusals only warn.
    void addSFIList(SFIList* list);

    int flush(DataStream* stream, unsigned short flags, DNode<WritableContext>** node) override;
    using zor::Document::flush;

private:
    int refuses(const void* child, const char* nullLine, const char* finalizedWarning, const char* openWarning,
                bool onlyIndex = false);
    int addImm(InvokeMediumMap* field, const char* name);

    unsigned short gcsgid = 0;
    unsigned short cpgid = 0;
    unsigned short ccsid = 0;
    HeldChild<PageGroup> currentGroup;
    HeldChild<DocumentIndex> currentIndex;
    char* lastImmName = nullptr;
    unsigned short writeControlFlags = 0;
    unsigned char indexPlacement = 0;
};

} // namespace afp
} // namespace zor

#endif
