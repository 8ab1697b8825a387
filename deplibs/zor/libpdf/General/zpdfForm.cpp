// The interactive form (AcroForm): fields collected while the document is
// built, numbered and written by zpdf_finalizeAll after every other object.
// Text fields (numeric ones with the viewer's AFNumber actions), check boxes
// with On and Off appearances, and the signature fields of zpdfSign.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <type_traits>
#include <zlib.h>

#include "zpdfForm.h"
#include "zpdfPrivate.h"

namespace {

// Glyph names of the codes 32 to 255 of WinAnsiEncoding, the codes it leaves
// empty named bullet, 160 space and 173 hyphen: the /Differences of the
// "PDFDocEncoding" dictionary the form fonts share.
const char* const formGlyphNames[224] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    "at", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    "grave", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "bullet",
    "Euro", "bullet", "quotesinglbase", "florin", "quotedblbase", "ellipsis", "dagger", "daggerdbl",
    "circumflex", "perthousand", "Scaron", "guilsinglleft", "OE", "bullet", "Zcaron", "bullet",
    "bullet", "quoteleft", "quoteright", "quotedblleft", "quotedblright", "bullet", "endash", "emdash",
    "tilde", "trademark", "scaron", "guilsinglright", "oe", "bullet", "zcaron", "Ydieresis",
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
    "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",
    "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",
};

// Reported as the module by the zpdf_GlobalError calls of this namespace, the same macro value
// zpdfFormAllocationFailure passes on.
const char* const allocationModule = ZPDF_FORM_ALLOCATION_MODULE;

// Short local name for zpdfFormAllocationFailure, so the helpers here report a failed calloc in
// the same way as code outside this namespace.
void allocationFailure(const char* message)
{
    zpdfFormAllocationFailure(message);
}

// "32/space/exclam/..." for the codes 32 to 255.
std::string formDifferences()
{
    // A /Differences array holds a start code followed by names for consecutive codes, so one
    // number is enough. Entry i of the table stands for code 32 + i: "A" is entry 33 and gets code
    // 65, "Euro" is entry 96 and gets code 128. Inserting or dropping a name would shift the codes
    // after it.
    std::string text = "32";
    for (const char* name : formGlyphNames) {
        text += '/';
        text += name;
    }
    return text;
}

bool empty(const char* text)
{
    return zpdfEmpty(text);
}

using LiteralStrings = zpdfLiteralStrings;


// ------------------------------------------------------------ release

void releaseAppearanceList(_zpdf_appearance* a)
{
    // Accepts an empty list, since the loop does not run on null. That lets callers pass an
    // appearance that was never made or a list head that was never filled.
    while (a != nullptr) {
        // The link has to be read before the node that holds it is freed.
        _zpdf_appearance* next = a->next;
        std::free(a->stateName);
        std::free(a->content);
        std::free(a);
        a = next;
    }
}

// Frees the holder, its action and the script. The action's type and subtype stay untouched
// because createJavascript points them at string literals.
void releaseActionInfo(_zpdf_action_info* holder)
{
    if (holder == nullptr)
        return;
    if (holder->action != nullptr)
        std::free(holder->action->script);
    std::free(holder->action);
    std::free(holder);
}

// A slot may be empty: a numeric text field fills only keystroke and format, and releaseActionInfo
// returns at once on null.
void releaseFieldActionInfo(_zpdf_field_action_info* info)
{
    if (info == nullptr)
        return;
    releaseActionInfo(info->keystroke);
    releaseActionInfo(info->format);
    releaseActionInfo(info->validate);
    releaseActionInfo(info->calculate);
    std::free(info);
}

// The members of a field's base (not the record itself).
void releaseField(_zpdf_field* field)
{
    // Works on a half-built field too: the records come from calloc, so whatever zpdfInitField had
    // not reached is still null and free ignores it. typeName is not freed, as the create
    // functions pass literals for it. The pointers are not reset, so the record must be freed or
    // abandoned right after.
    if (field == nullptr)
        return;
    std::free(field->fieldName);
    std::free(field->description);
    std::free(field->value);
    std::free(field->annotInfo);
    releaseFieldActionInfo(field->actionInfo);
    _zpdf_acroform_releaseAppearanceInfo(field->appearanceInfo);
    std::free(field->defaultAppearance);
}

// Serves the kinds whose owned memory sits entirely in the base, the button and text fields. A
// signature field also owns its signature record and goes through
// _zpdf_acroform_releaseSignatureField instead.
template <typename Field> void releaseKind(Field* field)
{
    if (field == nullptr)
        return;
    releaseField(&field->base);
    std::free(field);
}

// ------------------------------------------------------------- fonts

// The form font of a name: an existing font of that name without a base
// encoding, else a new one; its index, or negative (reported). The
// document's current font stays the one the page content selected.
int createAndGetFontIndex(_zpdf_doc* doc, const char* fontName, float size)
{
    // A missing font name is an error rather than a request for a default, so a text or signature
    // field must name its font. Check boxes do not depend on this, since createCheckbox passes
    // "ZapfDingbats" itself.
    if (empty(fontName)) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Font creation for Acroform failed. FontName is null");
        return -1;
    }
    // The size is not compared: one font object serves fields of different sizes, because each
    // field carries its own size in its default appearance string. The name comparison is
    // case-sensitive, and a font with a base encoding is passed over even when its name matches.
    for (int i = 0; i < doc->fontCount; ++i)
        if (doc->fonts[i].lookupName != nullptr && std::strcmp(doc->fonts[i].lookupName, fontName) == 0 &&
            doc->fonts[i].encodingName == nullptr)
            return i;
    // Symbol fonts keep their built-in encoding; text fonts get the
    // WinAnsi names so that field values show as typed.
    const bool dingbats = strcasecmp(fontName, "ZapfDingbats") == 0;
    // These two names are matched in any letter case, so "zapfdingbats" also counts as a symbol
    // font and gets the properly spelled base font below.
    const bool symbolic = dingbats || strcasecmp(fontName, "Symbol") == 0;
    // Declared outside the call because the call receives its c_str() pointer; the string must
    // live until the font has been created.
    const std::string differences = symbolic ? std::string() : formDifferences();
    // The symbol fonts are found in any case; the base font is their name.
    const char* baseFont = symbolic ? (dingbats ? "ZapfDingbats" : "Symbol") : fontName;
    // Creating a font makes it the document's current one, which is also how its index is learned
    // below. The page's own selection is therefore kept here and put back afterwards; otherwise
    // text drawn after adding a field would come out in the form's font.
    const int previous = doc->currentFont;
    // The numbers agree with formGlyphNames: first code 32, last code 255, and 255 - 32 + 1 = 224
    // names. Change them together with the table.
    const int result = _zpdf_createFontUsingStream(
        doc, 0, fontName, baseFont, nullptr, 32, size, 255, nullptr, nullptr, nullptr, nullptr, 0,
        symbolic ? nullptr : "PDFDocEncoding", symbolic ? nullptr : differences.c_str(),
        static_cast<int64_t>(differences.size()), nullptr, 224);
    // Callers test only for a negative index, so a positive error code is turned into -1 here;
    // passed through, it would look like a valid font index.
    if (result != 0)
        return result < 0 ? result : -1;
    const int index = doc->currentFont;
    doc->currentFont = previous;
    return index;
}

