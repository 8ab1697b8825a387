// zorAFPVisitor: writes the document model as an AFP (MO:DCA) print stream.
// The visitor never writes bytes itself: it builds objects of the AFP writer
// library (spool, document, page groups, pages) and lets the library write
// them. One spool holds everything between the first initializeDoc and the
// next cleanup; a page leaves memory when the spool is flushed at its end.
#ifndef ZORAFPVISITOR_H
#define ZORAFPVISITOR_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The writer's headers come whole: a bare forward declaration of its page
// class would change what its group headers declare.
#include "Document.h"
#include "Page.h"
#include "ResFont.h"
#include "Spool.h"
#include "zorVisitor.h"

class zorStream;
class zorCodePage;
class zorFileInfo;
class zorPagePageGroupIndex;
class zorResPSEG;
class zorSpillFile;
struct tagZOR_PHYSICAL_FONT_FILE_NAME;
namespace zor {
class Error;
class Image;
class ResFont;
namespace afp {
class GOCA;
class GOCAOrder;
class ImImage;
class IncludeObject;
class LineAtCPOrder;
class ResFormMap;
class IOCAImage;
class ResourceGroup;
class Text;
}
}
namespace de {
namespace tovi {
namespace ips {
class FontHeader;
}
}
}

// The colour an AFP text or rule carries: a colour space of the writer's
// drawables (0 none, 1 RGB, 2 CMYK, 3 highlight, 4 CIELab, 5 standard OCA)
// and its value.
struct _zorAFPColor {
    int colorSpace = 0;
    int64_t color = 0;
};

class zorAFPVisitor : public zorVisitor {
public:
    // Compliance levels: MO:DCA-P, MO:DCA IS/1, MO:DCA IS/2.
    enum { LEVEL_MODCAP = 2, LEVEL_MODCAIS1 = 3, LEVEL_MODCAIS2 = 4 };

    zorAFPVisitor();
    ~zorAFPVisitor() override;
    zorAFPVisitor(const zorAFPVisitor&) = delete;
    zorAFPVisitor& operator=(const zorAFPVisitor&) = delete;

    // AFP output has no page offset.
    void setPageOffset(tagSIZE) override;
    void writePageUsedResource(zorRes*) override {}
    bool isInitialized() override { return initialized; }
    bool writesStandardOutput() const override;

    // -1 for a null document, else 0.
    int initializeDoc(zorDocument* document) override;
    void initializePage(zorPage* page) override;
    void setCoordinateSystemAxisOrigin() override;
    void writeWatermark() override {}

    // Places an overlay, page segment or object container: -1 without a
    // page, 2 when the model is to write the resource's objects itself,
    // else 1.
    int writeObjectReference(zorIncludedRes* resource, bool medium) override;
    // Makes the resource travel in the resource group: -1 for none, else 0.
    int writeIndirectObjectReference(zorIncludedRes* resource) override;
    int writeIndirectObjectReference(zorMappedRes* resource) override;
    void writeLineListObject(zorLineListObject*) override {}
    void writeCurveObject(zorCurveObject* curve) override;
    void addCurvePoint(float x, float y, bool connected) override;
    void beginControlObject(zorBeginControlObject* control) override;
    void endControlObject(zorEndControlObject* control) override;
    void beginGOCAObject(zorGOCAObject*) override {}
    void endGOCAObject(zorGOCAObject*) override {}
    void beginAreaObject(zorAreaObject* area) override;
    void endAreaObject(zorAreaObject* area) override;
    void writeTextObject(zorTextObject* text) override;
    void writeLineObject(zorLineObject* line) override;
    void writeImageObject(zorImageObject* image) override;
    void writeCellObject(zorCell*) override {}
    void writeAFPObject(zorAFPObject* object) override;
    // Figures GOCA output does not draw: one warning per kind and document.
    void writeBarcodeObject(zorBarcodeObject*) override;
    void writeBoxObject(zorBoxObject*) override;
    void writeFilletObject(zorFilletObject*) override;
    void writeFullArcObject(zorFullArcObject*) override;
    void writeMarkerObject(zorMarkerObject*) override;
    void writePartialArcObject(zorPartialArcObject*) override;
    void writeNOP(zorNOP* nop, bool) override;
    void writeTiffObject(zorTiffObject*) override {}
    void writeIntContainerObject(zorContainerObject* container) override;
    // A script's PNG or BMP picture, which no include classifies, written as
    // an IOCA image at the container's place and size; false when its
    // picture cannot be read.
    bool writeContainerAsIOCA(zorContainerObject* container);
    void writeExtContainerObject(zorContainerObject*) override {}
    void writeAnnotationObject(zorAnnotationObject*) override {}

