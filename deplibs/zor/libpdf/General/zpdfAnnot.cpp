// Annotations: text notes, links (URI, a script launching a URL, go-to-page,
// a caller-written action) and push-button widgets with their highlight
// scripts and appearance streams. The functions record entries in the
// document's table and in the current page's /Annots; zpdf_finalizeAll
// numbers and writes them after the images.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zpdfPrivate.h"

namespace {

// The button values come straight from the callers of zpdf_rawSetWidgetAnnotation, so renumbering
// them changes the interface. kScriptURI is chosen here, from a bit in the link's options.
enum { kNote = 0, kURI = 1, kGoTo = 2, kAction = 3, kButton = 4, kURIButton = 5, kGoToButton = 6,
       kScriptURI = 10 };

bool isWidget(int type)
{
    // These types carry a widget record and may take extra object numbers for scripts and an
    // appearance; the other types use one object.
    return type == kButton || type == kURIButton || type == kGoToButton;
}

// Owned copy of length bytes (one spare zero byte).
char* copyBytes(const char* bytes, size_t length)
{
    return reinterpret_cast<char*>(
        zpdfCopyBytes(reinterpret_cast<const unsigned char*>(bytes != nullptr ? bytes : ""), static_cast<int64_t>(length)));
}

// A text as the record keeps it: the bytes given, or in hexStringMode the
// bytes its hexadecimal digits stand for.
char* keptText(_zpdf_doc* doc, const char* text, int64_t* length)
{
    if (text == nullptr)
        text = "";
    // Outside hexStringMode the length is taken with strlen, so a zero byte ends the text. In
    // hexStringMode the count comes from the conversion, and the bytes may include zeros.
    if (!doc->hexStringMode) {
        *length = static_cast<int64_t>(std::strlen(text));
        return copyBytes(text, std::strlen(text));
    }
    // Two digits make one byte, so half the text length is enough; the extra three bytes leave
    // room for an odd last digit and a closing zero.
    char* bytes = static_cast<char*>(std::calloc(std::strlen(text) / 2 + 3, 1));
    _zpdf_malloc_check(bytes);
    if (bytes == nullptr)
        return nullptr;
    int count = 0;
    zpdf_convertHexToBinary(text, reinterpret_cast<unsigned char*>(bytes), &count);
    *length = count;
    return bytes;
}

// The next record of the table, grown on use, or null when the table is full
// (reported) or there is no page to carry the annotation.
_zpdf_annotation* newAnnotation(_zpdf_doc* doc, const char* module)
{
    // The slot returned is not counted until commit raises annotationCount. A caller that gives up
    // before then leaves the table as it was, and the next call clears and reuses the same slot.
    if (doc->annotationCount >= doc->maxAnnotations) {
        zpdf_Error(doc, 1, module, "too many annotations in this PDF: %d", doc->maxAnnotations);
        return nullptr;
    }
    if (zpdfInitialisedPage(doc, doc->currentPage) == nullptr) {
        zpdf_Error(doc, 1, module, "No page has been created to carry the annotation");
        return nullptr;
    }
    // Growth can replace the table, so a record pointer taken before this call must not be used
    // after it. Keep the index instead, as zpdf_rawIncludeTextFileAsAnnotation does.
    void* table = doc->annotations;
    if (!zpdfGrowTable(&table, &doc->annotationCapacity, doc->annotationCount, doc->maxAnnotations,
                       sizeof(_zpdf_annotation), 16))
        return nullptr;
    doc->annotations = static_cast<_zpdf_annotation*>(table);
    _zpdf_annotation* a = &doc->annotations[doc->annotationCount];
    // The slot can hold leftover bytes. freeRecord later frees the pointers in it, so those left
    // unset must be null.
    std::memset(a, 0, sizeof *a);
    // Page numbers start at 1, so -1 means that there is no target page.
    a->targetPage = -1;
    return a;
}

// Adds the record filled last to the table and to the current page.
void commit(_zpdf_doc* doc)
{
    // annotationCount is still the new record's own index here, so it must be put in the page's
    // list before it is raised. The page's count goes up only if the index was added.
    _zpdf_page_info* page = zpdfCurrentPageInfo(doc);
    if (page != nullptr && zpdfAddIndexOnce(&page->annotationRefs, doc->annotationCount))
        ++page->annotationRefCount;
    ++doc->annotationCount;
}

void freeRecord(_zpdf_annotation* a)
{
    // The record owns these strings and the widget block. The icon path hangs from the widget, so
    // it must go first; clearing the record at the end leaves no stale pointers behind.
    std::free(a->border);
    std::free(a->borderStyle);
    std::free(a->text);
    std::free(a->title);
    if (a->widget != nullptr)
        std::free(a->widget->iconPath);
    std::free(a->widget);
    std::memset(a, 0, sizeof *a);
}

void setAttributes(_zpdf_annotation* a, const _zpdf_annot_attributes* attributes)
{
    // The defaults depend on a->type, so callers set the type before calling this. Without
    // attributes, notes and buttons are yellow and links are blue.
    if (attributes == nullptr) {
        if (a->type == kNote || isWidget(a->type)) {
            a->red = 1, a->green = 1, a->blue = 0;
        } else {
            a->red = 0, a->green = 0, a->blue = 1;
            // Links to a URL or with an action show no border; go-to links
            // take the writer's default border.
            if (a->type != kGoTo)
                a->border = zpdfCopy("[0 0 0]");
        }
        return;
    }
    a->flags = attributes->flags;
    a->options = attributes->options;
    a->red = attributes->red, a->green = attributes->green, a->blue = attributes->blue;
    // At most one of the two is kept, and the style wins when both are given. Both are stored as
    // copies that freeRecord releases.
    if (attributes->borderStyle != nullptr)
        a->borderStyle = zpdfCopy(attributes->borderStyle);
    else if (attributes->border != nullptr)
        a->border = zpdfCopy(attributes->border);
}

void setRect(_zpdf_annotation* a, float x1, float y1, float x2, float y2)
{
    a->x1 = x1, a->y1 = y1, a->x2 = x2, a->y2 = y2;
}

// A link of a type with its text (URL, destination or action body).
void recordLink(_zpdf_doc* doc, int type, int targetPage, const char* text,
                const _zpdf_annot_attributes* attributes, float x1, float y1, float x2, float y2)
{
    // newAnnotation has already reported a failure, so the link is just dropped here.
    _zpdf_annotation* a = newAnnotation(doc, ZPDF_MODULE);
    if (a == nullptr)
        return;
    a->type = type;
    a->targetPage = targetPage;
    setRect(a, x1, y1, x2, y2);
    setAttributes(a, attributes);
    // Link texts are taken as they stand, without keptText, so hexStringMode does not apply to
    // them. A null text is stored as an empty one.
    a->text = zpdfCopy(text != nullptr ? text : "");
    a->textLength = a->text != nullptr ? static_cast<int64_t>(std::strlen(a->text)) : 0;
    commit(doc);
}

// The URL as the text of a JavaScript string between double quotes.
std::string javaScriptString(const char* bytes, int64_t length)
{
    // An unescaped quote or line end would close or break the string literal in the script. Thus
    // a"b becomes a\"b and byte 0x01 becomes \x01, while bytes from 0x80 up pass unchanged. A
    // length of zero gives an empty string.
    std::string out;
    for (int64_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

void writeRect(_zpdf_doc* doc, const _zpdf_annotation* a)
{
    // Coordinates are rounded to whole points: 72.6 is written as 73.
    zpdfPrintf(doc, "/Rect [%.0f %.0f %.0f %.0f]\n", static_cast<double>(a->x1), static_cast<double>(a->y1),
               static_cast<double>(a->x2), static_cast<double>(a->y2));
}

void writeText(_zpdf_doc* doc, const char* bytes, int64_t length, int objectNumber)
{
    // A negative length must not reach the cast, where it would turn into a huge unsigned size.
    zpdfWriteString(doc, bytes, length > 0 ? static_cast<size_t>(length) : 0, objectNumber);
}

// "/Dest [page 0 R destination]\n", or nothing with a report when the page
// was never begun: a reference to an object not in the file would break it.
void writeDest(_zpdf_doc* doc, const _zpdf_annotation* a)
{
    // The page is looked up at writing time, not when the link is recorded, so a link may point
    // forward to a page that is begun later.
    const int target = zpdfPageObjectNumber(doc, a->targetPage);
    if (target == 0) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "Page %d of a link has not been created; link written without destination",
                   a->targetPage);
        return;
    }
    // The stored text follows the page reference as it is: page object 12 with /Fit gives "/Dest
    // [12 0 R /Fit]".
    zpdfPrintf(doc, "/Dest [%d 0 R ", target);
    _zpdf_pdfWrite(doc, a->text != nullptr ? a->text : "");
    _zpdf_pdfWrite(doc, "]\n");
}

// The appearance a widget gets, decided while numbering.
bool hasRectAppearance(const _zpdf_annotation* a)
{
    // A red value of -1 means that no box is drawn, and so does a border width of 0 such as in "[0
    // 0 0]". With neither colour nor border given, the width is 1 and the button gets its box.
    return a->red != -1.0f && _zpdf_getAnnotBorderWidth(a) > 0;
}

int64_t widgetMissing(_zpdf_doc* doc, const char* function, const _zpdf_annotation* a)
{
    // Shared check of the widget writers: 0 means that both the record and its widget block are
    // there, -1 that the lack has been reported.
    if (a == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "%s:Annotation object is null", function);
        return -1;
    }
    if (a->widget == nullptr) {
        // The module named in the report depends on the caller's name as text, so renaming
        // _zpdf_WriteWidgetAnnotation means changing this string too.
        zpdf_Error(doc, 1, std::strcmp(function, "_zpdf_WriteWidgetAnnotation") == 0 ? ZPDF_MODULE : "zpdf",
                   "%s:Widget annotation object is null", function);
        return -1;
    }
    return 0;
}

} // namespace

