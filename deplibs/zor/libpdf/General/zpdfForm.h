// The interactive form of a document: the records its fields own, shared by
// the form writer and the signing code. Not offered to the library's callers.
#ifndef ZPDFFORM_H
#define ZPDFFORM_H

#include <cstdint>

#include "zpdflib.h"

// Field flags of button fields that make a radio button or a push button;
// only check boxes are written, so these are refused when a box is added.
#define ZPDF_FIELD_RADIO 0x8000u
#define ZPDF_FIELD_PUSHBUTTON 0x10000u

// The widget annotation of a field.
struct _zpdf_annot_info {
    int objectNumber;
    int pageNumber;   // 1-based page carrying the widget
    uint32_t annotFlags;
    float rect[4];    // llx, lly, urx, ury in points
};

// One appearance stream (a form XObject).
struct _zpdf_appearance {
    int objectNumber;
    char* stateName;  // "On", "Off", or null for a single appearance
    char* content;    // content stream text, or null for an empty one
    _zpdf_appearance* next;
};

struct _zpdf_appearance_list {
    _zpdf_appearance* first;
    _zpdf_appearance* last;
    int count;
};

struct _zpdf_appearance_info {
    _zpdf_appearance_list normal;    // /N
    _zpdf_appearance_list rollover;  // /R
    _zpdf_appearance_list down;      // /D
};

struct _zpdf_action {
    int objectNumber;
    const char* type;     // "Action"
    const char* subtype;  // "JavaScript"
    char* script;
};

struct _zpdf_action_info {
    _zpdf_action* action;
};

// Additional actions, in the order of their /AA keys: /K, /F, /V, /C.
struct _zpdf_field_action_info {
    _zpdf_action_info* keystroke;
    _zpdf_action_info* format;
    _zpdf_action_info* validate;
    _zpdf_action_info* calculate;
};

// The base of every field record.
struct _zpdf_field {
    const char* typeName;  // /FT: "Btn", "Tx" or "Sig"
    int valueObject;       // the signature value dictionary, 0 none
    char* fieldName;
    char* description;
    uint32_t fieldFlags;
    char* value;           // state name of /AS, /DV and /V
    _zpdf_annot_info* annotInfo;
    _zpdf_field_action_info* actionInfo;
    _zpdf_appearance_info* appearanceInfo;
    int fontIndex;
    char* defaultAppearance;
};

struct _zpdf_button_field {
    _zpdf_field base;
};

struct _zpdf_text_field {
    _zpdf_field base;
    int alignment;  // 0 left, 1 centred, 2 right (/Q)
};

// The value of a signature: what the completion after the trailer needs.
struct ZPDFSignature {
    char* signerName;
    const char* filter;     // "Adobe.PPKLite"
    const char* subFilter;  // "adbe.pkcs7.detached"
    char* reason;
    char* location;
    void* callerData;
    uint32_t contentsSize;  // capacity in bytes; the placeholder is twice as long
    char* certificateFile;
    char* password;         // wiped when released
    int64_t byteRangeOffset;
    uint64_t contentsOffset;
};

struct _zpdf_signature_field {
    _zpdf_field base;
    ZPDFSignature* signature;
};

// One field of the form; exactly one of the three is set.
struct _zpdf_field_info {
    _zpdf_button_field* button;
    _zpdf_text_field* text;
    _zpdf_signature_field* signature;
    _zpdf_field_info* next;
};

struct _zpdf_acroform {
    _zpdf_field_info* first;
    _zpdf_field_info* last;
    int fieldCount;
    uint8_t sigFlags;
    _zpdf_signature_field* signatureField;  // the one completed after the trailer
};

// The module name of the library's allocation reports.
#define ZPDF_FORM_ALLOCATION_MODULE "zorPDFLib malloc"

// key, the PDF string of the text (by the document's string rules) and a
// line feed.
void zpdfWriteKeyString(_zpdf_doc* doc, const char* key, const char* text, int objectNumber);

// An allocation failure of the form, through the process-wide handler.
void zpdfFormAllocationFailure(const char* message);

inline bool zpdfEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// hexStringMode off for the span of a widget or an action: their strings
// are literal whatever the document's mode; restored on leaving.
class zpdfLiteralStrings
{
public:
    explicit zpdfLiteralStrings(_zpdf_doc* d) : doc(d), saved(d->hexStringMode) { doc->hexStringMode = 0; }
    ~zpdfLiteralStrings() { doc->hexStringMode = saved; }
    zpdfLiteralStrings(const zpdfLiteralStrings&) = delete;
    zpdfLiteralStrings& operator=(const zpdfLiteralStrings&) = delete;

private:
    _zpdf_doc* doc;
    int saved;
};

// The form of a document, made with its default font on first use; null
// when it cannot be made (reported).
_zpdf_acroform* _zpdf_getAcroform(_zpdf_doc* doc);
// The base of a node's field.
_zpdf_field* zpdfFieldOf(const _zpdf_field_info* node);
// Frees a field of any kind with everything it owns.
void zpdfReleaseFieldNode(_zpdf_field_info* node);
void _zpdf_acroform_releaseSignatureDict(ZPDFSignature* signature);
void _zpdf_acroform_releaseAppearanceInfo(_zpdf_appearance_info* info);
// A new appearance with copies of the state name and content (either may be
// null), or null when memory runs out.
_zpdf_appearance* zpdfNewAppearance(const char* stateName, const char* content);
// Appends an appearance to a list.
void zpdfAppendAppearance(_zpdf_appearance_list* list, _zpdf_appearance* appearance);
// The common creation of a field: names, flags, widget, font and default
// appearance. False when a step fails (reported); the caller releases.
bool zpdfInitField(_zpdf_doc* doc, _zpdf_field* field, const char* typeName, int pageNumber,
                   float x, float y, float width, float height, const char* name,
                   const char* description, uint32_t fieldFlags, uint32_t annotFlags,
                   const char* fontName, float fontSize, uint32_t color, const char* fontFailure);
// Appends a new node holding the field to the form; false when memory runs
// out (the caller then releases the field).
bool zpdfAddFieldNode(_zpdf_doc* doc, _zpdf_acroform* form, _zpdf_button_field* button,
                      _zpdf_text_field* text, _zpdf_signature_field* signature,
                      const char* allocationFailure);
// The widget's dictionary head shared by every kind: the object header and
// "<</Type/Annot" through /P. Its strings follow hexStringMode.
void zpdfWriteWidgetHead(_zpdf_doc* doc, const _zpdf_field* field);
// "/DA" with the PDF string of "/" and the default appearance, when set.
void zpdfWriteDefaultAppearance(_zpdf_doc* doc, const _zpdf_field* field);
// The appearance streams of a record, each a form XObject of the size.
int _zpdf_acroform_field_writeAppearanceDictionary(_zpdf_doc* doc, const _zpdf_appearance_info* info,
                                                   float width, float height);
// The entries "/%s %d 0 R" (named) or " %d 0 R" of a list; an owned text,
// or null for an empty list.
char* _zpdf_acroform_field_createASRef(const _zpdf_appearance* first, int count);
// The size of a widget rectangle.
float zpdfWidgetWidth(const _zpdf_field* field);
float zpdfWidgetHeight(const _zpdf_field* field);

// The signature field writer and the record release of the signing code.
int64_t _zpdf_acroform_field_writeSignature(_zpdf_doc* doc, _zpdf_signature_field* field);
void _zpdf_acroform_releaseSignatureField(_zpdf_signature_field* field);

#endif