    void finalizePage() override;
    void writeIndex(zorDocument*) override {}
    void writeAttachments(zorDocument*) override {}
    void finalizeDoc() override;
    // Finishes the output. A failure while the spool is finalised no longer
    // passes for success: the spool is released and E201 is raised.
    void cleanup() override;
    // Only bilevel images, uncompressed or in a fax coding, pass as they
    // are; other compressions raise E018.
    bool isProcessable(_zorImgInfo* info) override;

    // The font report of a text's font in the object log.
    void logFontDetails(zorTextObject* text, zorMappedRes* mapped, zorAFPFont* font, bool output) override;
    void displayIOCAImage(zorImageObject* image) override;
    void displayRasterImage(zorImageObject* image) override;
    void displayDIBImage(zorImageObject* image) override;

    // ---- rotation, comments and index tags (zorAFPVisitorPageExtras.cpp)
    // "PGROT000", "PGROT090", "PGROT180", "PGROT270"; "" for other values.
    static const char* getMediumMapName(int rotation);
    // The form definition "TOVIFORM" of the rotation medium maps, made in
    // the resource group on first need; null without a group.
    zor::afp::ResFormMap* chkAndcreatePageRotationFormMap();
    void chkAndAddRotationMediumMap(zor::afp::ResFormMap* form, int rotation);
    void addInfoComments(zor::afp::Document* document, zorDocument* model);
    void addDocumentComments(zor::afp::Document* document, zorDocument* model);
    void addPageComments(zor::afp::Page* page, zorPage* model);
    void addDocIndexToPageGroup(zorDocument* document);

    // ---- graphics (zorAFPVisitorGraphics.cpp); each adds nothing without
    // an open graphics object.
    void addGOCALineOrder(_zorFloatPoint start, _zorFloatPoint end, long unitsPerInch);
    void addGOCALineAtCPOrder(_zorFloatPoint start, _zorFloatPoint end, long unitsPerInch);
    void addGOCAColorOrder(int colorSpace, int64_t color);
    void addGOCALineWidthOrder(float width, long unitsPerInch);
    void addGOCALineTypeOrder(int lineType);
    void addGOCAPatternSymbolOrder(zorAreaObject* area);
    // The piece of the dash pattern the start offset falls in: its place in
    // the pattern's cycle (twice its lengths when they are odd in number;
    // the length is that place modulo the count), whether it is a dash, and
    // the part of it left to draw (-1 for none).
    static int getStartDashLength(const float* dashes, int count, int startPos, float* length,
                                  unsigned char* isDash, int* index);
    zor::afp::GOCA* getCurrentGOCA() const { return currentGOCA; }

    // ---- images (zorAFPVisitorImages.cpp)
    // The IOCA object of an image's AFP output data; the caller owns it.
    zor::afp::IOCAImage* createIOCAImage(zorImageObject* image, unsigned char* data, unsigned long length,
                                         bool scaleToPage);
    zor::afp::ImImage* createIMRasterImage(zorImageObject* image);
    // An IM image of the image's whole data (GOCA images of page segments).
    zor::afp::ImImage* createIMRasterImage2(zorImageObject* image);
    // Copies an overlay's or page segment's file into the resource group:
    // 1 added, 0 already there, below 0 when it cannot be.
    int addResourceFileToResourceGroup(zorIncludedRes* included, int type);
    // Carries an object container (a TrueType font, an included picture) in
    // the resource group under its name, with its full name when it has
    // one: 1 added, 0 already there, below 0 when it holds no data of a
    // kind an Object Classification names or there is no group.
    int addObjectContainerToResourceGroup(zorRes* container, const char* name, const char* fullName);
    // A picture file's bytes as an object container resource of the
    // output's resource group, named as the container; -1 when the file
    // cannot be read.
    int addFileContainerToResourceGroup(zorContainerObject* container, int objectClass);
    void createAndAddPageSegmentToResourceGroup(zorIncludedRes* included);
    int addPageSegmentObjectsToPage(zorResPSEG* segment, float x, float y);
    bool hasImageTobeSkipped(zorImageObject* image);
    // A single pel over its object area, written as a rule of its colour.
    void writeImageAsLineObject(zorImageObject* image);
    bool isImgColorSOCA(zorImageObject* image);
    // The first page segment file of the output folder whose extension is
    // the given text (any case); null when none.
    const char* getResourceFilename(const char* extension);
    // 0 when the group holds the image's page segment, else below 0.
    int chkAndAddPageSegmentToResourceGroup(zorImageObject* image);

