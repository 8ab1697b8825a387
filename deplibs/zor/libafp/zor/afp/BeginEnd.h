// The Begin and End structured fields that open and close the writer's
// containers: document, document environment group, form map, medium map,
// object container, object environment group, named page group, page
// segment, resource and resource group.
//
// Each writes its template with its name (the first eight characters,
// blank-padded, in EBCDIC). The Begin fields of document, document
// environment group, form map, medium map and resource also carry triplets
// and count them in their length; the others write their template only.
#ifndef ZOR_AFP_BEGINEND_H
#define ZOR_AFP_BEGINEND_H

#include "StructuredField.h"

namespace zor {
namespace afp {

// How a Begin or End field writes itself.
struct FieldForm {
    enum NameMode {
        NAME_NONE,        // an 8-byte field without name bytes
        NAME_CUT,         // the first 8 characters
        NAME_FQN,         // the first 8, and the whole name in an FQN triplet
        NAME_CUT_OR_OMIT  // the first 8; without a name an 8-byte field
    };
    const unsigned char* bytes;
    int size;
    const char* qualified;     // the debug line on entry
    const char* title;         // the field's kind, for messages
    const char* info;          // the info line; %s takes the name
    NameMode nameMode;
    bool withTriplets;         // length from the total, triplets written
    bool minusTwoWithoutTriplets;
    const char* noStreamLine;  // the debug line without a stream, or null
    bool debugBeforeCheck;     // the debug line comes before the stream test
};

class BeginEndField : public StructuredField {
public:
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;
    const char* getTitle() const override { return form.title; }

protected:
    BeginEndField(const FieldForm& form, const char* name);
    // Attaches the triplets the field always carries; called once, at the
    // first write.
    virtual void attachOwnTriplets() {}

private:
    const FieldForm& form;
    bool ownTripletsAttached = false;
};

// The Begin fields that name their coded graphic character set.
class CodedBeginField : public BeginEndField {
public:
    void setGCSGID(unsigned short value) { gcsgid = value; }
    void setCPGID(unsigned short value) { cpgid = value; }
    void setCCSID(unsigned short value) { ccsid = value; }
    unsigned short getGCSGID() const { return gcsgid; }
    unsigned short getCPGID() const { return cpgid; }
    unsigned short getCCSID() const { return ccsid; }

protected:
    CodedBeginField(const FieldForm& form, const char* name) : BeginEndField(form, name) {}
    // A CGCSGID triplet, always or only when one of the three is set.
    void attachCGCSGID(bool always);

private:
    unsigned short gcsgid = 0;
    unsigned short cpgid = 0;
    unsigned short ccsid = 0;
};

// Carries a CGCSGID triplet always, an IS triplet (presentation, IS/2) at
// compliance level 4, and for a name past eight characters an FQN triplet
// (type 1) with the whole name.
class BeginDocument : public CodedBeginField {
public:
    explicit BeginDocument(const char* name = nullptr);

protected:
    void attachOwnTriplets() override;
};

// The next three carry a CGCSGID triplet only when GCSGID, CPGID or CCSID
// is set, and answer -2 when written without triplets.
class BeginDocumentEnvironmentGroup : public CodedBeginField {
public:
    explicit BeginDocumentEnvironmentGroup(const char* name = nullptr);

protected:
    void attachOwnTriplets() override { attachCGCSGID(false); }
};

class BeginFormMap : public CodedBeginField {
public:
    explicit BeginFormMap(const char* name = nullptr);

protected:
    void attachOwnTriplets() override { attachCGCSGID(false); }
};

class BeginMediumMap : public CodedBeginField {
public:
    explicit BeginMediumMap(const char* name = nullptr);

protected:
    void attachOwnTriplets() override { attachCGCSGID(false); }
};

// Carries a Resource Object Type triplet of its type.
class BeginResource : public BeginEndField {
public:
    BeginResource();
    BeginResource(const char* name, unsigned char objectType);
    unsigned char getResourceObjectType() const { return objectType; }

protected:
    void attachOwnTriplets() override;

private:
    unsigned char objectType = 0;
};

// Begin Object Container: the name, then straight after it the triplets
// added (the object's classification).
class BeginObjectContainer : public BeginEndField {
public:
    explicit BeginObjectContainer(const char* name);
};

class EndObjectContainer : public BeginEndField {
public:
    explicit EndObjectContainer(const char* name);
};

class BeginObjectEnvironmentGroup : public BeginEndField {
public:
    BeginObjectEnvironmentGroup();
};

class EndObjectEnvironmentGroup : public BeginEndField {
public:
    EndObjectEnvironmentGroup();
};

#define ZOR_AFP_NAMED_FIELD(Class) \
    class Class : public BeginEndField { \
    public: \
        explicit Class(const char* name = nullptr); \
    }

ZOR_AFP_NAMED_FIELD(BeginPageGroup);
ZOR_AFP_NAMED_FIELD(EndPageGroup);
ZOR_AFP_NAMED_FIELD(BeginPageSegment);
ZOR_AFP_NAMED_FIELD(EndPageSegment);
ZOR_AFP_NAMED_FIELD(EndResource);
ZOR_AFP_NAMED_FIELD(BeginResourceGroup);
ZOR_AFP_NAMED_FIELD(EndResourceGroup);
// Without a name these two are 8-byte fields.
ZOR_AFP_NAMED_FIELD(EndFormMap);
ZOR_AFP_NAMED_FIELD(EndMediumMap);

#undef ZOR_AFP_NAMED_FIELD

} // namespace afp
} // namespace zor

#endif