// "F1 10.00 Tf 1.00 0.00 0.00 rg": font resource, size and colour.
char* defaultAppearance(_zpdf_doc* doc, const _zpdf_field* field, uint32_t color, float size)
{
    // The colour is packed as 0xRRGGBB and each byte is scaled to 0..1: 0xFF8000 gives 255/255,
    // 128/255 and 0/255, written as "1.00 0.50 0.00 rg". The font index must already be valid, as
    // it is used unchecked. The slash that makes the font name a PDF name is left out here and put
    // in front by zpdfWriteDefaultAppearance.
    char text[512];
    std::snprintf(text, sizeof text, "%s %0.2f Tf %0.2f %0.2f %0.2f rg",
                  doc->fonts[field->fontIndex].resourceName, static_cast<double>(size),
                  static_cast<double>(static_cast<float>((color >> 16) & 255) / 255.0f),
                  static_cast<double>(static_cast<float>((color >> 8) & 255) / 255.0f),
                  static_cast<double>(static_cast<float>(color & 255) / 255.0f));
    // The copy belongs to the field and is freed by releaseField. A null result makes
    // zpdfInitField fail.
    char* copy = zpdfCopy(text);
    if (copy == nullptr)
        zpdf_GlobalError(-99, allocationModule,
                         "Unable to allocate buffer for default appearance string for field(\"%s\")",
                         field->fieldName != nullptr ? field->fieldName : "");
    return copy;
}

// ------------------------------------------------ check boxes and text

_zpdf_appearance_info* newAppearanceInfo()
{
    // The zeroed record is already valid: the normal, rollover and down lists start with null ends
    // and a count of 0, which zpdfAppendAppearance relies on.
    auto* info = static_cast<_zpdf_appearance_info*>(std::calloc(1, sizeof(_zpdf_appearance_info)));
    if (info == nullptr)
        allocationFailure("Unable to allocate appearance info while creating check box");
    return info;
}

// Draws a white background over the whole box, then clips to a rectangle one unit inside it and
// strokes that rectangle with two diagonals. For a 20 by 20 box the frame is "1 1 18 18 re" and
// the lines run from (2,18) to (18,2) and from (18,18) to (2,2). The q and Q pair limits the clip
// to this drawing. Coordinates start at 0,0 because the stream's BBox does, wherever the widget
// lies on the page.
std::string checkboxOnContent(float w, float h)
{
    char text[1024];
    std::snprintf(text, sizeof text,
                  "1.0 1.0 1.0 rg\n%0.2f %0.2f %0.2f %0.2f re\nf\nq\n%0.2f %0.2f %0.2f %0.2f re\nW\nn\n"
                  "%0.2f %0.2f %0.2f %0.2f re\n%0.2f %0.2f m\n%0.2f %0.2f l\n%0.2f %0.2f m\n%0.2f %0.2f l\ns\nQ\n",
                  0.0, 0.0, static_cast<double>(w), static_cast<double>(h), 1.0, 1.0,
                  static_cast<double>(w - 2), static_cast<double>(h - 2), 1.0, 1.0,
                  static_cast<double>(w - 2), static_cast<double>(h - 2), 2.0, static_cast<double>(h - 2),
                  static_cast<double>(w - 2), 2.0, static_cast<double>(w - 2), static_cast<double>(h - 2),
                  2.0, 2.0);
    return text;
}

// The same background and frame as the On state but without diagonals or clip, so the box keeps
// its place and outline when it is switched. A 20 by 20 box again gets the frame "1 1 18 18 re".
std::string checkboxOffContent(float w, float h)
{
    char text[512];
    std::snprintf(text, sizeof text, "1.0 1.0 1.0 rg\n%0.2f %0.2f %0.2f %0.2f re\nf\n%0.2f %0.2f %0.2f %0.2f re\ns\n",
                  0.0, 0.0, static_cast<double>(w), static_cast<double>(h), 1.0, 1.0,
                  static_cast<double>(w - 2), static_cast<double>(h - 2));
    return text;
}

// Builds the field in stages guarded by ok, so that there is one cleanup at the end. The caller
// receives a complete field or null, and on null nothing is left to free. Nothing is linked into
// the form here; addTo does that afterwards.
_zpdf_button_field* createCheckbox(_zpdf_doc* doc, int pageNumber, const _zpdf_checkbox_field_input* in)
{
    auto* box = static_cast<_zpdf_button_field*>(std::calloc(1, sizeof(_zpdf_button_field)));
    if (box == nullptr) {
        allocationFailure("Unable to create check box field");
        return nullptr;
    }
    _zpdf_field* f = &box->base;
    // The font, the size of 10 and the colour 0 (black) are fixed for check boxes; the input
    // record supplies none of them to this call.
    bool ok = zpdfInitField(doc, f, "Btn", pageNumber, in->x, in->y, in->width, in->height, in->name,
                            in->description, in->fieldFlags, in->annotFlags, "ZapfDingbats", 10.0f, 0,
                            "Error while creating font object for checkbox field, added to acroform");
    if (ok) {
        // Only the exact value 1 means checked; 0, 2 or -1 give "Off". The text has to equal one
        // of the two state names used below, because the writer puts it in /AS, which selects an
        // entry of /N by name.
        f->value = zpdfCopy(in->isOn == 1 ? "On" : "Off");
        ok = f->value != nullptr;
        if (!ok)
            allocationFailure("Unable to allocate default value while creating check box");
    }
    if (ok) {
        f->appearanceInfo = newAppearanceInfo();
        // Each step runs only if the one before it succeeded, so testing off alone covers a
        // failure of the info record, the On state or the Off state.
        _zpdf_appearance* on = f->appearanceInfo != nullptr
                                   ? zpdfNewAppearance("On", checkboxOnContent(in->width, in->height).c_str())
                                   : nullptr;
        _zpdf_appearance* off = on != nullptr
                                    ? zpdfNewAppearance("Off", checkboxOffContent(in->width, in->height).c_str())
                                    : nullptr;
        if (off == nullptr) {
            // The On appearance is not in a list yet, so releaseKind would not find it. It may be
            // null here, which the release accepts.
            releaseAppearanceList(on);
            ok = false;
        } else {
            // Both states are linked only once both exist, so the list never holds On without Off.
            // Their order here is also the order of their object numbers and of the entries in /N.
            zpdfAppendAppearance(&f->appearanceInfo->normal, on);
            zpdfAppendAppearance(&f->appearanceInfo->normal, off);
        }
    }
    if (!ok) {
        // Frees the appearance info as well, since it already hangs on the field.
        releaseKind(box);
        return nullptr;
    }
    return box;
}