    // In file creation mode DOC_COLD each page is written to a file of its
    // own in the TempPath folder, copied into the output at its place.
    void savePageAsFileObject();

    void resetPageNo() { currentPageNo = 0; }
    void setCurrentPageNo(int n) { currentPageNo = n; }

    int getComplianceLevel() const { return complianceLevel; }
    int getPageType() const { return pageType; }
    zor::afp::Spool* getSpool() const { return spool; }
    zor::afp::Document* getAFPDocument() const { return afpDocument; }
    zor::afp::PageGroup* getPageGroup() const { return pageGroup; }
    zor::afp::Page* getAFPPage() const { return afpPage; }

    // A value in AFP units for a 16-bit field, truncated toward zero; a
    // value the field cannot hold (or no number) raises E201.
    static short toShort(double value);
    static unsigned short toUShort(double value);
    // The variable space increment of a blank advance in AFP units: an
    // advance below zero (word spacing that sets the next word back over
    // the blank) goes as none, the closest the unsigned field holds, rather
    // than fail the document.
    static unsigned short blankIncrement(double advance);

    // AFPComplianceLevel: "modcais1" 3, "modcais2" 4 (either case), else 2.
    static int complianceLevelOf(const char* option);
    // The writer library's log level of the run's log mask: 0 for none.
    static unsigned int libraryLogLevelOf(uint32_t mask);

    // ---- resource group (zorAFPVisitorResources.cpp)
    // Makes the resource group the ResourceGroup option asks for: none for
    // "0", the run's group for "1", the output's own group for "n".
    void chkAndCreateResourceGroup();
    zor::afp::ResourceGroup* getResourceGroup() const { return resourceGroup; }

