// zor::afp::Triplet, the base of the MO:DCA triplets the writer attaches to
// structured fields (one length byte, one identifier byte, then data), the
// byte templates of every triplet kind, and the triplets that identify or
// name things: FQN, CGCSGID, IS, AV, RLI and ERLI.
//
// A triplet writes the number of bytes its last evaluateLength gave; a
// field evaluates it once, when the triplet is attached, so the values that
// decide the length are final by then. Triplets never write X'5A'.
#ifndef ZOR_AFP_TRIPLET_H
#define ZOR_AFP_TRIPLET_H

#include "StructuredField.h"

namespace zor {
namespace afp {

// Default bytes of each triplet kind: byte 0 the length, byte 1 the
// identifier. Writers patch private copies.
extern const unsigned char TRP_CGCSGID[6];
extern const unsigned char TRP_FQN[4];
extern const unsigned char TRP_MO[3];
extern const unsigned char TRP_OC[24];
extern const unsigned char TRP_IS[5];
extern const unsigned char TRP_FDS[20];
extern const unsigned char TRP_ROT[10];
extern const unsigned char TRP_ERLI[7];
extern const unsigned char TRP_RLI[4];
extern const unsigned char TRP_AV[4];
extern const unsigned char TRP_DP[3];
extern const unsigned char TRP_POCP[4];
extern const unsigned char TRP_RUA[3];
extern const unsigned char TRP_MEU[8];
extern const unsigned char TRP_OAS[9];
extern const unsigned char TRP_CS[16];
extern const unsigned char TRP_LDTST[17];
extern const unsigned char TRP_RMT_CRC[6];
extern const unsigned char TRP_RMT_FONT[21];
extern const unsigned char TRP_OOI[61];
extern const unsigned char TRP_MOT[3];
extern const unsigned char TRP_ROI[19];
extern const unsigned char TRP_EFT[4];
extern const unsigned char TRP_FHSF[4];
extern const unsigned char TRP_MAT[15];
extern const unsigned char TRP_PCC[7];
extern const unsigned char TRP_MD[14];
extern const unsigned char TRP_DOFD[16];

class Triplet : public SelfIdentifyingParameter {
public:
    ~Triplet() override = default;
    // The current length byte.
    unsigned char evaluateLength() override { return length; }
    int write(DataStream*, unsigned short, DNode<WritableContext>*) override { return 0; }
    using Writable::write;
    // The library's code of the kind, by which owners find a triplet in a
    // list; mostly the identifier (see each class).
    virtual int getType() = 0;

protected:
    // The entry of a write: logs the qualified name, then, without a stream
    // (or, when lengthTested, with a length of 0), the line and answers
    // true: the writer returns -1 and writes nothing.
    bool refuses(DataStream* stream, const char* qualified, const char* line, bool lengthTested) const;
    // Writes n bytes; -1 without a stream.
    static int emit(DataStream* stream, const unsigned char* bytes, int n);
    // Turns n bytes from ASCII to EBCDIC with the data pool's table.
    static void toEbcdic(unsigned char* bytes, int n);
};

// Fully Qualified Name (X'02'): a type and a name of at most 250
// characters, in EBCDIC unless translation is switched off.
class FQNTriplet : public Triplet {
public:
    FQNTriplet() = default;
    FQNTriplet(unsigned char type, const char* name);
    ~FQNTriplet() override;

    void setFQNType(unsigned char type) { fqnType = type; }
    unsigned char getFQNType() const { return fqnType; }
    void setName(const char* name);
    const char* getName() const { return name; }
    void setEBCDICTranslationEncoding(bool on) { translate = on; }
    bool isEBCDICTranslationEncoding() const { return translate; }
    // The name written in UTF-16BE, two bytes a character (at most 123),
    // as full font names of data-object fonts are; no EBCDIC translation.
    void setUTF16(bool on) { utf16 = on; }

    unsigned char evaluateLength() override;
    int getType() override { return 2; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char fqnType = 0;
    char* name = nullptr;
    bool translate = true;
    bool utf16 = false;
};

// Coded Graphic Character Set Global Identifier (X'01'): GCSGID and CPGID,
// or a CCSID when the GCSGID is 0. With both 0 the GCSGID becomes X'FFFF'
// (every character of the code page).
class CGCSGIDTriplet : public Triplet {
public:
    CGCSGIDTriplet() = default;
    CGCSGIDTriplet(unsigned short gcsgid, unsigned short cpgid, unsigned short ccsid)
        : gcsgid(gcsgid), cpgid(cpgid), ccsid(ccsid)
    {
    }
    void setGCSGID(unsigned short value) { gcsgid = value; }
    void setCPGID(unsigned short value) { cpgid = value; }
    void setCCSID(unsigned short value) { ccsid = value; }
    unsigned short getGCSGID() const { return gcsgid; }
    unsigned short getCPGID() const { return cpgid; }
    unsigned short getCCSID() const { return ccsid; }

    unsigned char evaluateLength() override { return length = 6; }
    int getType() override { return 1; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned short gcsgid = 0;
    unsigned short cpgid = 0;
    unsigned short ccsid = 0;
};

// Interchange Set (X'18'): the MO:DCA interchange set a document keeps to.
class ISTriplet : public Triplet {
public:
    enum ISType : int { IS_TYPE_PRESENTATION = 1, IS_TYPE_ARCHIVE = 3, IS_TYPE_UNSET = 153 };
    enum ISId : int { IS_ID_IS1 = 0, IS_ID_IS2 = 1, IS_ID_IS2_ALSO = 2, IS_ID_UNSET = 153 };

    ISTriplet() = default;
    ISTriplet(ISType type, ISId id) : isType(type), isId(id) {}
    unsigned char evaluateLength() override { return length = 5; }
    int getType() override { return 24; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    ISType isType = IS_TYPE_UNSET;
    ISId isId = IS_ID_UNSET;
};

// Attribute Value (X'36'): a text of at most 250 characters.
class AVTriplet : public Triplet {
public:
    AVTriplet() = default;
    explicit AVTriplet(const char* value);
    ~AVTriplet() override;

    void setValue(const char* value);
    const char* getValue() const { return value; }
    void setEBCDICTranslationEncoding(bool on) { translate = on; }
    bool isEBCDICTranslationEncoding() const { return translate; }

    unsigned char evaluateLength() override;
    int getType() override { return 54; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    char* value = nullptr;
    bool translate = true;
};

// Resource Local Identifier (X'24'): a resource type and its local id.
class RLITriplet : public Triplet {
public:
    RLITriplet() = default;
    RLITriplet(unsigned char type, unsigned char id) : resourceType(type), localId(id) {}
    void setResourceType(unsigned char type) { resourceType = type; }
    void setLocalId(unsigned char id) { localId = id; }
    unsigned char getResourceType() const { return resourceType; }
    unsigned char getLocalId() const { return localId; }

    unsigned char evaluateLength() override { return length = 4; }
    int getType() override { return 36; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned char resourceType = 0;
    unsigned char localId = 0;
};

// Extended Resource Local Identifier (X'22'): a 32-bit local id of resource
// type X'30'.
class ERLITriplet : public Triplet {
public:
    ERLITriplet() = default;
    void setLocalId(unsigned long id) { localId = id; }
    unsigned long getLocalId() const { return localId; }

    unsigned char evaluateLength() override { return length = 7; }
    int getType() override { return 34; }
    int write(DataStream* stream, unsigned short flags, DNode<WritableContext>* from) override;
    using Writable::write;

private:
    unsigned long localId = 0;
};

} // namespace afp
} // namespace zor

#endif