int zpdfPageObjectNumber(_zpdf_doc* doc, int pageNumber)
{
    // An answer of 0 means that the page was not begun or that the number is below 1. writeDest
    // relies on this to leave the destination out.
    const _zpdf_page_slot* slot = pageNumber >= 1 ? zpdfInitialisedPage(doc, pageNumber) : nullptr;
    return slot != nullptr ? slot->objectNumber : 0;
}

extern "C" {

_zpdf_widget_info* createWidgetAnnotInfo(void)
{
    auto* w = static_cast<_zpdf_widget_info*>(std::calloc(1, sizeof(_zpdf_widget_info)));
    _zpdf_malloc_check(w);
    if (w == nullptr)
        return nullptr;
    // The zeros from calloc would not do as "unset" here, because the writers test for values of 0
    // and up. A highlight of 0, for instance, is black and would switch the focus scripts on.
    w->appearanceObject = -1;
    w->iconKind = -1;
    w->focusObject = -1;
    w->blurObject = -1;
    w->highlight = -1;
    return w;
}

void _zpdf_freeAllAnnotInfos(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return;
    // Slots past annotationCount are not visited, so whatever an uncommitted record owns has to be
    // released by the function that gives it up.
    for (int i = 0; i < doc->annotationCount; ++i)
        freeRecord(&doc->annotations[i]);
    // Pointer, capacity and count are reset together, so a second call finds nothing to free and a
    // new annotation starts a fresh table.
    std::free(doc->annotations);
    doc->annotations = nullptr;
    doc->annotationCapacity = 0;
    doc->annotationCount = 0;
}

void zpdf_rawSetAnnotation(_zpdf_doc* doc, const char* title, const char* text,
                           const _zpdf_annot_attributes* attributes, float x1, float y1, float x2,
                           float y2)
{
    // The raw functions take page coordinates in points, while their counterparts without "raw"
    // convert from the caller's units first and then come here.
    if (doc == nullptr)
        return;
    _zpdf_annotation* a = newAnnotation(doc, "zpdf");
    if (a == nullptr)
        return;
    // The type has to be in place before setAttributes, which picks the default colour by it.
    a->type = kNote;
    setRect(a, x1, y1, x2, y2);
    setAttributes(a, attributes);
    // Title and text both follow hexStringMode, and each keeps its own length because decoded
    // bytes may include zeros.
    a->title = keptText(doc, title, &a->titleLength);
    a->text = keptText(doc, text, &a->textLength);
    commit(doc);
}

void zpdf_setAnnotation(_zpdf_doc* doc, const char* title, const char* text,
                        const _zpdf_annot_attributes* attributes, float x1, float y1, float x2,
                        float y2)
{
    // Both corners are converted as positions, not as a width and height, so (x2, y2) is the
    // opposite corner.
    if (doc != nullptr)
        zpdf_rawSetAnnotation(doc, title, text, attributes, x_Domain2Points(doc, x1), y_Domain2Points(doc, y1),
                              x_Domain2Points(doc, x2), y_Domain2Points(doc, y2));
}

void zpdf_rawSetActionURL(_zpdf_doc* doc, const char* url, const _zpdf_annot_attributes* attributes,
                          float x1, float y1, float x2, float y2)
{
    // The lowest option bit turns the link into a script that launches the URL; without attributes
    // it is a plain URI action.
    if (doc != nullptr)
        recordLink(doc, attributes != nullptr && (attributes->options & 1) ? kScriptURI : kURI, -1, url, attributes,
                   x1, y1, x2, y2);
}

void zpdf_setActionURL(_zpdf_doc* doc, const char* url, const _zpdf_annot_attributes* attributes,
                       float x1, float y1, float x2, float y2)
{
    if (doc != nullptr)
        zpdf_rawSetActionURL(doc, url, attributes, x_Domain2Points(doc, x1), y_Domain2Points(doc, y1),
                             x_Domain2Points(doc, x2), y_Domain2Points(doc, y2));
}

void zpdf_rawSetLinkGoToPage(_zpdf_doc* doc, int page, const char* destination,
                             const _zpdf_annot_attributes* attributes, float x1, float y1,
                             float x2, float y2)
{
    // The page number is stored unchecked, because the page may not exist yet. A missing page
    // shows up when writeDest runs.
    if (doc != nullptr)
        recordLink(doc, kGoTo, page, destination, attributes, x1, y1, x2, y2);
}

void zpdf_setLinkGoToPage(_zpdf_doc* doc, int page, const char* destination,
                          const _zpdf_annot_attributes* attributes, float x1, float y1, float x2,
                          float y2)
{
    if (doc != nullptr)
        zpdf_rawSetLinkGoToPage(doc, page, destination, attributes, x_Domain2Points(doc, x1),
                                y_Domain2Points(doc, y1), x_Domain2Points(doc, x2), y_Domain2Points(doc, y2));
}

void zpdf_rawSetLinkAction(_zpdf_doc* doc, const char* action,
                           const _zpdf_annot_attributes* attributes, float x1, float y1, float x2,
                           float y2)
{
    // The action text lands unchanged between "/A <<" and ">>", so the caller must pass the
    // entries of a valid PDF action dictionary without the outer brackets.
    if (doc != nullptr)
        recordLink(doc, kAction, -1, action, attributes, x1, y1, x2, y2);
}

void zpdf_setLinkAction(_zpdf_doc* doc, const char* action, const _zpdf_annot_attributes* attributes,
                        float x1, float y1, float x2, float y2)
{
    if (doc != nullptr)
        zpdf_rawSetLinkAction(doc, action, attributes, x_Domain2Points(doc, x1), y_Domain2Points(doc, y1),
                              x_Domain2Points(doc, x2), y_Domain2Points(doc, y2));
}

int zpdf_rawIncludeTextFileAsAnnotation(_zpdf_doc* doc, const char* title, const char* path,
                                        const _zpdf_annot_attributes* attributes, float x1,
                                        float y1, float x2, float y2)
{
    if (doc == nullptr)
        return -1;
    FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (file == nullptr) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "cannot open annotation text file: %s", path != nullptr ? path : "null");
        return -1;
    }
    _zpdf_memoryStream* text = zpdf_openMemoryStream();
    char piece[16384];
    size_t got = 0;
    bool stored = text != nullptr;
    // The file is gathered in pieces of up to 16,384 bytes. The first piece that cannot be stored
    // ends the loop, and the part already read is then discarded below.
    while (stored && (got = std::fread(piece, 1, sizeof piece, file)) > 0)
        stored = zpdf_writeMemoryStream(text, piece, static_cast<int32_t>(got)) == 0;
    // The error flag must be read before fclose, after which the FILE may no longer be used. A
    // read error and the end of the file both make fread return 0, and only this flag tells them
    // apart.
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (!stored || readFailed) {
        zpdf_closeMemoryStream(text);
        zpdf_Error(doc, 1, ZPDF_MODULE, "cannot open annotation text file: %s", path);
        return -1;
    }
    // The file's bytes are the note as it stands, also in hexStringMode.
    const int hex = doc->hexStringMode;
    // The mode belongs to the document, so it is put back right after the call; otherwise later
    // texts would be stored undecoded.
    doc->hexStringMode = 0;
    const int before = doc->annotationCount;
    zpdf_rawSetAnnotation(doc, nullptr, reinterpret_cast<const char*>(text->buffer), attributes, x1, y1, x2, y2);
    doc->hexStringMode = hex;
    // zpdf_rawSetAnnotation returns nothing, so a higher count is the sign that the note was
    // added, and its index is the count from before. The record is fetched only now because the
    // table may have moved.
    if (doc->annotationCount > before) {
        _zpdf_annotation* a = &doc->annotations[before];
        // The file may hold zero bytes: the note keeps all of it.
        std::free(a->text);
        a->text = copyBytes(reinterpret_cast<const char*>(text->buffer), static_cast<size_t>(text->length));
        a->textLength = text->length;
        // The note was made with a null title. The real one is stored here, after hexStringMode is
        // back, so a hexadecimal title is still decoded.
        std::free(a->title);
        a->title = keptText(doc, title, &a->titleLength);
    }
    zpdf_closeMemoryStream(text);
    return 0;
}