    // ---- fonts (zorAFPVisitorResources.cpp)
    // The writer's font resource of a text font, with the font's resource
    // files put into the resource group; null without a physical entry.
    zor::ResFont* getAFPResFont(zorAFPFont* font);
    zor::ResFont* getAFPResFont(zorAFPFont* font, tagZOR_PHYSICAL_FONT_FILE_NAME* entry);
    // The font resource of a text font without physical entry (a font not
    // found): its names only, nothing carried. Null without names.
    zor::ResFont* getUnmappedResFont(zorAFPFont* font, const char* codePage);
    // The printer's resident outline font that stands for a font the output
    // cannot name otherwise; null only without a font.
    // A code page other than code page 500 may be named (the euro's 1148);
    // a horizontal scale (1440ths, 0 none) draws it narrower or wider.
    zor::ResFont* getResidentResFont(zorAFPFont* font, const char* codePage = nullptr, unsigned short scale = 0);
    // The resident character set family that stands for a font ("CZH",
    // "CZN", "CZ4"), and the standard font whose widths it has ("Helvetica",
    // "Times", "Courier").
    static const char* residentFamilyOf(zorAFPFont* font);
    static const char* residentStandardOf(zorAFPFont* font);
    // The resident outline font of a family ("CZH", "CZN", "CZ4"), style,
    // size in points, character rotation, code page (null: code page 500)
    // and horizontal scale, made once a run.
    zor::ResFont* residentResFont(const char* family, bool bold, bool italic, float size, short rotation,
                                  const char* codePage = nullptr, unsigned short scale = 0);
    // The font resource of a TrueType font the input carries as an object
    // container and shows UTF-16 text in: mapped by Map Data Resource under
    // its full name, the container carried in the resource group. Null when
    // the font or its text cannot go that way.
    zor::ResFont* getDataObjectResFont(zorTextObject* text, zorAFPFont* font);
    // Puts the object container of a data-object font into the resource
    // group under its name and full name; false when it cannot go there.
    bool carryDataObjectFont(zorAFPFont* font);
    // The font resource of a TrueType font file that carries a text whose
    // letters the resident fonts' code page lacks: the file the font search
    // finds for the text's font (its family, bold, italic: ExtFontPath and
    // the mapping definition first, then the system's fonts), carried once
    // per resource group as an object container, mapped by Map Data
    // Resource under its full name and shown in UTF-16BE. Null when no such
    // file can be had: the text's letters are then noted under its font, so
    // that the page fails with E020 at its end.
    zor::ResFont* getCarriedResFont(zorTextObject* text, zorAFPFont* font, int lettersOutside);
    // The font resource of a TrueType font the page names without carrying
    // it and whose widths no resident font has ("DejaVu Sans"; "Segoe UI",
    // which the system draws in a stand-in), for a text the resident fonts'
    // code page holds: the font as the system draws it travels, so that the
    // text keeps its face (and its room) as PDF and raster output draw it.
    // Null for any other font, or when the file cannot travel.
    zor::ResFont* getStandInResFont(zorTextObject* text, zorAFPFont* font);
    // The TrueType file a font is carried in: its path, data, full name and
    // the eight-character name of its container (and the advances of the
    // characters measured in it, in ems, and whether its character map gives
    // them a glyph); null when none is at hand.
    struct CarriedFontFile {
        std::string path;
        std::string fullName;
        std::string name;
        std::vector<unsigned char> data;
        mutable std::map<uint32_t, double> advances;
        mutable std::map<uint32_t, bool> glyphs;
    };
    // The file a font's text with those characters is carried in: the
    // font's own, Liberation Serif for Symbol, else a system font that holds
    // every character; null when none does.
    const CarriedFontFile* carriedFileFor(zorAFPFont* font, const std::vector<uint32_t>& characters);
    // The characters' width in a carried file, in ems.
    static double carriedWidth(const CarriedFontFile& file, const std::vector<uint32_t>& characters);
    // The horizontal scale (1440ths of an inch; 0 for none) that narrows a
    // text carried in a file standing in for its font into the room the
    // page gives it.
    unsigned short fittedScale(zorTextObject* text, zorAFPFont* font, const CarriedFontFile* file,
                               const std::vector<uint32_t>& characters);
    const CarriedFontFile* carriedFontFileOf(zorAFPFont* font);
    // The same for a face by name, bold and italic; a font of the document
    // (may be null) is searched first by the font search's rules.
    const CarriedFontFile* carriedFontFileOf(const char* face, bool bold, bool italic, zorAFPFont* font);
    // The system's TrueType file that holds every one of the characters
    // (DejaVu Sans where it does); null when none does.
    const CarriedFontFile* carriedFontFileCovering(const std::vector<uint32_t>& characters);
    // Names a carried file found for a face: its full name and container.
    const CarriedFontFile* nameCarriedFile(CarriedFontFile& file, const char* face);
    // The font resource of a carried file for characters at a size and
    // character rotation; null, with the letters noted under the described
    // font, when the file cannot travel or lacks a glyph.
    zor::ResFont* carriedResFont(const CarriedFontFile* file, const std::string& described,
                                 const std::vector<uint32_t>& characters, int lettersOutside, float size,
                                 short rotation, unsigned short scale = 0);
    // Puts a carried font's container into the resource group once; false
    // when there is no group to hold it.
    bool addCarriedFontToResourceGroup(const CarriedFontFile& file);
    // ---- outline programs of PDF input (zorAFPVisitorConvertedFonts.cpp)
    // A Type 1 or CFF program the input embeds, carried as a TrueType font
    // made of the glyphs the document shows.
    struct ConvertedProgram;
    // The font resource of such a program for a text whose every glyph it
    // holds, with the text's UTF-16 kept for runEBCDIC; null for any other
    // font or text, which then goes the ways of the font's substitute.
    zor::ResFont* getConvertedResFont(zorTextObject* text, zorAFPFont* font);
    // The horizontal size of a run's font as the page scales it (Tz), in
    // twentieths of a point; 0 for the font's own proportions.
    static unsigned short horizontalScaleOf(zorTextObject* text, float size);
    // The program of a file, read and named once a document; null when the
    // file holds none that can be converted (reported once with W037).
    ConvertedProgram* convertedProgramOf(const char* file, zorAFPFont* font);
    bool isConvertedFont(const zor::ResFont* resource) const;
    // Puts the document's converted fonts into the resource group; the
    // failure, or "".
    std::string addConvertedFonts();
    // A TrueType font file (glyph outlines, not a collection) whose
    // character map has a Unicode subtable, so that UTF-16 text selects its
    // glyphs; a damaged file is none.
    static bool isUnicodeTrueType(const std::vector<unsigned char>& font);
    // How many of the characters (blanks and controls aside) a TrueType
    // font's Unicode character map gives no glyph.
    static int lettersWithoutGlyph(const std::vector<unsigned char>& font, const std::vector<uint32_t>& characters);
    // The same for a carried file: every text run of a page asks it again,
    // so each character is looked up in the file once a run.
    static int lettersWithoutGlyph(const CarriedFontFile& file, const std::vector<uint32_t>& characters);
    // A name of a TrueType font's name table (4: the full name) in ASCII,
    // other characters as '?'; empty when it has none.
    static std::string trueTypeName(const std::vector<unsigned char>& font, uint16_t id);