// The JavaScript action of a numeric field: AFNumber_Keystroke ('K') or
// AFNumber_Format with the decimals and the separator style.
_zpdf_action_info* createJavascript(const _zpdf_text_field_input* in, char kind)
{
    // The result is a holder that owns one action that owns one script; writeAction later writes
    // the action as an object of its own. With 2 decimals and separator style 1 the format script
    // reads AFNumber_Format(2, 1, 0, 0, "", false);
    auto* holder = static_cast<_zpdf_action_info*>(std::calloc(1, sizeof(_zpdf_action_info)));
    if (holder == nullptr) {
        allocationFailure("Unable to allocate action info while creating text");
        return nullptr;
    }
    holder->action = static_cast<_zpdf_action*>(std::calloc(1, sizeof(_zpdf_action)));
    if (holder->action == nullptr) {
        allocationFailure("Unable to allocate javascript action while creating text");
        // The holder has no action yet, so a plain free releases everything made so far.
        std::free(holder);
        return nullptr;
    }
    // Both are literals and must stay so: releaseActionInfo does not free them. The writer turns
    // them into /Type/Action and /S/JavaScript.
    holder->action->type = "Action";
    holder->action->subtype = "JavaScript";
    // Large enough for the longer function name with two ten-digit numbers, which comes to about
    // 60 characters.
    char script[128];
    std::snprintf(script, sizeof script, "%s(%u, %u, 0, 0, \"\", false);",
                  kind == 'K' ? "AFNumber_Keystroke" : "AFNumber_Format", static_cast<unsigned>(in->decimals),
                  static_cast<unsigned>(in->separatorStyle));
    holder->action->script = zpdfCopy(script);
    if (holder->action->script == nullptr) {
        allocationFailure("Unable to allocate javascript action script while creating text");
        releaseActionInfo(holder);
        return nullptr;
    }
    return holder;
}

// Fills the common base through zpdfInitField, then adds what only text fields have: the alignment
// and, for numeric ones, the actions. Like createCheckbox it returns a complete field or null.
_zpdf_text_field* createText(_zpdf_doc* doc, int pageNumber, const _zpdf_text_field_input* in)
{
    auto* field = static_cast<_zpdf_text_field*>(std::calloc(1, sizeof(_zpdf_text_field)));
    if (field == nullptr) {
        allocationFailure("Unable to create text field");
        return nullptr;
    }
    _zpdf_field* f = &field->base;
    bool ok = zpdfInitField(doc, f, "Tx", pageNumber, in->x, in->y, in->width, in->height, in->name,
                            in->description, in->fieldFlags, in->annotFlags, in->fontName, in->fontSize,
                            in->color, "Error while creating font object for text/numeric field, added to acroform");
    // These are the values of the PDF /Q entry: 1 centred, 2 right. Other letters, and a zero
    // byte, mean left. It is harmless to run this after a failed init, because the field is
    // released below.
    switch (in->alignment) {
    case 'Z': case 'z': field->alignment = 1; break;
    case 'R': case 'r': field->alignment = 2; break;
    default: field->alignment = 0; break;
    }
    // Only the exact value 1 makes the field numeric.
    if (ok && in->numeric == 1) {
        f->actionInfo = static_cast<_zpdf_field_action_info*>(std::calloc(1, sizeof(_zpdf_field_action_info)));
        if (f->actionInfo == nullptr)
            allocationFailure("Unable to allocate action while creating text");
        // The chain stops at the first action that cannot be made. Whatever was made is already
        // attached to the field, so releaseKind frees it; validate and calculate stay null.
        ok = f->actionInfo != nullptr && (f->actionInfo->format = createJavascript(in, 'F')) != nullptr &&
             (f->actionInfo->keystroke = createJavascript(in, 'K')) != nullptr;
    }
    if (!ok) {
        releaseKind(field);
        return nullptr;
    }
    return field;
}

// Creates the visible field only. Its signature pointer stays null from calloc, and as long as it
// does, zpdfNumberForm reserves no value object for the field.
_zpdf_signature_field* createSignature(_zpdf_doc* doc, int pageNumber, const _zpdf_signature_field_input* in)
{
    auto* field = static_cast<_zpdf_signature_field*>(std::calloc(1, sizeof(_zpdf_signature_field)));
    if (field == nullptr) {
        allocationFailure("Unable to create signature field");
        return nullptr;
    }
    if (!zpdfInitField(doc, &field->base, "Sig", pageNumber, in->x, in->y, in->width, in->height, in->name,
                       in->description, in->fieldFlags, in->annotFlags, in->fontName, in->fontSize, in->color,
                       "Error while creating font object for signature field, added to acroform")) {
        // releaseKind would not do here, as it knows nothing of the signature record this kind can
        // own.
        _zpdf_acroform_releaseSignatureField(field);
        return nullptr;
    }
    return field;
}

// The plot-domain form of a rectangle, stored back into the caller's record.
template <typename Input> void convertRect(_zpdf_doc* doc, Input* in)
{
    // The far corner is converted and the near one subtracted, because a domain has an offset as
    // well as a scale. If 0..10 maps to 100..300 points, x = 2 and width = 3 give 140 and 200 -
    // 140 = 60; converting the width alone would give 160. On an axis that runs backwards the size
    // comes out negative, which zpdfWidgetWidth and zpdfWidgetHeight allow for.
    const float x = x_Domain2Points(doc, in->x);
    const float y = y_Domain2Points(doc, in->y);
    const float width = x_Domain2Points(doc, in->x + in->width) - x;
    const float height = y_Domain2Points(doc, in->y + in->height) - y;
    // Stored only after the four values are computed, since the sizes need the original x and y.
    // The record now holds points: passing it to a plot-domain add again without refilling it
    // would convert it twice.
    in->x = x;
    in->y = y;
    in->width = width;
    in->height = height;
}

// -------------------------------------------------------------- writing

int64_t writeAppearanceStream(_zpdf_doc* doc, const _zpdf_appearance* a, float width, float height)
{
    // The object number must have been assigned by zpdfNumberForm, and the form's references to
    // this stream use the same number.
    _zpdf_FillAndWriteIndirectObjectBegin(doc, a->objectNumber);
    const size_t n = a->content != nullptr ? std::strlen(a->content) : 0;
    std::string data;
    const char* filter = "";
    if (n == 0) {
        // An appearance without content still becomes a stream with a body, here two bytes long
        // and not compressed.
        data = "\r\n";
    } else if (doc->compress) {
        // Room for what zlib may add to data that does not shrink.
        uLongf packedLength = static_cast<uLongf>(n + static_cast<uint64_t>(static_cast<float>(16.0 + n * 0.001)));
        // packedLength is the buffer's capacity going in and the compressed size coming out. For n
        // = 5000 the room is 5000 + 16 + 5 = 5021 bytes.
        std::string packed(packedLength, '\0');
        const int code = zpdfCompress(doc, reinterpret_cast<Bytef*>(&packed[0]), &packedLength,
                                  reinterpret_cast<const Bytef*>(a->content), static_cast<uLong>(n));
        if (code != Z_OK) {
            zpdf_Error(doc, 1, ZPDF_MODULE, "PDF document handle parameter passed to add field to acroform is nullcode=%d",
                       code);
            return -1;
        }
        // Cuts the buffer down to the bytes zlib produced. The rest is padding and would otherwise
        // be written and counted in /Length.
        data.assign(packed.data(), packedLength);
        filter = "/Filter /FlateDecode ";
    } else {
        data.assign(a->content, n);
    }
    // Written after compression because /Length counts the stored bytes, not the source text. The
    // filter text directly follows the number and brings its own slash, so an uncompressed stream
    // simply has nothing there. The BBox starts at the origin, matching the coordinates of the
    // check box contents.
    zpdfPrintf(doc,
               "<</Length %d%s/Type/XObject/BBox[0.0 0.0 %0.2f %0.2f]/Resources<</ProcSet[/PDF]>>/Subtype/Form"
               "/FormType 1/Matrix[1.0 0.0 0.0 1.0 0.0 0.0]>>",
               static_cast<int>(data.size()), filter, static_cast<double>(width), static_cast<double>(height));
    _zpdf_WriteStream(doc, reinterpret_cast<unsigned char*>(&data[0]), data.size(), a->objectNumber, 0);
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    // The running byte count is a positive success value, which lets callers tell "something
    // written" from the 0 of an empty list.
    return static_cast<int64_t>(doc->bytesWritten);
}