int zpdf_includeTextFileAsAnnotation(_zpdf_doc* doc, const char* title, const char* path,
                                     const _zpdf_annot_attributes* attributes, float x1, float y1,
                                     float x2, float y2)
{
    if (doc == nullptr)
        return -1;
    // Only the rectangle is converted here; the result code is passed on unchanged.
    return zpdf_rawIncludeTextFileAsAnnotation(doc, title, path, attributes, x_Domain2Points(doc, x1),
                                               y_Domain2Points(doc, y1), x_Domain2Points(doc, x2),
                                               y_Domain2Points(doc, y2));
}

void zpdf_rawSetWidgetAnnotation(_zpdf_doc* doc, int type, const char* action,
                                 const _zpdf_annot_attributes* attributes, const char* iconPath,
                                 int iconKind, float x1, float y1, float x2, float y2,
                                 int highlight)
{
    if (doc == nullptr)
        return;
    // The type is checked before a slot is taken, so a wrong value leaves the table untouched.
    if (!isWidget(type)) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "_zpdf_WriteWidgetAnnotation:Widget annotation type (%d) not handled", type);
        return;
    }
    _zpdf_annotation* a = newAnnotation(doc, ZPDF_MODULE);
    if (a == nullptr)
        return;
    a->type = type;
    setRect(a, x1, y1, x2, y2);
    a->widget = createWidgetAnnotInfo();
    // Leaving without commit is enough here: the slot owns nothing yet and is not counted.
    if (a->widget == nullptr)
        return;
    if (iconPath != nullptr) {
        // Placement flags 3 as for every icon; the image writer marks only
        // 1-bit gray images as stencil masks.
        // The record is looked up by name afterwards: a full table answers 1,
        // which is also an index.
        int index = -1;
        // Both steps must succeed: the image is loaded, then its index is looked up. Otherwise the
        // button is still recorded, but without an icon.
        if (_zpdf_createImage(doc, iconPath, iconKind, 3) >= 0 &&
            _isNewImage(doc, iconPath, doc->currentImage, &index) == 0) {
            a->widget->iconPath = zpdfCopy(iconPath);
            a->widget->iconKind = iconKind;
            // The size then comes from the image, one point for each pixel, and the y2 passed in
            // is replaced too. A 32 by 16 icon at (100, 200) gives the corner (132, 216).
            if (x2 == -1.0f) {
                a->x2 = x1 + static_cast<float>(doc->images[index]->width);
                a->y2 = y1 + static_cast<float>(doc->images[index]->height);
            }
        }
    }
    setAttributes(a, attributes);
    // Flag 0x40 turns the highlight off whatever value is passed; the widget writer tests the same
    // bit when it chooses /Ff. A negative highlight leaves the -1 set at creation.
    if (!(a->flags & 0x40) && highlight >= 0)
        a->widget->highlight = highlight;
    const char* text = action != nullptr ? action : "";
    // An empty URL leaves the text null, and the widget is then written without action and
    // tooltip. A plain kButton ignores the action text.
    if (type == kURIButton && *text != '\0') {
        a->text = zpdfCopy(text);
        a->textLength = static_cast<int64_t>(std::strlen(text));
    } else if (type == kGoToButton) {
        // "page;destination": the page in at most 9 digits, the destination
        // in at most 511 characters; without ";" the destination is /Fit.
        const char* semicolon = std::strchr(text, ';');
        // "12;/XYZ 0 700 0" gives page 12 and destination "/XYZ 0 700 0", while "12" alone gives
        // page 12 and "/Fit".
        const size_t pageLength = semicolon != nullptr ? static_cast<size_t>(semicolon - text) : std::strlen(text);
        char number[10];
        // Nine digits at most reach 999,999,999, which still fits an int, so atoi cannot overflow.
        // Text that is not a number gives page 0, which writeDest later reports as not created.
        std::snprintf(number, sizeof number, "%.*s", static_cast<int>(pageLength < 9 ? pageLength : 9), text);
        a->targetPage = std::atoi(number);
        char destination[512];
        std::snprintf(destination, sizeof destination, "%s", semicolon != nullptr ? semicolon + 1 : "/Fit");
        a->text = zpdfCopy(destination);
        a->textLength = static_cast<int64_t>(std::strlen(destination));
    }
    commit(doc);
}