    // ---- colour and text (zorAFPVisitorText.cpp)
    // The colour an object's text or rule is written with; the caller
    // deletes the record. Null for a null object.
    _zorAFPColor* evaluateAFPColor(zorGraphicObject* object);
    void setTextColor(zorTextObject* text, zor::afp::Text* afpText);
    // The text in EBCDIC through the font's code page (new[]), or null.
    unsigned char* getEBCDIC(zorTextObject* text);

private:
    void openSpool(zorDocument* document);
    void setProfileCompliance();
    // The output folder's page segment file of the image's data, or "".
    std::string pageSegmentFileOf(zorImageObject* image);
    // The font log of a written text: the font when it changed, then the
    // text's place.
    void logTextFont(zorTextObject* text, zorAFPFont* font);
    // The pool's character-set font of a text's font; the font itself when
    // the pool has none.
    zorAFPFont* characterSetFontOf(zorTextObject* text, zorAFPFont* font);
    void attachLibraryLoggers();
    void setDocumentCodePage();
    // The .rgp file of the output's own group, empty when there is none.
    std::string resourceGroupFileName(std::string* groupName) const;
    // Copies a resource file into the resource group under its name: 1
    // added, 0 already there; -1 no name, -2 no group, -3 no file.
    int addFileResource(const char* name, const char* file, int type);
    // A font's size in points.
    static float sizeOf(zorAFPFont* font);
    zor::ResFont* newResFont(zorAFPFont* font, float size);
public:
    // The Type 3 fonts the input built, converted into AFP character sets
    // (named by their representation's id) and code pages and added to the
    // resource group once; done when the run's pages are written.
    void addGlobalType3Fonts();
    // Names the glyphs of a Type 3 representation "VMRID000", "VMRID001",
    // ... in slot order, the code page's names of their code points too.
    static void fillValidGCGID(zorFontRepresentation* font, zorCodePage* codePage);
private:

    void writeTextRun(zorTextObject* text, zorAFPFont* font, de::tovi::ips::FontHeader* header);
    // The gap between the end of the run written before and a run the
    // input joined to it, in page units; NaN where the run keeps its own
    // place (f: the page's factor of the run's units).
    float gapToRunBefore(zorTextObject* text, float f) const;
    // Notes where a run written whole ends as the input placed it.
    void keepRunEnd(zorTextObject* text, float f, short y);
    // The blank character of a text's font (one byte, or two of UTF-16);
    // false where it has none to write.
    bool blankOf(zor::ResFont* resource, zorAFPFont* font, unsigned char* blank, int* bytes);
    // A run written word by word where the input parts its words by
    // spacing alone, with a blank between them; false where it is written
    // whole.
    bool writeRunByWords(zorTextObject* text, zorAFPFont* font, zor::ResFont* resource, const zor::afp::Text& whole,
                         float f);
    // A blank character between a run the input parts from the word
    // before by a gap alone (or a move back) and that word: 1 where it
    // wrote one before a gap, -1 before a move back, else 0.
    int writeBlankBeforeRun(zorTextObject* text, zorAFPFont* font, zor::ResFont* resource, float f);
    // The baseline of a run that goes on from the run before on a baseline
    // of its own (a superscript, the letter after it): moved from the run
    // before's as the input moves it, never further.
    short baselineAfterRunBefore(float placedY) const;
    // A line-data record laid out on the default page: its text after the
    // carriage control, in the resident Courier at 10 points.
    void writeRecordText(zorTextObject* text);
    // A text without a font, in the printer's resident Helvetica.
    void writeTextWithoutFont(zorTextObject* text);
    // Counts a text left out for being invisible, for one warning a document.
    void countInvisibleText(zorTextObject* text);
    // Counts a stroke the page draws with line ends, corners, a dashed curve
    // or letter outlines GOCA and text cannot say, for one warning a document.
    void countUnsaidStroke(zorAreaObject* area);
    void countUnsaidStroke(zorTextObject* text);
    void writeSFTextObject(zorTextObject* text);
    void writeRegularTextObject(zorTextObject* text);
    void writeTextObjectWithWidthInfo(zorTextObject* text);
    // Places one text object per non-blank character, advancing by the
    // font's width table; start is the position in page units.
    // A letter of a spelled-out character in the run's output code: the
    // resident code page's, else the font's code page's.
    unsigned char letterCode(const zor::ResFont* resource, zorAFPFont* font, unsigned char letter);
    // The run's bytes (taken over; length one byte a character) with each
    // spelled-out character replaced by its letters; length follows.
    unsigned char* spellRun(zorTextObject* text, zorAFPFont* font, zor::ResFont* resource, unsigned char* bytes,
                            int* length);
    // unit: bytes a character (2 for a carried font's UTF-16, where a
    // letter beyond the basic plane is a pair of units); length: the
    // units.
    void writeCharactersByWidth(zorTextObject* text, zor::afp::Text* afpText, const unsigned char* ebcdic,
                                int length, de::tovi::ips::FontHeader* header, float startX, float startY,
                                bool identityBlankWidths, int unit = 1);
    // A text's characters in UTF-16BE, one unit each, index for index with
    // its converted text; false where they cannot be (a character beyond
    // the basic plane).
    static bool carriedCharacters(zorTextObject* text, std::vector<unsigned char>* out);
    // The bytes of the UTF-16BE character at `at` (of `left`): 4 for a
    // surrogate pair, else 2.
    static int utf16CharacterBytes(const unsigned char* at, size_t left);
    // Adds a text to the page; a refusal of the writer drops the page and
    // raises E201.
    void addTextToPage(zor::afp::Text* afpText, bool keepWarnings);
    // The font resource a text is written with; the files of the resources
    // it names go into the resource group when the run holds them.
    zor::ResFont* textFont(zorTextObject* text, zorAFPFont* font);
    // Letters of the text (as its source gave them) that the code page of
    // the font cannot hold; 0 when the text has no such letters of its own
    // or the font no code page found.
    int lettersOutsideCodePage(zorTextObject* text, zorAFPFont* font);
    // The code page a run of the font is written in: the font's own when
    // found, else the one it names (or the text was read in) when the run
    // knows it; null for none.
    zorCodePage* runCodePage(zorTextObject* text, zorAFPFont* font);
    void carryInputFont(zorTextObject* text, zorAFPFont* font, zor::ResFont* resource);
    // The bytes a text was read as, when it is written with the code page
    // it was read in; null otherwise.
    static const unsigned char* inputBytesOf(zorTextObject* text, zorAFPFont* font);
    // A resource of getResidentResFont, whose texts are written in its
    // code page whatever the input's font was.
    bool isResidentFont(const zor::ResFont* resource) const;
    // A resource of getDataObjectResFont: its texts keep their UTF-16 bytes.
    static bool isDataObjectFont(const zor::ResFont* resource);
    // A resource of getCarriedResFont: its texts are written as UTF-16BE of
    // their characters.
    bool isCarriedFont(const zor::ResFont* resource) const;
    // The characters of a text as Unicode code points: the values the input
    // gave, else its converted text read as Windows Latin 1.
    static std::vector<uint32_t> codePointsOf(zorTextObject* text);
    // How many of the characters the resident fonts' code page 500 (1148
    // with euro) lacks.
    static int lettersOutsideResidentCodePage(const std::vector<uint32_t>& characters, bool euro);
    // The resident code page that holds every character: "" for code page
    // 500, the euro's 1148 by name, null for none.
    static const char* residentCodePageFor(const std::vector<uint32_t>& characters);
    // A resident font of the euro's code page 1148.
    static bool isEuroPage(const zor::ResFont* resource);
    // A text's characters in UTF-16BE, with the count of bytes.
    static unsigned char* utf16Of(zorTextObject* text, int* length);
    static unsigned char* residentEBCDIC(zorTextObject* text, int* length, bool euro = false);
    // A run's bytes as the output writes them, in its font's code page (a
    // resident font's own), with their count; null when there are none.
    unsigned char* runEBCDIC(zorTextObject* text, zorAFPFont* font, zor::ResFont* resource, int* length);
    float pageFactor(zorGraphicObject* object) const;
    // The nearest standard OCA colour of an RGB (1) or CMYK (2) value in the
    // AFP colour table; false when there is none.
    bool nearestSOCA(int space, int64_t value, int64_t* soca) const;
    // The same, black with the log's warning when there is none.
    int64_t socaOf(int space, int64_t value, const char* objectKind);
    // Whether a text position in page units is one the presentation text
    // moves reach (0 to 32,767).
    static bool isTextMove(float value);
    // Whether a letter at I position at, its advance reach, on the
    // baseline, em units in size, shows on the page in part.
    static bool showsAcrossEdge(float at, float reach, float baseline, float em);
    // Letters left out where they stand across the page's edge, said once a
    // document (W043).
    void countAcrossEdge(long letters);
    // A run beyond the moves' reach whose letters no widths place: left
    // out, its letters counted where the page would show them.
    void leaveOutAcrossEdge(zorTextObject* text, float x, float y, int letters);
    // A rule's length or width, at least PrintableLineWidth in size.
    short atLeastPrintable(int value) const;
    // One axis of a rule, its start and its signed extent in page units,
    // cut to what the presentation text moves reach from the page's start
    // edge; false when nothing of it is left there.
    static bool clipRuleToField(double* at, double* extent);
    // The medium map a page invokes for the PageRotation option; "" when
    // the rotation does not change.
    std::string rotationMediumMapOf(zorPage* page);
    // The page's own medium map name, "" without one.
    std::string mediumMapNameOf(zorPage* page);
    // Copies the form definition of an input medium map into the resource
    // group: 1 added, 0 already there, below 0 when it cannot be.
    int addFormdefToResourceGroup(const std::string& mediumMapName);
    void invokeMediumMap(const std::string& name, bool fromRotation);
    void addIndexTags(zor::afp::PageGroup* group, zorPagePageGroupIndex* entry);
    void addGroupIndexTags(zor::afp::PageGroup* group);
    void addPageIndexTags(zorPage* page);
    void addImageToPage(zor::Image* object);
    void includeOnPage(zor::afp::IncludeObject* include);
    zor::Image* segmentImage(zorImageObject* image, bool scaleToPage);
    // Mapping, object area and default cell size of an IM image.
    static void setIMImageArea(zor::afp::ImImage* object, zorImageObject* image);
    void writeResourceImage(zorImageObject* image);
    // The colour of a single pel (kind 1 RGB, 0 none); false without one.
    bool pelColor(zorImageObject* image, int bits, int* kind, int64_t* value);
    // "S1" and the image's id, renamed when another image's data holds it.
    std::string pageSegmentNameOf(zorImageObject* image);
    void writeGOCALineObject(zorLineObject* line);
    void writeGOCADashedLineObject(zorLineObject* line);
    void addGOCAOrder(zor::afp::GOCAOrder* order);
    // A graphics object named after the page and its count, over the page.
    void openGOCAObject();
    // Opens a graphics object for a line or curve outside an area; true
    // when it did, and the caller closes it after the figure.
    bool openLineGOCAObject();
    void warnNotDrawn(int kind, const char* name);
    // Deletes the library's error and the current page, and raises E201
    // with the library's message.
    [[noreturn]] void dropPage(zor::Error* error);
    void setPageGeometry(zorPage* page);
    void switchPageGroup(zorPage* page);
    // A new page group of the document under name, with or without its
    // begin and end fields as the settings ask; it becomes pageGroup.
    void openPageGroup(const char* name);
    // Deletes the spool and forgets every pointer into its tree.
    void releaseSpool();
    // Makes the spool file of standard output's documents; none when it
    // cannot be made.
    void openInlineSpool();
    // Writes the gathered print file to standard output (inlineResources).
    void writeInlinePrintFile();
    bool isFileCreationMode(int mode) const;