// Writes the streams in list order and stops at the first failure. An empty list returns 0, which
// is not an error: the rollover and down lists may be empty.
int64_t writeAppearanceList(_zpdf_doc* doc, const _zpdf_appearance* a, float width, float height)
{
    int64_t result = 0;
    for (; a != nullptr && result >= 0; a = a->next)
        result = writeAppearanceStream(doc, a, width, height);
    return result;
}

// Writes the widget as one object and then its appearance streams as separate ones. The numbers in
// /AP come from zpdfNumberForm, so the widget can refer to streams that follow it in the file.
int64_t writeCheckbox(_zpdf_doc* doc, _zpdf_button_field* box)
{
    _zpdf_field* f = &box->base;
    if (f->annotInfo == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Annotation of Button field instanace is null while writing checkbox field to PDF document");
        return -1;
    }
    const _zpdf_appearance_info* ap = f->appearanceInfo;
    if (ap == nullptr || ap->normal.first == nullptr || ap->normal.count == 0) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Normal appearance stream of checkbox button field in acroform is null");
        return -1;
    }
    // Built before the object is begun, so that a failed allocation leaves no half-written widget.
    // The string belongs to this function and is freed once printed.
    char* normal = _zpdf_acroform_field_createASRef(ap->normal.first, ap->normal.count);
    if (normal == nullptr)
        return -1;
    {
        // The inner braces end the lifetime of this object before the appearance streams are
        // written.
        LiteralStrings literal(doc);
        zpdfWriteWidgetHead(doc, f);
        _zpdf_pdfWrite(doc, "/MK<</CA(8)>>\n");
        zpdfWriteDefaultAppearance(doc, f);
        // The state goes in as a PDF name without escaping, which works because createCheckbox
        // stores only "On" or "Off". /AS selects the appearance shown, /V is the value and /DV the
        // value a form reset returns to.
        if (!empty(f->value))
            zpdfPrintf(doc, "/AS/%s/DV/%s/V/%s\n", f->value, f->value, f->value);
        zpdfPrintf(doc, "/AP<</N<<%s>>\n>>\n", normal);
    }
    std::free(normal);
    _zpdf_pdfWrite(doc, ">>\n");
    // The widget must be closed here: indirect objects cannot nest, and the streams written next
    // are objects themselves.
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return _zpdf_acroform_field_writeAppearanceDictionary(doc, ap, zpdfWidgetWidth(f), zpdfWidgetHeight(f));
}

// No holder means there is nothing to write and counts as success, while a holder without an
// action is an error.
int64_t writeAction(_zpdf_doc* doc, const _zpdf_action_info* holder)
{
    if (holder == nullptr)
        return 0;
    const _zpdf_action* a = holder->action;
    if (a == nullptr)
        return -1;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, a->objectNumber);
    _zpdf_pdfWrite(doc, "<<");
    if (!empty(a->type))
        zpdfPrintf(doc, "/Type/%s", a->type);
    if (!empty(a->subtype))
        zpdfPrintf(doc, "/S/%s", a->subtype);
    if (!empty(a->script)) {
        _zpdf_pdfWrite(doc, "/JS");
        // The number of the enclosing object goes along with the text, as it does for the other
        // strings written here.
        zpdfWriteString(doc, a->script, std::strlen(a->script), a->objectNumber);
    }
    _zpdf_pdfWrite(doc, ">>");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return static_cast<int64_t>(doc->bytesWritten);
}

// Writes the widget first and its action objects after it. For a numeric field whose keystroke
// action has number 7 and format action number 8, the widget holds /AA<</K 7 0 R/F 8 0 R>>, and
// objects 7 and 8 follow.
int64_t writeText(_zpdf_doc* doc, _zpdf_text_field* field)
{
    _zpdf_field* f = &field->base;
    if (f->annotInfo == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Annotation of Text field instanace is null while writing text field to PDF document");
        return -1;
    }
    // Unlike in writeCheckbox, this lives to the end of the function and so also spans the writing
    // of the action scripts.
    LiteralStrings literal(doc);
    zpdfWriteWidgetHead(doc, f);
    zpdfWriteDefaultAppearance(doc, f);
    // Left alignment is the PDF default, so 0 is not written.
    if (field->alignment == 1 || field->alignment == 2)
        zpdfPrintf(doc, "/Q %d\n", field->alignment);
    const _zpdf_field_action_info* aa = f->actionInfo;
    if (aa != nullptr && (aa->keystroke || aa->format || aa->validate || aa->calculate)) {
        // Pairs the action keys with their holders; a slot without an action is left out of the
        // dictionary.
        const struct {
            const char* key;
            const _zpdf_action_info* holder;
        } slots[4] = {{"K", aa->keystroke}, {"F", aa->format}, {"V", aa->validate}, {"C", aa->calculate}};
        _zpdf_pdfWrite(doc, "/AA<<");
        for (const auto& slot : slots)
            if (slot.holder != nullptr && slot.holder->action != nullptr)
                zpdfPrintf(doc, "/%s %d 0 R", slot.key, slot.holder->action->objectNumber);
        _zpdf_pdfWrite(doc, ">>\n");
    }
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    int64_t result = static_cast<int64_t>(doc->bytesWritten);
    // The actions are objects of their own and can only be written now that the widget is closed.
    // The order is that of zpdfNumberForm, so their numbers rise through the file.
    if (aa != nullptr)
        for (const _zpdf_action_info* holder : {aa->keystroke, aa->format, aa->validate, aa->calculate})
            if (holder != nullptr && (result = writeAction(doc, holder)) < 0)
                break;
    return result;
}

// The first font of the document named Helvetica without a base encoding:
// the font the form made for itself.
int defaultFontIndex(const _zpdf_doc* doc)
{
    // Compares the base font name, not the lookup name used by createAndGetFontIndex. Returns -1
    // if there is no such font, and writeDictionary then takes another.
    for (int i = 0; i < doc->fontCount; ++i)
        if (doc->fonts[i].baseFontName != nullptr && std::strcmp(doc->fonts[i].baseFontName, "Helvetica") == 0 &&
            doc->fonts[i].encodingName == nullptr)
            return i;
    return -1;
}