void zpdf_setWidgetAnnotation(_zpdf_doc* doc, int type, const char* action,
                              const _zpdf_annot_attributes* attributes, const char* iconPath,
                              int iconKind, float x1, float y1, float x2, float y2, int highlight)
{
    if (doc == nullptr)
        return;
    // x2 of -1 asks for the icon's width and stays as it is.
    zpdf_rawSetWidgetAnnotation(doc, type, action, attributes, iconPath, iconKind, x_Domain2Points(doc, x1),
                                y_Domain2Points(doc, y1), x2 == -1.0f ? -1.0f : x_Domain2Points(doc, x2),
                                y_Domain2Points(doc, y2), highlight);
}

float _zpdf_getAnnotBorderWidth(const _zpdf_annotation* a)
{
    // A width of 1 is the answer whenever the border cannot be read, in line with the "[0 0 1]"
    // that _zpdf_WriteAnnotation writes for a link without a border.
    if (a == nullptr || a->border == nullptr)
        return 1.0f;
    char words[3][64] = {};
    // The width is the third word: "[0 0 2]" splits into "[0", "0" and "2]", and the closing
    // bracket is cut off before the number is tested. The limit of 63 matches the 64-byte buffers
    // with their closing zero.
    const int n = std::sscanf(a->border, "%63s %63s %63s", words[0], words[1], words[2]);
    if (n < 3)
        return 1.0f;
    char* third = words[2];
    const size_t length = std::strlen(third);
    if (length > 0 && third[length - 1] == ']')
        third[length - 1] = '\0';
    if (!_zpdf_isNumeric(third))
        return 1.0f;
    return static_cast<float>(std::atof(third));
}

