// The leaf fields of documents and page groups: End Document (EDT), Invoke
// Medium Map (IMM), No Operation (NOP, a comment) and Tag Logical Element
// (TLE, one index attribute).
#ifndef ZOR_AFP_DOCUMENTFIELDS_H
#define ZOR_AFP_DOCUMENTFIELDS_H

#include "StructuredField.h"

namespace zor {
namespace afp {

// X'D3A9A8': 16 bytes with the document's name, then the field's triplets.
class EndDocument : public StructuredField {
public:
    explicit EndDocument(const char* name = nullptr);
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "End Document"; }
};

// X'D3ABCC': 16 bytes with the medium map's name; a nameless IMM carries
// eight X'00'.
class InvokeMediumMap : public StructuredField {
public:
    explicit InvokeMediumMap(const char* name = nullptr);
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Invoke Medium Map"; }
};

// X'D3EEEE': arbitrary bytes, cut into consecutive fields of at most 8,192
// data bytes. The bytes pass through the ASCII-to-EBCDIC table unless
// translation is switched off.
class NoOperation : public StructuredField {
public:
    static const unsigned int MAX_DATA = 8192;

    NoOperation() = default;
    // A copy; null or 0 bytes leave none.
    NoOperation(const unsigned char* data, unsigned long length);
    void setEBCDICTranslationEncoding(bool on) { translate = on; }
    bool isEBCDICTranslationEncoding() const { return translate; }
    // -1 and nothing written without stream or data.
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "No Operation"; }

private:
    bool translate = true;
};

// X'D3A090': an attribute name in an FQN triplet (type X'0B') and its value
// in an AV triplet, both written exactly as given (the caller passes them
// in EBCDIC). The level and sequence numbers are kept, not written.
class TagLogicalElement : public StructuredField {
public:
    TagLogicalElement(const char* name, const char* value, int levelNumber, int sequenceNumber);
    int getLevelNumber() const { return levelNumber; }
    int getSequenceNumber() const { return sequenceNumber; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return "Tag Logical Element"; }

private:
    int levelNumber;
    int sequenceNumber;
};

} // namespace afp
} // namespace zor

#endif
