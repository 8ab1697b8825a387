// zorAFPParser: base of every parser that reads MO:DCA structured fields.
// It hands out the next field through getSFIBlock, which takes No Operation
// fields out of the sequence (they go to the virtual noOperation), drops
// invalid fields and resynchronises on the next X'D3' after a damaged one;
// it writes the trace lines of the log and reports fields that a parser
// does not handle, and carries the small services that the object parsers
// share (resource kind, rotations, the presentation-process default colour).
#ifndef ZORAFPPARSER_H
#define ZORAFPPARSER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "zorException.h"
#include "zorLinkedList.h"
#include "zorParser.h"

class zorStructuredField;
class zorException;
class zorTripletParser;
class zorAttributeElement;
class zorPtocaPage;
struct _NoOperationData;
struct textCondition;
class zorPtocaMedia;
class zorMedia;
class zorIncludedRes;
class zorMapCodedFont;

class zorAFPParser : public virtual zorParser {
public:
    // Warning 70: presentation text fields of a page or overlay outside
    // Begin/End Presentation Text (shown as they stand).
    static const int LOOSE_TEXT_FIELDS = 70;
    // The kind of resource an AFP parser reads.
    enum objectType {
        OBJ_NONE = 0,
        OBJ_OVERLAY = 1,
        OBJ_PAGE_SEGMENT = 2,
        OBJ_FORM_DEFINITION = 3,
        OBJ_CHARACTER_SET = 5,
        OBJ_CODE_PAGE = 6,
        OBJ_CODED_FONT = 7,
        OBJ_GOCA = 8,
        OBJ_OBJECT_CONTAINER = 9,
        OBJ_PAGE_DEFINITION = 10
    };

    // Takes the registry's triplet decoder.
    zorAFPParser();
    // For parsers that bring their own triplet decoder: none is taken.
    explicit zorAFPParser(bool ownTripletParser);
    ~zorAFPParser() override;

    virtual int getLevelToShift() { return 0; }
    int getType() override;
    // Reads the current No Operation field; with a null out its data is only
    // logged, otherwise it is handed out (the caller frees the record and
    // its arrays).
    virtual void noOperation(_NoOperationData** out);

    void* open() override;

    // The next field of stream (the shared stream when null), made current.
    zorStructuredField* getSFIBlock(zorIOStream* stream = nullptr);
    zorStructuredField* getCurSFIBlock() const { return currentField; }

    void logStructuredField(const char* shortName, const char* longName, const char* detail);
    void logStructuredField(uint16_t id, const char* detail);
    // Report of a field the calling parser does not handle; its data is
    // consumed.
    void unknownSFIId(int id);

    void setObjectType(int kind);
    int getObjectType() const { return objectKind; }
    // X'0000', X'2D00', X'5A00', X'8700' to degrees; -1 for anything else.
    static int getAngleInDegress(uint16_t rotation);
    [[noreturn]] static void throwParserException(const char* file, int line, int code, int severity);

    void setPPDefColor(uint64_t colour) { ppDefColor = colour; }
    uint64_t getPPDefColor() const { return ppDefColor; }
    void setPPDefColorSpace(unsigned int space) { ppDefColorSpace = space; }
    unsigned int getPPDefColorSpace() const { return ppDefColorSpace; }
    void setColorSpecSpace(unsigned int space) { colorSpecSpace = space; }
    unsigned int getColorSpecSpace() const { return colorSpecSpace; }