int64_t _zpdf_WriteAnnotation(_zpdf_doc* doc, _zpdf_annotation* a)
{
    // zpdfNumberAnnotations must have run first, since the object number is taken from the record.
    // A result of -1 is a failure; otherwise it is the document's running byte count, not the size
    // of this object.
    if (doc == nullptr || a == nullptr)
        return -1;
    // Buttons go to their own writer, which may add further objects after the annotation itself.
    if (isWidget(a->type))
        return _zpdf_WriteWidgetAnnotation(doc, a);
    _zpdf_FillAndWriteIndirectObjectBegin(doc, a->objectNumber);
    _zpdf_pdfWrite(doc, "<<\n/Type /Annot\n");
    switch (a->type) {
    case kNote:
        _zpdf_pdfWrite(doc, "/Subtype /Text\n");
        writeRect(doc, a);
        _zpdf_pdfWrite(doc, "/T ");
        writeText(doc, a->title, a->titleLength, a->objectNumber);
        _zpdf_pdfWrite(doc, "\n/Contents ");
        writeText(doc, a->text, a->textLength, a->objectNumber);
        _zpdf_pdfWrite(doc, "\n");
        break;
    case kURI:
        _zpdf_pdfWrite(doc, "/Subtype /Link\n");
        writeRect(doc, a);
        _zpdf_pdfWrite(doc, "/A << /S /URI\n/URI ");
        writeText(doc, a->text, a->textLength, a->objectNumber);
        _zpdf_pdfWrite(doc, "\n>>\n");
        break;
    case kScriptURI: {
        _zpdf_pdfWrite(doc, "/Subtype /Link\n");
        writeRect(doc, a);
        _zpdf_pdfWrite(doc, "/A <</S /JavaScript /JS ");
        // The URL passes through two layers: javaScriptString protects it inside the script's
        // quotes, and zpdfWriteString then writes the whole script as a PDF string.
        const std::string script = "app.launchURL(\"" + javaScriptString(a->text, a->textLength) + "\", true);";
        zpdfWriteString(doc, script.data(), script.size(), a->objectNumber);
        _zpdf_pdfWrite(doc, ">>\n");
        break;
    }
    case kGoTo:
        _zpdf_pdfWrite(doc, "/Subtype /Link\n");
        writeRect(doc, a);
        writeDest(doc, a);
        break;
    case kAction:
        _zpdf_pdfWrite(doc, "/Subtype /Link\n");
        writeRect(doc, a);
        _zpdf_pdfWrite(doc, "/A <<\n");
        _zpdf_pdfWrite(doc, a->text);
        _zpdf_pdfWrite(doc, "\n>>\n");
        break;
    default:
        break;
    }
    // One border entry is written, the style first if there is one. The style text holds just
    // dictionary entries and gets its brackets here, while the border text brings its own square
    // ones.
    if (a->borderStyle != nullptr) {
        _zpdf_pdfWrite(doc, "/BS <<\n");
        _zpdf_pdfWrite(doc, a->borderStyle);
        _zpdf_pdfWrite(doc, "\n>>\n");
    } else if (a->border != nullptr) {
        _zpdf_pdfWrite(doc, "/Border ");
        _zpdf_pdfWrite(doc, a->border);
        _zpdf_pdfWrite(doc, "\n");
    } else {
        _zpdf_pdfWrite(doc, "/Border [0 0 1]\n");
    }
    zpdfPrintf(doc, "/C [%.4f %.4f %.4f]\n/F %d\n", static_cast<double>(a->red), static_cast<double>(a->green),
               static_cast<double>(a->blue), a->flags);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return static_cast<int64_t>(doc->bytesWritten);
}

