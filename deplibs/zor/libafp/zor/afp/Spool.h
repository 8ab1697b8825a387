// zor::afp::Spool: the writer of one MO:DCA output. It takes documents,
// page groups, pages and comments (No Operation fields) in a strict nesting
// order, writes each as soon as it is complete, and at finalize closes what
// is open and writes its resource group and document index. The AFP output
// may keep one as the run's resource spool in the registry, which then owns
// it.
#ifndef ZOR_AFP_SPOOL_H
#define ZOR_AFP_SPOOL_H

#include "Document.h"
#include "ResourceGroup.h"

namespace zor {
namespace afp {

class NoOperation;

class Spool : public zor::Spool {
public:
    Spool() = default;
    // Deletes the document index and the resource group, then the stream
    // and the remaining children.
    ~Spool() override;

    // True also sets the X'5A' bit of the write control flags; false leaves
    // the flags as they are.
    void set5A(bool on);
    bool is5A() const { return introducer; }
    // The spool owns the group (or index) from now on; null is ignored.
    void setResourceGroup(ResourceGroup* group);
    virtual ResourceGroup* getResourceGroup() { return resourceGroup; }
    void setDocumentIndex(DocumentIndex* index);
    DocumentIndex* getDocumentIndex() const { return documentIndex; }

    // 0 added; -1 for null, for a finalised spool, and while the current
    // page group or document is open (with a warning each).
    int addDocument(zor::Document* document) override;
    int addPageGroup(PageGroup* group);
    int addPage(zor::Page* page) override;
    int addNoOperation(NoOperation* field);

    // Written once, at finalize.
    void flushResourceGroup();
    void flushDocumentIndex();

    // Finalises index, resource group, document and page group, runs the
    // last pass, writes the resource group and the index, closes the
    // stream. Exceptions pass through unchanged and leave the spool not
    // finalised.
    int finalize() override;

private:
    int refuses(const void* child, const char* nullLine, const char* finalizedWarning, const char* groupWarning,
                const char* documentWarning);
    int add(Writable* child);

    DocumentIndex* documentIndex = nullptr;
    ResourceGroup* resourceGroup = nullptr;
    HeldChild<PageGroup> currentGroup;
    bool introducer = false;
};

} // namespace afp
} // namespace zor

#endif