    // Reads a Set Extended Text Color control sequence from the current
    // field: the colour space, the component bit counts and the colour value,
    // which becomes the default colour with its colour space. remaining (the
    // bytes left in the control sequence) is lowered by what the sequence
    // declares, never below 0.
    void setExtendedTextColor(uint8_t& remaining);
    // The bytes a Set Extended Text Color is read from.
    struct ColorByteSource {
        virtual ~ColorByteSource() = default;
        virtual long left() = 0;
        // The next byte; 0 once the bytes are used up.
        virtual unsigned int next() = 0;
    };
    // The same reading over any byte source; title is its first log line.
    void setExtendedTextColor(uint8_t& remaining, ColorByteSource& source, const char* title);
    // The defaults of the initial text conditions: no font (255), positions,
    // increment, margin and adjustment 0, colour X'FFFF', I axis 0 degrees,
    // B axis 90 degrees, standard OCA colour space.
    static void setInitialTextValues(textCondition* condition);
    // An object container inline on a page or overlay (outputs other than
    // AFP): parsed by the container parser, pooled under its name and the
    // media's, and included at (0, 0) in field order.
    void parseObjectContainer(zorPtocaMedia* media, zorStructuredField* begin);
    // A bar code object on a page or overlay: read by the bar code parser,
    // which gets this parser's default colour and hands its own back, and
    // added to the media's objects.
    void parseBarcodeObject(zorMedia* media, zorStructuredField* begin);
    // Reads an object whose reader this build lacks over to its end field,
    // counts it as unsupported and warns once per kind and run.
    void skipUnsupportedObject(unsigned int beginId);
    // Counts an object this build cannot read (begin or include field id)
    // and warns once per kind and run.
    static void countUnsupportedObject(unsigned int id);
    // Counts one object or symbol this build drops (the run then reports
    // unsupported objects) and writes the warning on the console unless
    // QuietMode is on.
    static void countDroppedObject(const char* warning);
    // The document parser starts every input with no kind warned.
    static void resetUnsupportedWarnings();
    // Names an image's colour in the log (detail level).
    void logImageColor(long value);

    // Pass-through readers: the object from the begin field to its end field
    // is kept as raw records and added to the page as one AFP object.
    void readBarCodeObject(zorPtocaPage* page, zorStructuredField* begin);
    void readGraphicsObject(zorPtocaPage* page, zorStructuredField* begin);
    void readObjectContainer(zorPtocaPage* page, zorStructuredField* begin);

    // Appends the raw record of the field (without X'5A') to the list and
    // returns its length; -1 for a null list or field.
    static int readSFI(zorLinkedList<char>* list, zorStructuredField* field);
    // Writes the field with its X'5A' to the dumper: 0, -1 for a null dumper
    // or field, -2 when the dumper is not open, -3 without a buffer.
    static int dumpSFI(zorIOStream* dumper, zorStructuredField* field);

    // The printable name of a field id, drawing order or control sequence;
    // "" for an unknown key.
    static const char* fetchSFINameASString(int id);

    // A three-byte signed value (X'FFFFF6' is -10); 0 when the data ends
    // before it.
    static int readSignedOffsetOr0(zorStructuredField* field);

    // Map Coded Font Format 2 entries (the environment groups of pages and
    // bar codes). The code page name of an entry with a CPGID: the font
    // mapper's name for it, else "T1" and the CPGID right-aligned in six
    // '0'-padded places, announced on the console and in the log. It
    // becomes the entry's code page name reference.
    static void nameMCFCodePage(zorMapCodedFont* entry);
    // "T1" and the CPGID right-aligned in six '0'-padded places.
    static std::string defaultCodePageName(unsigned long cpgid);
    // The font an entry names: coded font, coded font name, else character
    // set (null when it names none).
    static const char* mcfFontName(zorMapCodedFont* entry);
    // Reads the current Map Coded Font Format 2: its trace line, then one
    // entry per repeating group, its code page named, handed with the font
    // it names (null when none) to use, which takes the entry over.
    void readMapCodedFontFormat2(const std::function<void(zorMapCodedFont*, const char*)>& use);
    // The character set of an FGID font from the mapping definition: (GCSGID,
    // FGID), (GCSGID), ("DEFAULT", FGID), any, else "C0H20000"; 8 characters.
    static std::string charSetFromMapping(const char* gcsgid, const char* fgid);

    // The values of an Object Area Position field; rotations in degrees, -1
    // for an illegal value.
    struct ObjectAreaPosition {
        unsigned int id;
        int xOffset, yOffset;               // object area origin
        int xRotation, yRotation;           // object area axes
        int xContentOffset, yContentOffset; // object content origin
        int xContentRotation, yContentRotation;
        unsigned int refCoordinateSystem;
    };
    // Reads the current Object Area Position with its trace and detail
    // lines; values cut off read as 0.
    void readObjectAreaPosition(ObjectAreaPosition& position);

    // Next unique name of an unnamed overlay: "Ovl%d".
    static char* getUniqueOvlId(char* buffer);