int64_t _zpdf_WriteWidgetAnnotation(_zpdf_doc* doc, _zpdf_annotation* a)
{
    if (doc == nullptr)
        return -1;
    if (widgetMissing(doc, "_zpdf_WriteWidgetAnnotation", a) < 0)
        return -1;
    if (!isWidget(a->type)) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "_zpdf_WriteWidgetAnnotation:Widget annotation type (%d) not handled", a->type);
        return -1;
    }
    const _zpdf_widget_info* w = a->widget;
    // The annotation object is finished before the scripts and the appearance are written, because
    // indirect objects cannot be nested. The dictionary refers to them by the numbers assigned
    // earlier.
    _zpdf_FillAndWriteIndirectObjectBegin(doc, a->objectNumber);
    _zpdf_pdfWrite(doc, "<<\n/Type /Annot\n/Subtype /Widget\n");
    writeRect(doc, a);
    std::string tooltip;
    if (a->type == kURIButton && a->text != nullptr && a->textLength > 0) {
        _zpdf_pdfWrite(doc, "/A << /S /URI\n/URI ");
        writeText(doc, a->text, a->textLength, a->objectNumber);
        _zpdf_pdfWrite(doc, "\n>>\n");
        // The URL doubles as the tooltip, cut to its first 255 bytes.
        tooltip.assign(a->text, static_cast<size_t>(a->textLength < 255 ? a->textLength : 255));
    } else if (a->type == kGoToButton) {
        writeDest(doc, a);
        tooltip = "Page " + std::to_string(a->targetPage);
    }
    zpdfPrintf(doc, "/F %d\n/H /N\n", a->flags);
    // The condition must match the one in zpdfNumberAnnotations, which gives these two numbers
    // only to widgets with a highlight.
    if (w->highlight >= 0)
        zpdfPrintf(doc, "/AA << /Fo %d 0 R /Bl %d 0 R>>\n", w->focusObject, w->blurObject);
    zpdfPrintf(doc, "/FT /Btn\n/Ff %d\n/T ", (a->flags & 0x40) ? 65537 : 65536);
    // The object number makes the field name unique in the document. _zpdf_writeJSAction builds
    // the same "Button_" name to find the field, so both places must change together.
    const std::string field = "Button_" + std::to_string(a->objectNumber);
    zpdfWriteString(doc, field.data(), field.size(), a->objectNumber);
    _zpdf_pdfWrite(doc, "\n");
    if (!tooltip.empty()) {
        _zpdf_pdfWrite(doc, "/TU ");
        zpdfWriteString(doc, tooltip.data(), tooltip.size(), a->objectNumber);
        _zpdf_pdfWrite(doc, "\n");
    }
    // The same form object serves as the button's icon and as its normal appearance. A value of -1
    // means that none was numbered, and both entries are left out.
    if (w->appearanceObject >= 0)
        zpdfPrintf(doc, "/MK << /BC 0 /I %d 0 R /TP 1>>\n/AP <</N %d 0 R >>\n", w->appearanceObject,
                   w->appearanceObject);
    _zpdf_pdfWrite(doc, ">>\n");
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    // Exactly the objects referred to above follow: two scripts if there is a highlight, then
    // either the icon form or the rectangle form.
    if (w->highlight >= 0 && _zpdf_writeJSAction(doc, a) < 0)
        return -1;
    if (w->iconPath != nullptr && w->appearanceObject >= 0)
        return _zpdf_WriteIcon(doc, a);
    if (w->appearanceObject >= 0)
        return _zpdf_WriteRectAS(doc, a);
    return static_cast<int64_t>(doc->bytesWritten);
}