// Keeps a resource list free of duplicates when several fields share a font. The search cannot
// mistake one entry for part of another: an entry starts with a slash and has a space after the
// name, so "/F1 5 0 R" is not found in "/F11 5 0 R" or in "/F1 15 0 R".
void appendOnce(std::string& list, const char* name, int objectNumber)
{
    char entry[300];
    std::snprintf(entry, sizeof entry, "/%s %d 0 R", name != nullptr ? name : "", objectNumber);
    if (list.find(entry) == std::string::npos)
        list += entry;
}

// Writes the AcroForm object: the widget references, the resources the fields need and the default
// appearance. One pass over the fields prints /Fields and gathers fonts and encodings at the same
// time, because /DR can only be printed after /Fields is closed. It needs the numbers from
// zpdfNumberForm and at least one field.
int64_t writeDictionary(_zpdf_doc* doc, const _zpdf_acroform* form)
{
    const int number = doc->roleObjects[ZPDF_ROLE_ACROFORM];
    std::string fonts, encodings;
    int defaultFont = -1;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, number);
    _zpdf_pdfWrite(doc, "<</Fields[");
    bool first = true;
    for (const _zpdf_field_info* node = form->first; node != nullptr; node = node->next) {
        const _zpdf_field* f = zpdfFieldOf(node);
        // The separator comes before each reference but the first, giving for example [21 0 R 24 0
        // R]. annotInfo can be used unchecked because zpdfNumberForm gives the form a number only
        // after checking it for each field.
        zpdfPrintf(doc, first ? "%d 0 R" : " %d 0 R", f->annotInfo->objectNumber);
        first = false;
        // A field without a usable font still appears in /Fields; it only adds nothing to the
        // resources.
        if (f->fontIndex < 0 || f->fontIndex >= doc->fontCount)
            continue;
        const _zpdf_font& font = doc->fonts[f->fontIndex];
        appendOnce(fonts, font.resourceName, font.objectNumber);
        // Fonts that share one encoding dictionary lead to a single entry.
        if (font.encodingDict != nullptr)
            appendOnce(encodings, font.encodingDict->name, font.encodingDict->objectNumber);
        // Takes the first field that uses the plain Helvetica as the source of the form's default
        // font; later matches do not replace it.
        if (defaultFont < 0 && font.baseFontName != nullptr && std::strcmp(font.baseFontName, "Helvetica") == 0 &&
            font.encodingName == nullptr)
            defaultFont = f->fontIndex;
    }
    _zpdf_pdfWrite(doc, "]\n/DR<<\n");
    if (!encodings.empty())
        zpdfPrintf(doc, "/Encoding <<%s>>\n", encodings.c_str());
    if (!fonts.empty())
        zpdfPrintf(doc, "/Font<<%s>>\n", fonts.c_str());
    _zpdf_pdfWrite(doc, ">>\n");
    if (defaultFont < 0)
        defaultFont = defaultFontIndex(doc);
    // Without the form's own Helvetica (its creation failed) the first
    // field's font stands in, so /DA always names a font of /DR.
    if (defaultFont < 0)
        defaultFont = zpdfFieldOf(form->first)->fontIndex;
    // The index is checked again because the fallback takes it straight from a field. If it is out
    // of range, /DA is left out.
    if (defaultFont >= 0 && defaultFont < doc->fontCount) {
        char da[300];
        std::snprintf(da, sizeof da, "/%s 10.0 Tf 0 g", doc->fonts[defaultFont].resourceName);
        zpdfWriteKeyString(doc, "/DA", da, number);
    }
    // Zero means no flags and the entry is omitted.
    if (form->sigFlags != 0)
        zpdfPrintf(doc, "/SigFlags %d\n", form->sigFlags);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return static_cast<int64_t>(doc->bytesWritten);
}

// ------------------------------------------------------------ numbering

void numberAppearances(_zpdf_appearance_list& list, int* next)
{
    // next holds the first free number: each appearance takes it and moves it on. Starting at 22,
    // a list of two gets 22 and 23 and leaves 24.
    for (_zpdf_appearance* a = list.first; a != nullptr; a = a->next)
        a->objectNumber = (*next)++;
}

// A field the writer cannot place: its widget must name a page of the file.
bool placeable(_zpdf_doc* doc, const _zpdf_field* f)
{
    // Reports its own errors, so the caller needs only the result. The null test must come first,
    // since the page lookup reads annotInfo.
    if (f->annotInfo == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Field Annotaion instance is null while finalizing Acroform objects");
        return false;
    }
    // An object number of 0 means that the page does not exist, so the widget's /P entry would
    // have nothing to refer to.
    if (zpdfPageObjectNumber(doc, f->annotInfo->pageNumber) == 0) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Page %d of form field \"%s\" has not been created; form not written",
                   f->annotInfo->pageNumber, f->fieldName != nullptr ? f->fieldName : "");
        return false;
    }
    return true;
}

// A form can exist without fields: _zpdf_getAcroform attaches it before the first field is made,
// and it stays if that field fails. Such a form is neither numbered nor written.
bool hasFields(const _zpdf_doc* doc)
{
    return doc->acroform != nullptr && doc->acroform->fieldCount > 0 && doc->acroform->first != nullptr;
}

} // namespace

// ------------------------------------------------- shared with signing

void zpdfWriteKeyString(_zpdf_doc* doc, const char* key, const char* text, int objectNumber)
{
    // Writes one dictionary entry on a line of its own. The key includes its slash, and the text
    // must not be null, as its length is taken directly; callers with optional texts test them
    // first.
    _zpdf_pdfWrite(doc, key);
    zpdfWriteString(doc, text, std::strlen(text), objectNumber);
    _zpdf_pdfWrite(doc, "\n");
}

void zpdfFormAllocationFailure(const char* message)
{
    // The message is passed as an argument, not as the format, so a percent sign in it is printed
    // as it stands.
    zpdf_GlobalError(-99, ZPDF_FORM_ALLOCATION_MODULE, "%s", message);
}

// A node has one of its three pointers set, and the set pointer tells the kind. This gives the
// common base for code that does not care which it is; a node with none set gives null.
_zpdf_field* zpdfFieldOf(const _zpdf_field_info* node)
{
    if (node->button != nullptr)
        return &node->button->base;
    if (node->text != nullptr)
        return &node->text->base;
    return node->signature != nullptr ? &node->signature->base : nullptr;
}

// Frees the node together with the field it owns. The caller must have read node->next before, as
// zpdfFreeForm does.
void zpdfReleaseFieldNode(_zpdf_field_info* node)
{
    if (node == nullptr)
        return;
    if (node->button != nullptr)
        releaseKind(node->button);
    else if (node->text != nullptr)
        releaseKind(node->text);
    else
        _zpdf_acroform_releaseSignatureField(node->signature);
    std::free(node);
}

// Frees the base members, then the signature record if one was attached, then the field itself. It
// is usable on a field whose initialization failed halfway.
void _zpdf_acroform_releaseSignatureField(_zpdf_signature_field* field)
{
    if (field == nullptr)
        return;
    releaseField(&field->base);
    _zpdf_acroform_releaseSignatureDict(field->signature);
    std::free(field);
}