    bool initialized;
    bool memoryOutput;
    // Standard output cannot be sought back: the print file is gathered and
    // written whole at its end, its resource group first, so the one stream
    // carries every resource it names. Its documents wait in a spool file
    // in TempPath (in memory when that cannot be made); only the resource
    // group is held in memory.
    bool inlineResources;
    std::unique_ptr<zorSpillFile> inlineSpool;
    // The resource group's own buffer while inlineResources (owned by the
    // group's data stream).
    zorStream* inlineGroupStream;
    zor::afp::Spool* spool;
    zorStream* outputStream;
    zor::DataStream* dataStream;
    zor::afp::Document* afpDocument;
    zor::afp::PageGroup* pageGroup;
    zor::afp::Page* afpPage;
    zor::afp::ResourceGroup* resourceGroup;
    // The rotation form definition (in the resource group) and the medium
    // maps it holds: 1 for 90 degrees, 2 for 180, 4 for 270.
    zor::afp::ResFormMap* rotationFormMap;
    unsigned char rotationMapsAdded;
    // The rotation of the last page that invoked a rotation medium map.
    int currentRotation;
    const char* resourceGroupMode;
    char* simpleResourceGroupName;
    int complianceLevel;
    int pageType;
    bool inRasterizedArea;
    bool inRasterizedClip;
    // Texts written over the page's raster blocks, once the blocks are on
    // the page (see zorPDFPage::getStringsOverRaster).
    std::vector<zorTextObject*> textsOverRaster;
    bool writingOverRaster = false;
    bool inGOCAArea;
    zor::afp::GOCA* currentGOCA;
    zorAreaObject* currentArea;
    zor::afp::LineAtCPOrder* curveOrder;
    int gocaObjectCount;
    int gocaOrderCount;
    // The kinds of figures already warned about in this document.
    int figuresWarned;
    // Invisible texts of this document left out, the page of the first, and
    // the input they come from.
    long invisibleTexts = 0;
    long firstInvisiblePage = 0;
    std::string invisibleTextInput;
    // Strokes drawn otherwise than the page strokes them, and the page of
    // the first.
    long strokesUnsaid = 0;
    long firstStrokeUnsaidPage = 0;
    // Letters left out where they stand across the page's edge, and the
    // page of the first.
    long lettersAcrossEdge = 0;
    long firstAcrossEdgePage = 0;
    long textsGivenWay = 0;
    long firstGivenWayPage = 0;
    bool inputFontLogged;
    // The font of the last text the font log reported.
    zorAFPFont* lastLoggedFont = nullptr;
    // Where the last character written by its width ended, so that a word
    // gap the input judged before the next run gets its blank there.
    struct TextPen {
        bool valid = false;
        float x = 0, y = 0;
        unsigned short rotation = 0;
    } textPen;
    // Where the last glyph written by its width ends, as the input placed
    // it and as written (its place rounded to whole units): a glyph set back
    // into it is placed so that the rounding does not take the gap past
    // half an em, where readers part the word.
    struct GlyphPen {
        bool valid = false;
        float end = 0, placedEnd = 0, y = 0;
        short rotation = 0;
    } glyphPen;
    // Where the last text written as one run ends as the input placed it
    // (its last glyph's own width, in page units), and in which
    // presentation text after how many writes: a run the input joined to it
    // (the rest of a kerned word) goes on from where the font ends it, so
    // that a reader finds one word whatever the font's widths. The baseline
    // is kept as written and as placed: a run raised or lowered inside the
    // word goes on from it by no more than the input moved it.
    struct RunPen {
        bool valid = false;
        const void* text = nullptr;
        unsigned long writes = 0;
        float start = 0, end = 0;
        int height = 0;
        bool endsWithBlank = false;
        short y = 0;
        float placedY = 0;
        short iRotation = 0;
        short bRotation = 0;
    } runPen;
    // Texts and rules written to the page's presentation text: any of them
    // moves the current position.
    unsigned long presentationWrites = 0;
    // The last input colour logged, so that a colour is logged when it changes.
    int lastLoggedColorSpace;
    int64_t lastLoggedColor;
    // Warnings of the writer's texts, gathered for the font log.
    std::string fontDetailText;
    // Font resources of fonts that were not found, by their names and size.
    std::map<std::string, std::unique_ptr<zor::ResFont>> unmappedFonts;
    // Whether a named font keeps the widths of the resident font it would
    // print in, by the pair of names: judged once a run, as every text run
    // of a page asks about the same few pairs.
    std::map<std::pair<std::string, std::string>, bool> residentWidthsKept;
    // The TrueType files texts are carried in, by the font they stand for
    // (an empty path: none was found), searched once a run.
    std::map<std::string, CarriedFontFile> carriedFontFiles;
    // The document's converted programs by digest of their bytes, the
    // digest of each file ("" for none), what they hold together, the
    // containers named so far in the run, and the UTF-16 text
    // getConvertedResFont made for a text.
    std::map<std::string, std::shared_ptr<ConvertedProgram>> convertedPrograms;
    std::map<std::string, std::string> convertedProgramFiles;
    size_t convertedBytes = 0;
    int convertedContainers = 0;
    const zorTextObject* convertedRunOf = nullptr;
    std::vector<unsigned char> convertedRun;
    // The document's page was refused for letters no font can carry: the
    // abort that follows leaves none of the document's files.
    bool lettersRefused = false;
    // The MD5 digest of the image data each page segment name stands for.
    std::map<std::string, std::string> segmentDigests;
    // The page segment files of the output folder ("S1*.*"), read on first
    // need and kept for the run.
    std::unique_ptr<zorFileInfo> outputFolderFiles;
};

#endif
