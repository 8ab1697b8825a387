// zorPDFDoc: the PDF engine's document with what our input reads of it
// besides its pages: the information dictionary as texts in the engine's
// text encoding, the XMP metadata and the document's open action, and the
// kinds of actions as our logs and counts know them.
#ifndef ZORPDFDOC_H
#define ZORPDFDOC_H

#include <cstddef>
#include <memory>
#include <optional>

#include <poppler/Link.h>
#include <poppler/PDFDoc.h>
#include <poppler/goo/GooString.h>

class zorPDFDoc : public PDFDoc {
public:
    // The information entries, in the slots of the information record.
    enum InfoProperty {
        INFO_TITLE = 0,
        INFO_AUTHOR,
        INFO_SUBJECT,
        INFO_KEYWORDS,
        INFO_CREATOR,
        INFO_PRODUCER,
        INFO_CREATION_DATE,
        INFO_MOD_DATE,
        INFO_TRAPPED,
        INFO_COUNT
    };
    // Action kinds: the engine's GoTo to Hide, then ours; any other action
    // is Unknown.
    enum ActionKind {
        ACTION_GOTO = 0,
        ACTION_GOTOR = 1,
        ACTION_LAUNCH = 2,
        ACTION_URI = 3,
        ACTION_NAMED = 4,
        ACTION_MOVIE = 5,
        ACTION_JAVASCRIPT = 6,
        ACTION_SUBMIT_FORM = 7,
        ACTION_HIDE = 8,
        ACTION_SOUND = 9,
        ACTION_RENDITION = 10,
        ACTION_THREAD = 11,
        ACTION_SET_OCG_STATE = 12,
        ACTION_TRANSITION = 13,
        ACTION_GOTO_3D_VIEW = 14,
        ACTION_EMBEDDED_GOTO = 15,
        ACTION_UNKNOWN = 16
    };

    // The file by name, or a stream the document takes over.
    explicit zorPDFDoc(std::unique_ptr<GooString> fileName, const std::optional<GooString>& ownerPassword = {},
                       const std::optional<GooString>& userPassword = {});
    explicit zorPDFDoc(BaseStream* stream, const std::optional<GooString>& ownerPassword = {},
                       const std::optional<GooString>& userPassword = {});
    ~zorPDFDoc();
    zorPDFDoc(const zorPDFDoc&) = delete;
    zorPDFDoc& operator=(const zorPDFDoc&) = delete;

    // The catalogue's OpenAction when it is an action dictionary; null for
    // none or a destination array.
    LinkAction* getDocOpenAction() const { return docOpenAction.get(); }

    // Collects the information entries (texts converted to the engine's
    // text encoding, Trapped as its name); no record when none was found.
    void processInfo();
    // Null without a record; the record's nine slots otherwise.
    char* const* getInfoProperties() const { return hasInfo ? infoProperties : nullptr; }
    // The slot's text, null for another value or without a record.
    const char* getInfoProperty(int property) const;
    // A PDF text (UTF-16BE after FE FF, else PDFDocEncoding) in the engine's
    // text encoding: a malloc'ed text, the caller's; null for a missing or
    // empty text or one that gives nothing.
    static char* fetchStringCValue(const GooString* text);

    // Reads the catalogue's XMP metadata stream.
    void processMetaDataStream();
    const char* getMetaDataStream() const { return metaDataStream ? metaDataStream->c_str() : nullptr; }

    // The kind of an action (ActionKind); ACTION_UNKNOWN for null.
    static int getActionKind(const LinkAction* action);
    // The engine's catalogue keeps every page it has made to the
    // document's end (page dictionaries, annotations: some 2.5 KB a page).
    // Lets the pages before page n go, for a reader that never comes back
    // to them: the catalogue answers null for them afterwards. The number
    // of pages let go.
    int releasePagesBefore(int n);

private:
    void readDocOpenAction();
    void freeInfo();

    std::unique_ptr<LinkAction> docOpenAction;
    char* infoProperties[INFO_COUNT] = {};
    bool hasInfo = false;
    // Pages of the catalogue let go before this index.
    size_t releasedPages = 0;
    std::unique_ptr<GooString> metaDataStream;
};

#endif