void _zpdf_acroform_releaseSignatureDict(ZPDFSignature* signature)
{
    if (signature == nullptr)
        return;
    std::free(signature->signerName);
    std::free(signature->reason);
    std::free(signature->location);
    std::free(signature->certificateFile);
    // The wipe has to come before the free, and its length is read while the password is still
    // intact. free alone does not clear memory.
    if (signature->password != nullptr)
        zpdfWipe(signature->password, std::strlen(signature->password));
    std::free(signature->password);
    std::free(signature);
}

void _zpdf_acroform_releaseAppearanceInfo(_zpdf_appearance_info* info)
{
    if (info == nullptr)
        return;
    // The lists are released through their heads only; an unused list has a null head and costs
    // nothing.
    releaseAppearanceList(info->normal.first);
    releaseAppearanceList(info->rollover.first);
    releaseAppearanceList(info->down.first);
    std::free(info);
}

// Both texts are copied, so the caller may pass temporaries, as createCheckbox does. Either may be
// null and then stays null; without a state name the appearance is referenced directly rather than
// by name.
_zpdf_appearance* zpdfNewAppearance(const char* stateName, const char* content)
{
    auto* a = static_cast<_zpdf_appearance*>(std::calloc(1, sizeof(_zpdf_appearance)));
    if (a == nullptr) {
        allocationFailure("Unable to allocate appearance while creating check box");
        return nullptr;
    }
    a->stateName = stateName != nullptr ? zpdfCopy(stateName) : nullptr;
    a->content = content != nullptr ? zpdfCopy(content) : nullptr;
    // A null member is a failure only if there was something to copy. The new record has no
    // successor, so releasing it as a list frees just this one.
    if ((stateName != nullptr && a->stateName == nullptr) || (content != nullptr && a->content == nullptr)) {
        releaseAppearanceList(a);
        return nullptr;
    }
    return a;
}

// The list takes over the appearance. Its next pointer must be null, as it is fresh from
// zpdfNewAppearance, since it becomes the new end. Appending through last keeps the order of the
// calls.
void zpdfAppendAppearance(_zpdf_appearance_list* list, _zpdf_appearance* a)
{
    if (list->last != nullptr)
        list->last->next = a;
    else
        list->first = a;
    list->last = a;
    ++list->count;
}

// Fills the base shared by the three field kinds. The record must be zeroed beforehand. On false
// it may be partly filled, and the caller releases it with the release function of its kind.
bool zpdfInitField(_zpdf_doc* doc, _zpdf_field* f, const char* typeName, int pageNumber, float x, float y,
                   float width, float height, const char* name, const char* description, uint32_t fieldFlags,
                   uint32_t annotFlags, const char* fontName, float fontSize, uint32_t color,
                   const char* fontFailure)
{
    // Kept as a pointer, not copied, so it must outlive the field; the create functions pass
    // literals.
    f->typeName = typeName;
    // Set before anything can fail: the 0 left by calloc would be the index of a real font.
    f->fontIndex = -1;
    // A null name or description is allowed and leaves the member null; only a failed copy ends
    // the initialization.
    if ((name != nullptr && (f->fieldName = zpdfCopy(name)) == nullptr) ||
        (description != nullptr && (f->description = zpdfCopy(description)) == nullptr))
        return false;
    f->fieldFlags = fieldFlags;
    f->annotInfo = static_cast<_zpdf_annot_info*>(std::calloc(1, sizeof(_zpdf_annot_info)));
    if (f->annotInfo == nullptr) {
        allocationFailure("Unable to allocate annotation info while creating field");
        return false;
    }
    // Turns origin and size into two opposite corners, the form /Rect needs: x 10, y 20, width 100
    // and height 15 become 10, 20, 110, 35.
    f->annotInfo->rect[0] = x;
    f->annotInfo->rect[1] = y;
    f->annotInfo->rect[2] = x + width;
    f->annotInfo->rect[3] = y + height;
    f->annotInfo->pageNumber = pageNumber;
    f->annotInfo->annotFlags = annotFlags;
    // Must precede the default appearance string, which takes the font's resource name from this
    // index.
    f->fontIndex = createAndGetFontIndex(doc, fontName, fontSize);
    if (f->fontIndex < 0) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "%s", fontFailure);
        return false;
    }
    f->defaultAppearance = defaultAppearance(doc, f, color, fontSize);
    return f->defaultAppearance != nullptr;
}

// Exactly one of the three field pointers should be set, since zpdfFieldOf and the writer tell the
// kind by it. On success the node owns the field; on failure the form is unchanged and the caller
// still owns it. Nodes are appended, so /Fields and the object numbers follow the order of adding.
bool zpdfAddFieldNode(_zpdf_doc*, _zpdf_acroform* form, _zpdf_button_field* button, _zpdf_text_field* text,
                      _zpdf_signature_field* signature, const char* allocationMessage)
{
    auto* node = static_cast<_zpdf_field_info*>(std::calloc(1, sizeof(_zpdf_field_info)));
    if (node == nullptr) {
        allocationFailure(allocationMessage);
        return false;
    }
    node->button = button;
    node->text = text;
    node->signature = signature;
    if (form->last != nullptr)
        form->last->next = node;
    else
        form->first = node;
    form->last = node;
    ++form->fieldCount;
    return true;
}

void zpdfWriteDefaultAppearance(_zpdf_doc* doc, const _zpdf_field* field)
{
    if (empty(field->defaultAppearance))
        return;
    // Supplies the slash the stored string lacks: "F1 10.00 Tf ..." is written as "/F1 10.00 Tf
    // ...".
    const std::string text = std::string("/") + field->defaultAppearance;
    zpdfWriteKeyString(doc, "/DA", text.c_str(), field->annotInfo->objectNumber);
}

// Begins the widget object and writes the entries common to the field kinds. The dictionary is
// left open on purpose: the caller adds its own entries and must then write the closing brackets
// and end the object.
void zpdfWriteWidgetHead(_zpdf_doc* doc, const _zpdf_field* f)
{
    const _zpdf_annot_info* a = f->annotInfo;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, a->objectNumber);
    _zpdf_pdfWrite(doc, "<</Type/Annot/Subtype/Widget\n");
    if (!empty(f->typeName))
        zpdfPrintf(doc, "/FT/%s\n", f->typeName);
    zpdfPrintf(doc, "/F %u\n/Ff %u\n", a->annotFlags, f->fieldFlags);
    if (!empty(f->fieldName))
        zpdfWriteKeyString(doc, "/T", f->fieldName, a->objectNumber);
    if (!empty(f->description))
        zpdfWriteKeyString(doc, "/TU", f->description, a->objectNumber);
    // The page must exist, which zpdfNumberForm checks through placeable before any number is
    // given out.
    zpdfPrintf(doc, "/Rect[%0.2f %0.2f %0.2f %0.2f]\n/P %d 0 R\n", static_cast<double>(a->rect[0]),
               static_cast<double>(a->rect[1]), static_cast<double>(a->rect[2]), static_cast<double>(a->rect[3]),
               zpdfPageObjectNumber(doc, a->pageNumber));
}