int64_t _zpdf_writeJSAction(_zpdf_doc* doc, _zpdf_annotation* a)
{
    if (doc == nullptr)
        return -1;
    if (widgetMissing(doc, "_zpdf_writeJSAction", a) < 0)
        return -1;
    // The colour is packed with red in the low byte, then green, then blue: 0x0080FF gives 1.0000,
    // 0.5020, 0.0000.
    const int h = a->widget->highlight;
    char colour[96];
    std::snprintf(colour, sizeof colour, "[\"RGB\", %.4f, %.4f, %.4f]", (h & 0xFF) / 255.0,
                  ((h >> 8) & 0xFF) / 255.0, ((h >> 16) & 0xFF) / 255.0);
    const std::string field = "var f = this.getField(\"Button_" + std::to_string(a->objectNumber) + "\");\r";
    // Gaining the focus outlines the button in the highlight colour; losing it makes the outline
    // transparent again. The fill is transparent in both, so it does not cover what lies beneath.
    const std::string focus = field + "f.strokeColor = " + colour + ";\rf.fillColor = color.transparent;\r";
    const std::string blur = field + "f.strokeColor = color.transparent;\rf.fillColor = color.transparent;\r";
    // Numbers and scripts are paired by position, in the order that the /Fo and /Bl entries
    // expect.
    const int numbers[2] = {a->widget->focusObject, a->widget->blurObject};
    const std::string* scripts[2] = {&focus, &blur};
    for (int i = 0; i < 2; ++i) {
        _zpdf_FillAndWriteIndirectObjectBegin(doc, numbers[i]);
        _zpdf_pdfWrite(doc, "<<\n/S /JavaScript\n/JS ");
        zpdfWriteString(doc, scripts[i]->data(), scripts[i]->size(), numbers[i]);
        _zpdf_pdfWrite(doc, "\n>>\n");
        _zpdf_FillAndWriteIndirectObjectEnd(doc);
    }
    return static_cast<int64_t>(doc->bytesWritten);
}

int64_t _zpdf_WriteIcon(_zpdf_doc* doc, _zpdf_annotation* a)
{
    if (doc == nullptr)
        return -1;
    if (widgetMissing(doc, "_zpdf_WriteIcon", a) < 0)
        return -1;
    const _zpdf_widget_info* w = a->widget;
    // The lookup depends on currentImage, which later images may have changed, so it goes back to
    // 0 for kinds other than 3. The document keeps that 0 afterwards.
    if (w->iconKind != 3)
        doc->currentImage = 0;
    int index = -1;
    // The image must already be in the document, loaded when the button was recorded; nothing is
    // loaded here. The index is checked against the table before it is used.
    if (w->iconPath == nullptr || _isNewImage(doc, w->iconPath, doc->currentImage, &index) != 0 || index < 0 ||
        index >= doc->imageCount) {
        zpdf_Error(doc, 1, ZPDF_MODULE, "_zpdf_WriteIcon:Icon image %s is not in the document",
                   w->iconPath != nullptr ? w->iconPath : "null");
        return -1;
    }
    const _zpdf_image* image = doc->images[index];
    const double width = static_cast<double>(a->x2) - a->x1;
    const double height = static_cast<double>(a->y2) - a->y1;
    char content[512];
    // PDF draws an image into a unit square, so scaling by the rectangle's width and height
    // stretches it over the whole button, whatever its own proportions.
    const int length = std::snprintf(content, sizeof content, "q\n1 0 0 1 0 0 cm\n%.2f 0 0 %.2f 0 0 cm\n/%s Do\nQ",
                                     width, height, image->resourceName);
    _zpdf_FillAndWriteIndirectObjectBegin(doc, w->appearanceObject);
    // /Length and the byte count given to _zpdf_WriteStream come from the same variable and must
    // stay equal, or readers would look for the end of the stream in the wrong place.
    zpdfPrintf(doc, "<< /Length %d /Type /XObject /Subtype /Form /BBox [ 0 0 %f %f ]\n", length, width, height);
    zpdfPrintf(doc,
               "/FormType 1 /Matrix [ 1 0 0 1 0 0] /Resources << /XObject << /%s %d 0 R >> /ProcSet [ /PDF /ImageC ] >> >>",
               image->resourceName, image->objectNumber);
    _zpdf_WriteStream(doc, reinterpret_cast<unsigned char*>(content), static_cast<size_t>(length),
                      w->appearanceObject, 0);
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return static_cast<int64_t>(doc->bytesWritten);
}