    // Reset by the kernel at the start of every input.
    static int objTypePrev;
    static int iLastOvlNrThe;

    // Bytes of the field's data not read yet (0 for a field without data).
    static long bytesLeft(zorStructuredField* field);
    // The 8-byte name that begins a begin or end field, translated from
    // EBCDIC and stripped, into name (9 bytes); empty when fewer than 8
    // bytes are left.
    static void readFieldName(zorStructuredField* field, char* name);
    // A begin field of a page or overlay object (image, container, text,
    // graphics, environment group, bar code).
    static bool isObjectBegin(unsigned int id);
    // True for the I199 a read past one field's data raises: only that
    // field is lost, reading goes on with the next.
    static bool isFieldCutShort(zorException* e);
    // True for the reader's errors on a structured field that leave nothing
    // more to read: a field running past the end of the input, a false
    // introducer, no field to be found again, a read that failed.
    static bool isInputCut(const zorException* e);
    // Runs one field's handler; a read past that field's data loses only
    // the field, every other exception goes on to the caller.
    template <class F> static void readFieldOrSkip(F handler)
    {
        try {
            handler();
        } catch (zorException* e) {
            if (!isFieldCutShort(e))
                throw;
            delete e;
        }
    }
    // Reads fields up to and including the end field that matches the
    // begin field id (X'A8nn' ends with X'A9nn').
    void readObjectOver(unsigned int beginId);

    // The fields of an Include Object as read.
    struct IncludeObjectFields {
        char name[9];
        unsigned char objectType;
        int xOffset, yOffset;           // object area origin, signed
        int xRotation, yRotation;       // degrees; -1 for an illegal value
        unsigned short xContent, yContent; // X'FFFF': not given
        unsigned char refCoordinateSystem;
    };
    // A three-byte offset: signed, except X'FFFFFF', which keeps its
    // meaning "not given" as 65535. Null when fewer than 3 bytes are left.
    static bool readOffset(zorStructuredField* field, int& value);
    // A fixed one- or two-byte value of a field; 0 when the data ends
    // before it (a field cut short reads its missing values as 0).
    static unsigned int readByteOr0(zorStructuredField* field);
    static unsigned int readShortOr0(zorStructuredField* field);

protected:
    // Reads the current Include Object field into fields: values, log
    // lines, triplets (E009 when an object area size comes without its
    // measurement units), the colour specification and a replacement name.
    void readIncludeObject(IncludeObjectFields& fields);
    // Records an include on the media: an included resource found later by
    // name and type, and a reference object that keeps its place among the
    // media's objects.
    zorIncludedRes* recordInclude(zorMedia* media, const char* name, float x, float y, int resType,
                                  int containerType);
    // Copies the object details of the triplets just decoded into an
    // included object container.
    void copyObjectDetails(zorIncludedRes* include);
    // Rotations, content origins and coordinate system of an include.
    static void setIncludeOrientation(zorIncludedRes* include, const IncludeObjectFields& fields);

    // Decodes the triplets left in the current field, then clears the
    // decoder's replacement and resource names.
    void decodeFieldTriplets(long mandatory, long optional);
    // A begin or end field's name, its trace line, and its triplets decoded
    // (no triplet required) when any are left.
    void beginOrEndField(const char* shortName, const char* longName, long optional);
    // Decodes the current Tag Logical Element into a new attribute element,
    // which the caller owns; null for a field without data.
    zorAttributeElement* decodeTagLogicalElement();
    // Logs the bytes as "%02X " in lines of 40 bytes, then the text.
    void dumpBytes(const unsigned char* raw, long length, const char* text);
    // The decoder when this parser took one, else the registry's.
    zorTripletParser* tripletDecoder();
    bool devTrace(unsigned int bit) const;
    // Keeps the begin field, the fields of keptIds and the end field.
    void readPassThrough(zorPtocaPage* page, zorStructuredField* begin, const unsigned int* keptIds,
                         size_t keptCount, unsigned int endId);

    zorStructuredField* currentField; // not owned
    unsigned int level;
    zorTripletParser* pmTripletParser; // the registry's, not owned
    uint64_t ppDefColor;
    unsigned int colorSpecSpace;
    unsigned int ppDefColorSpace;
    int objectKind;

private:
    static unsigned int unsupportedWarned;
};

#endif