// Writes the appearance streams themselves; the dictionary that names them is part of the widget.
// It must be called after the widget object is closed. Returns 0 or -1, not a byte count.
int _zpdf_acroform_field_writeAppearanceDictionary(_zpdf_doc* doc, const _zpdf_appearance_info* info, float width,
                                                   float height)
{
    if (info == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Appearance Info parameter passed to write Appearance stream of checkbox button is null");
        return -1;
    }
    if (info->normal.first == nullptr || info->normal.count == 0) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Normal Appearance Info required to write Appearance stream of checkbox button is null");
        return -1;
    }
    // The normal list is not empty here, so success gives a positive byte count. The rollover list
    // may be empty and return 0, which is why the test before the down list is >= 0 while the one
    // before rollover is > 0.
    int64_t result = writeAppearanceList(doc, info->normal.first, width, height);
    if (result > 0)
        result = writeAppearanceList(doc, info->rollover.first, width, height);
    if (result >= 0)
        result = writeAppearanceList(doc, info->down.first, width, height);
    return result < 0 ? -1 : 0;
}

// Builds the inside of the /N dictionary, for example "/On 22 0 R/Off 23 0 R". The appearances
// must have been numbered already. The count only guards against an empty list; the walk itself
// follows the links. The caller frees the result.
char* _zpdf_acroform_field_createASRef(const _zpdf_appearance* first, int count)
{
    if (first == nullptr || count <= 0)
        return nullptr;
    std::string text;
    char entry[600];
    for (const _zpdf_appearance* a = first; a != nullptr; a = a->next) {
        if (a->stateName != nullptr)
            std::snprintf(entry, sizeof entry, "/%s %d 0 R", a->stateName, a->objectNumber);
        else
            std::snprintf(entry, sizeof entry, " %d 0 R", a->objectNumber);
        text += entry;
    }
    char* copy = zpdfCopy(text.c_str());
    if (copy == nullptr)
        allocationFailure("Unable to allocate appearance stream dictionary for check box");
    return copy;
}

float zpdfWidgetWidth(const _zpdf_field* f)
{
    // The corners may be stored in reverse when a size was negative: 200 and 150 give -50,
    // returned as 50, so that the appearance's BBox keeps a positive size.
    const float w = f->annotInfo->rect[2] - f->annotInfo->rect[0];
    return w < 0 ? -w : w;
}

float zpdfWidgetHeight(const _zpdf_field* f)
{
    const float h = f->annotInfo->rect[3] - f->annotInfo->rect[1];
    // Made positive for the same reason as the width, for instance on a plot whose y axis runs
    // downwards.
    return h < 0 ? -h : h;
}

// Returns the document's form and creates it on the first call. Later calls get the same one, so
// fields from separate add calls end up in one list.
_zpdf_acroform* _zpdf_getAcroform(_zpdf_doc* doc)
{
    if (doc->acroform != nullptr)
        return doc->acroform;
    auto* form = static_cast<_zpdf_acroform*>(std::calloc(1, sizeof(_zpdf_acroform)));
    if (form == nullptr) {
        allocationFailure("Memory allocation failure occured while creating Acroform");
        return nullptr;
    }
    doc->acroform = form;
    // Made together with the form so that writeDictionary can find a Helvetica for the form's
    // default appearance even if no field uses one.
    if (createAndGetFontIndex(doc, "Helvetica", 10.0f) < 0) {
        // A plain free is enough, as no field has been added yet. Resetting the pointer lets the
        // next add call try again instead of using freed memory.
        std::free(form);
        doc->acroform = nullptr;
        zpdf_Error(doc, 1, ZPDF_MODULE, "Error while creating default font for Acroform");
        return nullptr;
    }
    return form;
}

// ----------------------------------------------------- the file writer

void zpdfNumberForm(_zpdf_doc* doc, int* next)
{
    // Gives numbers to the form's objects without writing them, and must run before zpdfWriteForm.
    // Starting at 20, a form with a check box and a numeric text field gets: form 20, widget 21,
    // On 22, Off 23, then widget 24, keystroke 25, format 26. next ends at 27.
    if (!hasFields(doc))
        return;
    // Every widget must name a page of the file; otherwise the form is left
    // out whole, so no number is taken for an object never written.
    bool ok = true;
    // placeable stands first in the condition so that it runs for each field, even after one has
    // failed, and each bad field is reported.
    for (const _zpdf_field_info* node = doc->acroform->first; node != nullptr; node = node->next)
        ok = placeable(doc, zpdfFieldOf(node)) && ok;
    if (!ok) {
        zpdfFail(doc);
        return;
    }
    // Taken only after the check. If it is never set, zpdfWriteForm finds no number and writes
    // nothing.
    doc->roleObjects[ZPDF_ROLE_ACROFORM] = (*next)++;
    for (_zpdf_field_info* node = doc->acroform->first; node != nullptr; node = node->next) {
        _zpdf_field* f = zpdfFieldOf(node);
        // Only a signature field that has a signature record needs an object for its value, and it
        // takes the number just before the widget's.
        if (node->signature != nullptr && node->signature->signature != nullptr)
            f->valueObject = (*next)++;
        f->annotInfo->objectNumber = (*next)++;
        _zpdf_page_info* page = zpdfPage(doc, f->annotInfo->pageNumber);
        // The page has to list the widget among its annotations, so the widget's number is queued
        // on the page. This node belongs to the page's list, not to the form, and zpdfFreeForm
        // does not touch it.
        auto* widget = static_cast<_zpdf_index_node*>(std::calloc(1, sizeof(_zpdf_index_node)));
        if (page == nullptr || widget == nullptr) {
            allocationFailure("Unable to allocate fields index list while finalizing Acroform objects");
            std::free(widget);
            zpdfFail(doc);
        } else {
            widget->index = f->annotInfo->objectNumber;
            // Following the address of the link rather than the node lets an empty list and a
            // filled one be handled alike, and puts the widget at the end, in the order of adding.
            _zpdf_index_node** link = &page->extraAnnotationObjects;
            while (*link != nullptr)
                link = &(*link)->next;
            *link = widget;
        }
        // The same order as in writeText. Only slots with an action take a number, because only
        // those are written.
        if (_zpdf_field_action_info* aa = f->actionInfo)
            for (_zpdf_action_info* holder : {aa->keystroke, aa->format, aa->validate, aa->calculate})
                if (holder != nullptr && holder->action != nullptr)
                    holder->action->objectNumber = (*next)++;
        if (_zpdf_appearance_info* ap = f->appearanceInfo) {
            numberAppearances(ap->normal, next);
            numberAppearances(ap->rollover, next);
            numberAppearances(ap->down, next);
        }
    }
}