int64_t _zpdf_WriteRectAS(_zpdf_doc* doc, _zpdf_annotation* a)
{
    if (doc == nullptr)
        return -1;
    if (widgetMissing(doc, "_zpdf_WriteRectAS", a) < 0)
        return -1;
    const double w = _zpdf_getAnnotBorderWidth(a);
    const double width = static_cast<double>(a->x2) - a->x1;
    const double height = static_cast<double>(a->y2) - a->y1;
    char content[512];
    // A line is stroked half on either side of its path, so the rectangle is moved in by half the
    // width to stay inside /BBox. For a 100 by 20 button with width 2 the path is "1 1 98 18 re".
    const int length = std::snprintf(content, sizeof content,
                                     "q\n1 0 0 1 0 0 cm\n%f w\n%.4f %.4f %.4f RG\n%.4f %.4f %.4f %.4f re\nS\nQ\n", w,
                                     static_cast<double>(a->red), static_cast<double>(a->green),
                                     static_cast<double>(a->blue), w / 2, w / 2, width - w, height - w);
    const int number = a->widget->appearanceObject;
    _zpdf_FillAndWriteIndirectObjectBegin(doc, number);
    zpdfPrintf(doc, "<< /Length %d /Subtype /Form ", length);
    zpdfPrintf(doc, "/BBox [ 0 0 %f %f ] /Resources << /ProcSet [ /PDF ] ", width, height);
    // The first pair of brackets closes /Resources and the second the stream dictionary, which
    // must be complete before the stream data.
    _zpdf_pdfWrite(doc, ">> >>\n");
    _zpdf_WriteStream(doc, reinterpret_cast<unsigned char*>(content), static_cast<size_t>(length), number, 0);
    _zpdf_FillAndWriteIndirectObjectEnd(doc);
    return static_cast<int64_t>(doc->bytesWritten);
}

} // extern "C"

void zpdfNumberAnnotations(_zpdf_doc* doc, int* next)
{
    // Numbers are given out before anything is written, because page and widget dictionaries refer
    // to objects that come later in the file. Starting from 20, a button with highlight and icon
    // takes 20 to 23, and a plain link takes one number.
    for (int i = 0; i < doc->annotationCount; ++i) {
        _zpdf_annotation* a = &doc->annotations[i];
        a->objectNumber = (*next)++;
        _zpdf_widget_info* w = a->widget;
        if (!isWidget(a->type) || w == nullptr)
            continue;
        if (w->highlight >= 0) {
            w->focusObject = (*next)++;
            w->blurObject = (*next)++;
        }
        // A number is taken only if _zpdf_WriteWidgetAnnotation will write the object: an icon
        // comes first, otherwise a visible border. The -1 tells that writer to leave the
        // appearance out.
        w->appearanceObject = w->iconPath != nullptr || hasRectAppearance(a) ? (*next)++ : -1;
    }
}

int zpdfWriteAnnotations(_zpdf_doc* doc)
{
    int result = 0;
    // A failure is remembered but does not stop the loop, so the remaining annotations still get
    // their objects.
    for (int i = 0; i < doc->annotationCount; ++i)
        if (_zpdf_WriteAnnotation(doc, &doc->annotations[i]) < 0)
            result = -1;
    return result;
}

void zpdfWritePageAnnots(_zpdf_doc* doc, const _zpdf_page_info* info)
{
    // A page with neither kind of annotation gets no /Annots entry.
    if (info == nullptr || (info->annotationRefCount == 0 && info->extraAnnotationObjects == nullptr))
        return;
    _zpdf_pdfWrite(doc, "/Annots [ ");
    // This list holds indexes into the annotation table, turned into object numbers here, so the
    // numbering must be done by now. Indexes outside the table are skipped.
    for (const _zpdf_index_node* n = info->annotationRefs; n != nullptr; n = n->next)
        if (n->index >= 0 && n->index < doc->annotationCount)
            zpdfPrintf(doc, "%d 0 R ", doc->annotations[n->index].objectNumber);
    // The nodes of this second list already hold object numbers and are written without a lookup.
    for (const _zpdf_index_node* n = info->extraAnnotationObjects; n != nullptr; n = n->next)
        zpdfPrintf(doc, "%d 0 R ", n->index);
    _zpdf_pdfWrite(doc, "]\n");
}