// Writes the form dictionary and then the fields in list order, stopping at the first failure.
// Having no form, or one that was not numbered, is success with nothing written.
int zpdfWriteForm(_zpdf_doc* doc)
{
    if (doc->roleObjects[ZPDF_ROLE_ACROFORM] <= 0 || !hasFields(doc))
        return 0;
    // The dictionary refers to widgets that come after it, which works because their numbers are
    // already fixed.
    if (writeDictionary(doc, doc->acroform) < 0)
        return -1;
    for (_zpdf_field_info* node = doc->acroform->first; node != nullptr; node = node->next) {
        int64_t result;
        if (node->button != nullptr)
            result = writeCheckbox(doc, node->button);
        else if (node->text != nullptr)
            result = writeText(doc, node->text);
        else
            result = _zpdf_acroform_field_writeSignature(doc, node->signature);
        if (result < 0)
            return -1;
    }
    return 0;
}

// Can be called on a document without a form, and a second time: the pointer is cleared at the
// end, so the repeat returns at once.
void zpdfFreeForm(_zpdf_doc* doc)
{
    if (doc == nullptr || doc->acroform == nullptr)
        return;
    for (_zpdf_field_info* node = doc->acroform->first; node != nullptr;) {
        // Read first, since releasing the node also frees the link to its successor.
        _zpdf_field_info* next = node->next;
        zpdfReleaseFieldNode(node);
        node = next;
    }
    std::free(doc->acroform);
    doc->acroform = nullptr;
}

// ------------------------------------------------------ the add functions

namespace {

// The raw add: the form, the field of the kind, its node. The form stays
// with the document even when the field cannot be made.
template <typename Field, typename Input>
int addTo(_zpdf_doc* doc, int pageNumber, const Input* input, Field* (*create)(_zpdf_doc*, int, const Input*),
          void (*release)(Field*), const char* allocationMessage)
{
    // Comes before the field is created, so the first add to a document also makes the form and
    // its default font.
    _zpdf_acroform* form = _zpdf_getAcroform(doc);
    if (form == nullptr)
        return -1;
    Field* field = create(doc, pageNumber, input);
    // The create function has already released its partial field and reported the error, so there
    // is nothing to clean up.
    if (field == nullptr)
        return -1;
    bool added = false;
    // Chosen at compile time, because the field type must go to the parameter of the same type;
    // with a plain if, the other two calls would not compile for this type.
    if constexpr (std::is_same<Field, _zpdf_button_field>::value)
        added = zpdfAddFieldNode(doc, form, field, nullptr, nullptr, allocationMessage);
    else if constexpr (std::is_same<Field, _zpdf_text_field>::value)
        added = zpdfAddFieldNode(doc, form, nullptr, field, nullptr, allocationMessage);
    else
        added = zpdfAddFieldNode(doc, form, nullptr, nullptr, field, allocationMessage);
    if (!added) {
        // The node was not made, so the field still belongs to this function and would otherwise
        // leak.
        release(field);
        return -1;
    }
    return 0;
}

// Plain functions that fit the release parameter of addTo; the signature kind passes its own
// release function there.
void releaseButton(_zpdf_button_field* f) { releaseKind(f); }
void releaseText(_zpdf_text_field* f) { releaseKind(f); }

// Names the calling function in the report, so that the user sees which add call got the null
// argument. The raw functions make their own test and return -1 without a message.
bool present(_zpdf_doc* doc, const void* input, const char* function)
{
    if (doc == nullptr) {
        zpdf_GlobalError(-99, allocationModule, "%s: NULL PDF document handle", function);
        return false;
    }
    if (input == nullptr) {
        zpdf_GlobalError(-99, allocationModule, "%s: NULL field input context", function);
        return false;
    }
    return true;
}

// The plot-domain variant of an add function: both arguments checked, the
// rectangle converted into the caller's record, then the raw add.
template <typename Input>
int addInDomain(_zpdf_doc* doc, int pageNumber, Input* input, const char* function,
                int (*rawAdd)(_zpdf_doc*, int, Input*))
{
    // Has to come first, because the conversion reads both arguments.
    if (!present(doc, input, function))
        return -1;
    convertRect(doc, input);
    return rawAdd(doc, pageNumber, input);
}

} // namespace

extern "C" {

// Takes the rectangle as it stands, in points on the page. The input record is only read, and its
// texts are copied into the field, so the caller may reuse or free it afterwards.
int zpdf_acroform_rawAddTextField(_zpdf_doc* doc, int pageNumber, _zpdf_text_field_input* input)
{
    if (doc == nullptr || input == nullptr)
        return -1;
    return addTo(doc, pageNumber, static_cast<const _zpdf_text_field_input*>(input), createText, releaseText,
                 "Memory allocation failure occurred while creating buffer for \"FieldInfo\" for a Text field");
}

// Takes the rectangle in plot coordinates and leaves it converted to points in the caller's
// record.
int zpdf_acroform_addTextField(_zpdf_doc* doc, int pageNumber, _zpdf_text_field_input* input)
{
    return addInDomain(doc, pageNumber, input, "addTextField", zpdf_acroform_rawAddTextField);
}

int zpdf_acroform_rawAddCheckboxField(_zpdf_doc* doc, int pageNumber, _zpdf_checkbox_field_input* input)
{
    if (doc == nullptr || input == nullptr)
        return -1;
    // Only check boxes have a writer: a radio button or push button would
    // take numbers and never be written.
    if (input->fieldFlags & (ZPDF_FIELD_RADIO | ZPDF_FIELD_PUSHBUTTON)) {
        // Refused before addTo, so a rejected button creates neither a form nor a default font.
        // Either of the two flags is enough.
        zpdf_Error(doc, 1, ZPDF_MODULE,
                   "Field flags 0x%X make a radio button or push button; only check boxes are supported. "
                   "Field \"%s\" not added",
                   input->fieldFlags, input->name != nullptr ? input->name : "");
        return -1;
    }
    return addTo(doc, pageNumber, static_cast<const _zpdf_checkbox_field_input*>(input), createCheckbox,
                 releaseButton,
                 "Memory allocation failure occurred while creating buffer for \"FieldInfo\" for a Checkbox field");
}

// The conversion happens before the raw add looks at the flags, so the record holds points even if
// the field is then refused.
int zpdf_acroform_addCheckboxField(_zpdf_doc* doc, int pageNumber, _zpdf_checkbox_field_input* input)
{
    return addInDomain(doc, pageNumber, input, "addCheckboxField", zpdf_acroform_rawAddCheckboxField);
}

// Adds an empty signature field. The input must name a font, as createAndGetFontIndex rejects an
// empty name and the add then returns -1.
int zpdf_acroform_rawAddSignatureField(_zpdf_doc* doc, int pageNumber, _zpdf_signature_field_input* input)
{
    if (doc == nullptr || input == nullptr)
        return -1;
    return addTo(doc, pageNumber, static_cast<const _zpdf_signature_field_input*>(input), createSignature,
                 _zpdf_acroform_releaseSignatureField,
                 "Memory allocation failure occurred while creating buffer for \"FieldInfo\" for a Signature field");
}

// Converts the rectangle like the other two plot-domain functions; a record used for several
// fields needs its rectangle set anew each time.
int zpdf_acroform_addSignatureField(_zpdf_doc* doc, int pageNumber, _zpdf_signature_field_input* input)
{
    return addInDomain(doc, pageNumber, input, "addSignatureField", zpdf_acroform_rawAddSignatureField);
}

} // extern "C"
