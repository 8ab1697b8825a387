/*
 * Checks the objects a page is made of, from texts, lines and images to bookmarks and content
 * blocks, mostly by setting values on one object and reading them back. Several tests push a table
 * of rows through one loop and name the row in the failure text. Ownership is checked along the
 * way: what is made with new and handed to a holder is not deleted by the test, so a holder that
 * forgets it shows up as a leak. The last test first writes a code page to disk and then reads the
 * characters of texts through it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "zorAFPObject.h"
#include "zorAFPParserRecords.h"
#include "zorAnnotationObject.h"
#include "zorBarcodeObject.h"
#include "zorBarcodeProcessor.h"
#include "zorCell.h"
#include "zorCodePage.h"
#include "zorContainerObject.h"
#include "zorContentBlock.h"
#include "zorControlObjects.h"
#include "zorGOCAObjects.h"
#include "zorImageObject.h"
#include "zorIni.h"
#include "zorLineObject.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorNOP.h"
#include "zorPDFBookMark.h"
#include "zorPresentationControlSequence.h"
#include "zorPageTextList.h"
#include "zorReferenceObject.h"
#include "zorReferenceObjectList.h"
#include "zorTextObject.h"
#include "zorTiffObject.h"
#include "zorUserText.h"
#include "zorUtils.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalNOP.h"

namespace {

// Adds nothing to its base; it gives these tests a suite name of their own and the base's set-up
// for each test.
class zorPageObjectsTest : public vmrRegistryTest {};

TEST_F(zorPageObjectsTest, EveryKindHasItsCodeAndTheBaseDefaults)
{
    // The type codes are written as plain numbers, so renumbering a kind fails here. The codes 5,
    // 11 and 23 do not occur in the table.
    struct Case {
        zorGraphicObject* object;
        int type;
    };
    // The whole table is built before the loop starts, so the objects exist side by side until the
    // loop takes them over one at a time.
    Case cases[] = {
        {new zorTextObject(), 0},
        {new zorLineObject(), 1},
        {new zorImageObject(), 2},
        {new zorCell(), 3},
        {new zorTiffObject(), 4},
        {new zorAFPObject(nullptr, 10), 6},
        {new zorContainerObject(), 7},
        {new zorGOCAObject(), 8},
        {new zorAreaObject(), 9},
        {new zorBoxObject(), 10},
        {new zorFullArcObject(), 12},
        {new zorPartialArcObject(), 13},
        {new zorFilletObject(), 14},
        {new zorMarkerObject(), 15},
        {new zorBarcodeObject(), 16},
        {new zorAnnotationObject(), 17},
        {new zorBeginControlObject(), 18},
        {new zorEndControlObject(), 19},
        {new zorReferenceObject(), 20},
        {new zorCurveObject(), 21},
        {new zorLineListObject(), 22},
        {new zorReferenceObjectList(), 24},
    };
    for (Case& c : cases) {
        // Takes over the row's object so that it is freed at the end of the turn. The checks are
        // EXPECTs for the same reason: an ASSERT would leave the loop and leak the objects of the
        // remaining rows.
        std::unique_ptr<zorGraphicObject> o(c.object);
        EXPECT_EQ(o->getType(), c.type);
        EXPECT_EQ(o->getIAxisRot(), 0) << c.type;
        EXPECT_EQ(o->getBAxisRot(), 90) << c.type;
        EXPECT_EQ(o->getSequenceId(), -1) << c.type;
        // The container's sequence id starts at 0, unlike the object's own sequence id and tag id,
        // which start at -1.
        EXPECT_EQ(o->getContainerSequenceId(), 0) << c.type;
        EXPECT_EQ(o->getTagId(), -1) << c.type;
        EXPECT_EQ(o->getTagClassificationId(), 0u) << c.type;
        EXPECT_EQ(o->getFGColorSpace(), zorGraphicObject::COLOR_SPACE_SOCA) << c.type;
        EXPECT_EQ(o->getForeColor(), 0) << c.type;
        EXPECT_EQ(o->getUnitsPerInch(), 0) << c.type;
        EXPECT_EQ(o->getBBox(), nullptr) << c.type;
        // With neither a path nor a last argument the call has to give -1 for the kinds in the
        // table, and must not touch the null pointers.
        EXPECT_EQ(o->saveAs(nullptr, "png", nullptr), -1) << c.type;
    }
}

TEST_F(zorPageObjectsTest, LineAndImageDefaults)
{
    zorLineObject line;
    EXPECT_EQ(line.getLineType(), LT_PTOCA_RULE);
    EXPECT_TRUE(line.isBLine());
    EXPECT_FALSE(line.isGOCALine());
    EXPECT_EQ(line.getDashArray(), nullptr);
    line.setBLine(false);
    EXPECT_TRUE(line.isILine());
    zorLineObject rule(_zorFloatPoint{10, 20}, 2, 300, 8, true);
    EXPECT_TRUE(rule.isILine());
    EXPECT_EQ(rule.getAbsoluteXPos(), 10);
    EXPECT_EQ(rule.getLineLength(), 300);
    // Building a line from two points, not from a point and a length, is what makes it a GOCA
    // line.
    zorLineObject goca(_zorFloatPoint{0, 0}, _zorFloatPoint{5, 5}, LT_DOTTED, 1, 2, MIX_OVERPAINT, MIX_DEFAULT);
    EXPECT_TRUE(goca.isGOCALine());
    EXPECT_EQ(goca.getLineTo().x, 5);

    zorImageObject image;
    EXPECT_EQ(image.getImageType(), zorImageObject::IMG_IM);
    EXPECT_EQ(image.getMappingOption(), 32);
    EXPECT_EQ(image.getIOCA_FCNSET(), 255);
    // An untouched image reports a rotation of 360 and not 0, so code that asks whether an image
    // is turned must expect that value.
    EXPECT_EQ(image.getRotation(), 360.0f);
    EXPECT_EQ(image.getScale(), 1.0f);
    EXPECT_TRUE(image.isInline());
    EXPECT_TRUE(image.isSimpleImage());
    EXPECT_EQ(image.getObjectId(), -1);
    EXPECT_EQ(image.getTransparentIndex(), -1);
    EXPECT_EQ(image.getMD5Id(), nullptr);

    // Cells take the image's units and scale; buffers are taken or copied.
    image.setUnitsPerInch(1440);
    // Units and scale are set before the cell is added, and the cell then reports the same 1440
    // and 2.
    image.setScale(2);
    zorCell* cell = new zorCell();
    image.addCell(cell);
    EXPECT_EQ(cell->getUnitsPerInch(), 1440);
    EXPECT_EQ(cell->getScale(), 2.0f);
    unsigned char bytes[3] = {1, 2, 3};
    // The array lives on the stack, so the image has to keep a copy; the different address proves
    // it. The heap array given to setData below is instead left to the image to free.
    image.setImageBuffer(bytes, 3);
    EXPECT_NE(image.getImageBuffer(), bytes);
    EXPECT_EQ(image.getImageDataLength(), 3u);
    image.setData(new unsigned char[5](), 5);
    EXPECT_EQ(image.getImageDataLength(), 5u);
    // The first number decides. With 1 the image has one sample of one bit although 3 and 8 are
    // passed as well; with 24 it has three samples.
    image.setOPImageDescription(1, 3, 8);
    EXPECT_EQ(image.getOPSamplesPerPixel(), 1);
    EXPECT_EQ(image.getOPBitsPerSample(), 1);
    image.setOPImageDescription(24, 3, 8);
    EXPECT_EQ(image.getOPSamplesPerPixel(), 3);
    // The MD5 id of the bytes as read, in upper-case hex.
    unsigned char abc[] = {'a', 'b', 'c'};
    // The digest is taken from the compressed bytes set here, not from the five zero bytes set
    // before as image data.
    image.setCompressedData(new unsigned char[3]{abc[0], abc[1], abc[2]}, 3);
    image.generateMD5Id();
    EXPECT_STREQ(image.getMD5Id(), "900150983CD24FB0D6963F7D28E17F72");

    // Tiling needs both sides of the fill area. Here an 8 by 8 cell has to cover 64 by 8, which is
    // eight cells in one row.
    zorCell tile;
    tile.setCellSize(tagSIZE{8, 8});
    EXPECT_FALSE(tile.hasToBeTiled());
    tile.setFillRectWidth(64);
    EXPECT_FALSE(tile.hasToBeTiled()); // no height yet
    tile.setFillRectHeight(8);
    EXPECT_TRUE(tile.hasToBeTiled());
    tile.setData(new unsigned char[8](), 8);
    // The copy has bytes of its own at another address. If the two cells shared them, clearing one
    // would leave the other with freed memory.
    zorCell copy(tile);
    EXPECT_NE(copy.getCellData(), tile.getCellData());
    EXPECT_EQ(copy.getDataLength(), 8u);
    // Clearing drops the bytes and also the need for tiling, so the cell can be filled again from
    // the start.
    tile.clear();
    EXPECT_EQ(tile.getCellData(), nullptr);
    EXPECT_FALSE(tile.hasToBeTiled());
}

TEST_F(zorPageObjectsTest, DashPatternsByLineType)
{
    // Types 0, 7, 153 and -1 expect an empty pattern, so both a known type without dashes and a
    // value out of range give a count of 0.
    const struct {
        int type;
        std::vector<float> dashes;
    } cases[] = {
        {0, {}}, {1, {0, 2}}, {2, {3, 3}}, {3, {6, 4, 0, 4}}, {4, {0, 3, 0, 7}},
        {5, {8, 3}}, {6, {6, 3, 0, 3, 0, 3}}, {7, {}}, {153, {}}, {-1, {}},
    };
    for (const auto& c : cases) {
        // The function is not told the size of the buffer, so the caller must bring room for the
        // longest pattern, the six values of type 6.
        float out[6] = {};
        int n = zorLineObject::getDashSpec(c.type, out);
        // The returned count marks how much of the buffer is valid. Type 1, for example, returns 2
        // and the vector becomes {0, 2}; the zeros behind it are ignored.
        EXPECT_EQ(std::vector<float>(out, out + n), c.dashes) << c.type;
    }
}

TEST_F(zorPageObjectsTest, ContainerNamesAndObjectTypes)
{
    zorContainerObject c;
    EXPECT_EQ(c.getMappingOption(), 32);
    EXPECT_EQ(c.getObjectType(), 0);
    // The type is set before the name, and the unique name below carries its extension: LOGO, an
    // underscore, jpg and ten digits.
    c.setObjectType(IOB_JPEG);
    c.setName("LOGO");
    EXPECT_STREQ(c.getName(), "LOGO");
    ASSERT_NE(c.getUniqueImgName(), nullptr);
    EXPECT_TRUE(std::regex_match(c.getUniqueImgName(), std::regex("LOGO_jpg[0-9]{10}"))) << c.getUniqueImgName();
    zorContainerObject unnamed;
    // An empty name counts as no name, so the unique name falls back to Img and ten digits,
    // without underscore or extension.
    unnamed.setName("");
    EXPECT_TRUE(std::regex_match(unnamed.getUniqueImgName(), std::regex("Img[0-9]{10}")));

    // A missing extension does not mean an unknown type: 6 has a name but no extension. Values
    // outside the range, such as 32 and -5, give the name Unknown and a null extension, never a
    // null name.
    const struct {
        int type;
        const char* name;
        const char* ext;
    } cases[] = {
        {0, "Unknown", nullptr}, {1, "IOCA FS 10", "ica"}, {4, "EPS", "eps"}, {5, "TIFF", "tif"},
        {6, "COM Setup File", nullptr}, {9, "OS/2 DIB", "dib"}, {13, "JPEG", "jpg"},
        {16, "PDF Resource Object", "pdf"}, {20, "IOCA FS 45 Tile", "ica"},
        {21, "EPS With Transparency", "eps"}, {24, "TrueType/OpenType Font Collection", "ttc"},
        {29, "JPEG 2000", "jp2"}, {31, "BMP", "bmp"}, {32, "Unknown", nullptr},
        {-5, "Unknown", nullptr},
    };
    for (const auto& k : cases) {
        EXPECT_STREQ(zorContainerObject::getObjectTypeAsString(k.type), k.name) << k.type;
        const char* ext = zorContainerObject::getTypeBasedExt(k.type);
        if (k.ext == nullptr)
            EXPECT_EQ(ext, nullptr) << k.type;
        else
            EXPECT_STREQ(ext, k.ext) << k.type;
    }

    c.setData(new unsigned char[4](), 4);
    EXPECT_EQ(c.getBufferLength(), 4);
    // Moving the data swaps the buffer for a file name. Afterwards the buffer is null and its
    // length 0, so a reader has to look at the file name as well.
    c.moveDataToFile("/tmp/cache.jpg");
    EXPECT_EQ(c.getBuffer(), nullptr);
    EXPECT_EQ(c.getBufferLength(), 0);
    ASSERT_NE(c.getFileName(), nullptr);
}

TEST_F(zorPageObjectsTest, ColourIsPackedRgbFromEverySpace)
{
    // CMYK values hold black in the lowest byte, so 0x000000FF is black and 0 is white. With just
    // the top byte full, 0xFF000000, the lowest byte of the result is cleared and the other two
    // stay full: 0xFFFF00. A value with no colour space passes through unchanged.
    const struct {
        zorGraphicObject::zorColorSpace space;
        long value;
        long rgb;
    } cases[] = {
        {zorGraphicObject::COLOR_SPACE_RGB, 0x123456, 0x123456},
        {zorGraphicObject::COLOR_SPACE_CMYK, 0x000000FF, 0x000000},
        {zorGraphicObject::COLOR_SPACE_CMYK, 0x00000000, 0xFFFFFF},
        {zorGraphicObject::COLOR_SPACE_CMYK, static_cast<long>(0xFF000000u), 0xFFFF00},
        {zorGraphicObject::COLOR_SPACE_YCBCR, 0x804040, 0x808080},
        {zorGraphicObject::COLOR_SPACE_NONE, 0x42, 0x42},
    };
    for (const auto& c : cases) {
        // A new line for each row keeps the colour space of one row from reaching the next.
        zorLineObject o;
        o.setFGColorSpace(c.space);
        o.setForeColor(c.value);
        EXPECT_EQ(o.getColor(), c.rgb) << c.space << " " << c.value;
    }
    // The colour space is left at its SOCA default, so the 2 is looked up as a colour number and
    // not taken as a packed value.
    zorTextObject red;
    red.setForeColor(2); // standard OCA red
    EXPECT_EQ(red.getColor(), static_cast<long>(zorUtils::toRGB(5, 2)));
}

TEST_F(zorPageObjectsTest, RotationSenseAndAbsolutePosition)
{
    zorTextObject t;
    // The second argument gives the sense of turning. With 0 the angle is counted the other way,
    // 360 - 30 = 330; with 1 it is kept as 30.
    t.setRotation(30, 0);
    EXPECT_EQ(t.getRotation(), 330.0f);
    t.setRotation(30, 1);
    EXPECT_EQ(t.getRotation(), 30.0f);
    t.setIAxisRot(360);
    EXPECT_EQ(t.getIAxisRot(), 360); // stored as given

    // 1440 units per inch on a 240 dpi container: one sixth.
    t.setAbsolutePos(_zorFloatPoint{1440, 720});
    t.setUnitsPerInch(1440);
    t.setContainerResolution(240);
    // Needs the position, the units and the container resolution set before it. The point becomes
    // 1440 * 240 / 1440 = 240 and 720 * 240 / 1440 = 120.
    t.fixAbsPosition();
    // The include position is added after the scaling and is not scaled itself: 240 + 10 = 250 and
    // 120 + 20 = 140.
    t.setIncludePos(10, 20);
    _zorFloatPoint p = t.getNativeAbsPos();
    EXPECT_FLOAT_EQ(p.x, 250);
    EXPECT_FLOAT_EQ(p.y, 140);
    EXPECT_TRUE(t.isInAbsPosition());
}

TEST_F(zorPageObjectsTest, OwnedPartsAreFreedWithTheirHolder)
{
    // Each holder owns what it is given; LeakSanitizer checks the frees.
    zorAreaObject* area = new zorAreaObject();
    EXPECT_EQ(area->getForeMix(), MIX_OVERPAINT);
    EXPECT_EQ(area->getBkgMix(), MIX_LEAVE_ALONE);
    EXPECT_EQ(area->getFillType(), FILL_EVEN_ODD);
    area->addObject(new zorLineObject());
    zorBeginControlObject begin;
    begin.setClipObject(area);
    begin.setClipObject(new zorAreaObject()); // the first clip goes
    begin.addFlags(CTRL_CLIP_BEGIN | CTRL_PDF_MARK2);
    // Removing a flag that was not set, here CTRL_RASTER_BEGIN, does no harm and leaves the other
    // flags as they are.
    begin.removeFlags(CTRL_PDF_MARK2 | CTRL_RASTER_BEGIN);
    EXPECT_EQ(begin.getFlags(), CTRL_CLIP_BEGIN);

    zorCurveObject curve;
    curve.addPoint(_zorFloatPoint{1, 2});
    curve.addPoint(_zorFloatPoint{3, 4});
    EXPECT_EQ(curve.getPointCount(), 2);

    auto* records = new zorLinkedList<char>(true);
    // The length is passed because the first byte is zero; counting up to a terminator would find
    // an empty text.
    records->add(zorUtils::newText("\x00\x05", 2));
    zorAFPObject afp(records, 5);
    // The same pointer comes back, so the object keeps the list itself and not a copy. The test
    // must not delete it.
    EXPECT_EQ(afp.getSFIList(), records);

    zorBarcodeObject barcode;
    EXPECT_EQ(barcode.getHRIFontLocalId(), 255);
    EXPECT_EQ(barcode.getRefCoordinateSystem(), 255);
    auto* symbol = new zor2DDataMatrixBarcodeSymbol();
    EXPECT_TRUE(symbol->isEBCDIC2ASCII());
    // The data may hold zero bytes, so the symbol works by the length of 4. It still puts a
    // terminator behind the data, at index 4.
    symbol->setData("AB\0C", 4);
    EXPECT_EQ(symbol->getDataLength(), 4);
    EXPECT_EQ(symbol->getData()[4], '\0');
    symbol->setHRIText(new zorTextObject());
    // Freeing runs down a chain: the barcode frees its symbol, and the symbol frees the text set
    // on it one line above.
    barcode.addBarcodeSymbol(symbol);

    const unsigned char converted[] = "AB";
    // The text keeps both forms of its bytes, the EBCDIC ones as read and the converted ones. The
    // first is compared by length and the second up to its terminator.
    zorTextObject text(_zorFloatPoint{1, 2}, nullptr, "\xC1\xC2", converted, 2, 90, 180, 5, 1);
    EXPECT_EQ(text.getTextLen(), 2);
    EXPECT_EQ(std::string(text.getOrgText(), 2), "\xC1\xC2");
    EXPECT_STREQ(reinterpret_cast<char*>(text.getText()), "AB");
    EXPECT_EQ(text.getRotation(), 90.0f);
    EXPECT_EQ(text.getBAxisRot(), 180);
    EXPECT_EQ(text.getHScaleFactor(), 1.0f);
    EXPECT_FALSE(text.isBlank());
    // The count is in characters, not bytes: 0x20AC does not fit one byte but is still one entry,
    // so the length is 2.
    const int codes[] = {0x41, 0x20AC};
    text.setUnicodeText(codes, 2);
    EXPECT_EQ(text.getUnicodeTextLen(), 2);
    text.setTextChunks(new zorLinkedList<_vmr_text_chunk>(true));
    text.setTextChunks(new zorLinkedList<_vmr_text_chunk>(true)); // the first list goes

    zorMarkerObject marker;
    marker.setSymbol(64);
    EXPECT_EQ(marker.getSymbol(), 64);
    // A symbol number the marker does not accept, such as 11, sets it to 0; the 64 from before is
    // not kept.
    marker.setSymbol(11);
    EXPECT_EQ(marker.getSymbol(), 0);
}

// A page that sets a million clips, each inside the last, leaves a chain
// that deep: its last block lets go of all of it without running out of
// stack (each link freed the next one inside its own freeing).
TEST_F(zorPageObjectsTest, AClipChainOfAMillionLinksIsFreed)
{
    // Links are const once they are in the chain. Each one is therefore made through a non-const
    // pointer, gets its outer link and is then moved in.
    std::shared_ptr<const zorClipChain> chain;
    for (int i = 0; i < 1000000; ++i) {
        auto link = std::make_shared<zorClipChain>();
        // Moving, not copying, leaves each link with one owner, so dropping the innermost link
        // releases the whole chain.
        link->outer = std::move(chain);
        chain = std::move(link);
    }
    // Made on the heap so that the delete below is the point where the chain is released, with
    // this object as its last owner.
    auto* begin = new zorBeginControlObject();
    begin->setClipChain(std::move(chain));
    begin->setClipObject(new zorAreaObject()); // the innermost path replaced, the chain around it kept
    EXPECT_NE(begin->getClipChain()->outer, nullptr);
    delete begin;
}

TEST_F(zorPageObjectsTest, BarcodeTypeNamesAndLibraryVersion)
{
    EXPECT_STREQ(zorBarcodeObject::getTypeAsString(BCT_DATAMATRIX), "2D Data Matrix");
    EXPECT_STREQ(zorBarcodeObject::getTypeAsString(BCT_CODE39), "Code 39 (3-of-9 Code), AIM USS-39");
    // A number without a barcode type gives a text and not null, so callers can print the result
    // without a check.
    EXPECT_STREQ(zorBarcodeObject::getTypeAsString(4), "Invalid Barcode Type");
    EXPECT_STREQ(zorBarcodeObject::getTypeAsString(255), "Invalid Barcode Type");

    EXPECT_STREQ(zorBarcodeProcessor::getVersion(), "1.0.0");
    zorBarcodeProcessor::initializeLibrary();
    EXPECT_TRUE(zorBarcodeProcessor::isInitialized());
    const char* name = nullptr;
    const char* version = nullptr;
    // The walk over the dependent libraries reports through its two reference arguments. Its end
    // shows as both pointers set to null, which happens here after a single entry.
    zorBarcodeProcessor::getFirstDependentVersion(name, version);
    EXPECT_STREQ(name, "Zint");
    // Has to stop the test, because the pattern match on the next line would read through a null
    // pointer.
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << version;
    zorBarcodeProcessor::getNextDependentVersion(name, version);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(version, nullptr);
    zorBarcodeProcessor::finalizeLibrary();
    EXPECT_FALSE(zorBarcodeProcessor::isInitialized());
}

TEST_F(zorPageObjectsTest, ContentBlocksRecordAndRestoreTagIds)
{
    zorContentBlock block;
    EXPECT_EQ(block.getType(), 0u);
    EXPECT_EQ(block.getId(), nullptr);
    zorTextObject t;
    t.setTagId(42);
    t.setTagClassificationId(0x010203);
    // A null object is dropped, which is why the list holds one entry further down.
    block.addObject(nullptr, 1);
    block.addObject(&t, 7);
    // The ids are wiped after the block has recorded them. The values checked next can therefore
    // only come from the block's record.
    t.setTagId(-1);
    t.setTagClassificationId(0);
    block.restoreTagIds();
    EXPECT_EQ(t.getTagId(), 42);
    EXPECT_EQ(t.getTagClassificationId(), 0x010203u);
    ASSERT_EQ(block.getObjectList()->getCount(), 1);
    EXPECT_EQ(block.getObjectList()->getFirst()->getInfo()->uniqueObjectId, 7u);

    block.addProperty("Lang", "de");
    block.addProperty("lang", "en"); // the first pair wins
    block.addProperty(nullptr, "x");
    block.addAbbreviation("Nr.", "Nummer");
    // Names match without regard to case. Properties and abbreviations are kept apart: Nr. is not
    // found as a property, nor Lang as an abbreviation.
    EXPECT_STREQ(block.getProperty("LANG"), "de");
    EXPECT_EQ(block.getPropertyCount(), 2);
    EXPECT_FALSE(block.hasProperty("Nr."));
    EXPECT_STREQ(block.getExpansion("nr."), "Nummer");
    EXPECT_FALSE(block.hasAbbreviation("Lang"));
    // The first number goes into the upper 16 bits: 1 and 2 give 0x10002. From 0x10000 on it is
    // shifted out altogether, so 0x10000 and 3 give the same key as 0 and 3.
    EXPECT_EQ(zorTaggedObjectKey(1, 2), 0x10002u);
    EXPECT_EQ(zorTaggedObjectKey(0x10000, 3), 3u); // cut to 32 bits
}

TEST_F(zorPageObjectsTest, NopRecordsAndTheGlobalStore)
{
    zorNOP nop;
    EXPECT_EQ(nop.getLength(), 0);
    nop.setEBCDICValue(new char[3](), 3);
    EXPECT_EQ(nop.getLength(), 3);
    nop.setEBCDICValue(nullptr, 5); // bytes dropped, length kept
    EXPECT_EQ(nop.getEBCDICValue(), nullptr);
    EXPECT_EQ(nop.getLength(), 3);
    // The owner passes its pointer with get and not release, because a refused buffer is not freed
    // by the record.
    std::unique_ptr<char[]> refused(new char[2]());
    nop.setEBCDICValue(refused.get(), 0); // refused: the bytes stay the caller's
    EXPECT_EQ(nop.getEBCDICValue(), nullptr);

    // The registry's store owns what it is given until the registry goes.
    zorGlobalDSPool::getSingleton()->getGlobalNOP()->add(new zorNOP("run"));

    zorGlobalNOP global;
    // Null is ignored and leaves no empty entry; the first record found below is a.
    global.add(nullptr);
    zorNOP* a = new zorNOP("a");
    global.add(a);
    global.add(new zorNOP("b"));
    EXPECT_EQ(a->getParentType(), zorNOP::PARENT_GLOBAL);
    EXPECT_EQ(a->getCurrentNode(), nullptr);
    EXPECT_EQ(global.getFirst(), a);
    // Removing the record the walk stands on does not break the walk: the next step still reaches
    // b.
    global.remove(nullptr, global.getList()->getFirst());
    EXPECT_STREQ(global.getNext()->getValue(), "b");
    // The page parser hands the list on and the store forgets it.
    std::unique_ptr<zorLinkedList<zorNOP>> handed(global.getList());
    // Without this both the store and the pointer above would free the same list.
    global.resetListToNull();
    EXPECT_EQ(global.getList(), nullptr);
    EXPECT_EQ(handed->getCount(), 1);
}

TEST_F(zorPageObjectsTest, PageTextsAreFiledByPageKey)
{
    zorPageTextList texts;
    EXPECT_FALSE(texts.addText(-3, nullptr));
    zorTextObject* every = new zorTextObject();
    zorTextObject* odd = new zorTextObject();
    zorTextObject* even = new zorTextObject();
    zorTextObject* third = new zorTextObject();
    // Key 0 stands for every page, -1 for odd and -2 for even pages, and a positive key is a page
    // number. Keys below -2 are refused, and the text then stays with the caller.
    EXPECT_TRUE(texts.addText(0, every));
    EXPECT_TRUE(texts.addText(-1, odd));
    EXPECT_TRUE(texts.addText(-2, even));
    EXPECT_TRUE(texts.addText(3, third));
    std::unique_ptr<zorTextObject> refused(new zorTextObject());
    EXPECT_FALSE(texts.addText(-3, refused.get()));

    zorLinkedList<zorGraphicObject>* oddList = texts.getEveryPageAndEveryOddPageObjectsList();
    ASSERT_EQ(oddList->getCount(), 2);
    EXPECT_EQ(oddList->getElementAt(0), every);
    EXPECT_EQ(oddList->getElementAt(1), odd);
    EXPECT_EQ(texts.getEveryPageAndEveryOddPageObjectsList(), oddList); // built once
    EXPECT_EQ(texts.getEveryPageAndEveryEvenPageObjectsList()->getElementAt(1), even);
    // A later every-page text joins the list handed out.
    zorTextObject* late = new zorTextObject();
    // The combined list was built before this text came, so adding it has to update that list too.
    // Callers that kept the pointer see the count go from 2 to 3.
    texts.addText(0, late);
    EXPECT_EQ(oddList->getCount(), 3);
    ASSERT_NE(texts.getUserText(3), nullptr);
    EXPECT_EQ(texts.getUserText(3)->objectList->getFirst()->getInfo(), third);
    // A page without texts of its own gives null, not an empty entry.
    EXPECT_EQ(texts.getUserText(4), nullptr);
}

TEST_F(zorPageObjectsTest, BookmarkTreePlacesTitlesByLevel)
{
    zorPDFBookMark root("Root", 1);
    zorPDFBookMark* a = root.addSubBookMark("A", 1, 1);
    // The title is compared with the last child without regard to case, so "a" returns the
    // existing bookmark for "A".
    EXPECT_EQ(root.addSubBookMark("a", 1, 1), a); // repeat of the last child
    zorPDFBookMark* deep = root.addSubBookMark("Deep", 2, 2);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(a->getLastChild(), deep);
    // Still one child: the repeat added nothing, and the deeper title went below A.
    EXPECT_EQ(root.getSubBookMarkList()->getCount(), 1);
    EXPECT_EQ(root.addSubBookMark(nullptr, 1, 1), nullptr);
}

} // namespace

namespace {

TEST(zorPresentationControlSequenceTest, ReadsBigEndianAndZeroPastTheEnd)
{
    zorPresentationControlSequence seq;
    EXPECT_EQ(seq.getByte(), 0); // no data
    seq.setFunctionType(0xD3);
    seq.setLength(6);
    // A sequence counts as qualified once the bytes read reach its length: 4 of 6 is too few, 6 of
    // 6 is enough.
    seq.setBytesRead(4);
    EXPECT_FALSE(seq.isQualified());
    seq.setBytesRead(6);
    EXPECT_TRUE(seq.isQualified());
    seq.setData(new unsigned char[4]{0x12, 0x34, 0x56, 0x78}, 4);
    EXPECT_EQ(seq.getShort(), 0x1234);
    unsigned char out[8] = {};
    // Two of the four bytes went to the short, so a request for eight copies 0x56 and 0x78 and
    // returns 2.
    EXPECT_EQ(seq.getBytes(out, 8), 2); // only what is left
    EXPECT_EQ(out[1], 0x78);
    EXPECT_EQ(seq.getAvailableBytesLength(), 0);
    EXPECT_EQ(seq.getShort(), 0); // a missing parameter reads as 0
    // New data also starts the reading at its first byte again. The one byte becomes the high half
    // and the missing low half reads as 0, hence 0xAB00.
    seq.setData(new unsigned char[1]{0xAB}, 1); // the old data goes
    EXPECT_EQ(seq.getShort(), 0xAB00);
    seq.resetAll();
    EXPECT_EQ(seq.getData(), nullptr);
    EXPECT_EQ(seq.getLength(), 0);
}

} // namespace

namespace {

// The base brings dir and path, which the test uses to write its own code page file.
class zorTextCodePointsTest : public vmrTempDirTest {};

} // namespace

// The characters a text shows, one Unicode value each: the values PDF
// input gave it, UTF-16 or UCS-2 bytes as read, the code page's character
// of each byte (not the '?' or default byte the converted text holds for
// one Windows-1252 lacks), or the converted text read as Windows-1252.
TEST_F(zorTextCodePointsTest, TextsGiveTheirCharactersAsUnicode)
{
    // A Cyrillic code page: 0xC1 is Б, which Windows-1252 lacks; 0xC2 is B.
    std::ofstream(path("1025.cp"), std::ios::binary) << "CB020000 C1 0411 nomatch\nLB020000 C2 0042 42\n"
                                                         "SP010000 40 0020 20\n";
    zorGlobalDSPool::getSingleton()->getIni()->setDefaultCodePagePath(dir);
    std::unique_ptr<zorCodePage> cyrillic(new zorCodePage("T1001025", dir));
    cyrillic->setCPGID("1025");
    // Reads the file written above. The mapping is then indexed by byte value and holds a null
    // pointer for a byte without an entry, hence the ASSERTs before it is used.
    cyrillic->mapCodePage(false);
    ASSERT_NE(nullptr, cyrillic->getCPMapping());
    ASSERT_NE(nullptr, cyrillic->getCPMapping()[0xC1]);
    ASSERT_EQ(0x411, cyrillic->getCPMapping()[0xC1]->unicode);

    // What the parser makes of a byte the code page gives no Windows-1252
    // byte: the code page's default byte.
    const std::string lacking(1, static_cast<char>(cyrillic->getDefaultSingleByte()));
    // The surrogate row has five 16-bit units but four characters: D83D DE00 is 0x10000 + 0x3D *
    // 0x400 + 0x200 = 0x1F600. In the row with "XY" the converted bytes no longer match what the
    // code page makes of C1 C2, so the converted text is used. A given value of -1 becomes 0xFFFD.
    struct Case {
        const char* what;
        std::string read;      // the bytes as read
        std::string converted; // the converted text
        int pointLength;
        unsigned short userScheme; // 0: no mapped font
        bool codePage;
        std::vector<int> given; // Unicode values of PDF input
        std::vector<int> expected;
    } cases[] = {
        {"UTF-16 with a surrogate pair", std::string("\x04\x1f\x00\x20\xd8\x3d\xde\x00\x21\x92", 10), "? ??", 2,
         0x7200, false, {}, {0x41F, 0x20, 0x1F600, 0x2192}},
        {"UCS-2", std::string("\x03\xa9\x00\x41", 4), "?A", 2, 0x8200, false, {}, {0x3A9, 0x41}},
        {"code page byte Windows-1252 lacks", "\xc1\x40\xc2", lacking + " B", 1, 0, true, {}, {0x411, 0x20, 0x42}},
        {"a converted byte changed since", "\xc1\xc2", "XY", 1, 0, true, {}, {'X', 'Y'}},
        {"Windows-1252 bytes", "", "\x80\x96\x93x\x94\xe9", 1, 0, false, {}, {0x20AC, 0x2013, 0x201C, 'x', 0x201D, 0xE9}},
        {"values of PDF input", "", "fi?", 1, 0, false, {'f', 0xFB01, -1}, {'f', 0xFB01, 0xFFFD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zorTextObject text;
        std::unique_ptr<zorMappedRes> mapped;
        // Rows with neither a scheme nor a code page get no mapped font, which leaves the
        // converted text or the given values as the source.
        if (c.userScheme != 0 || c.codePage) {
            mapped.reset(new zorMappedRes(1, zorRes::RES_FONT, "F1"));
            auto* mcf = new zorMapCodedFont();
            mcf->setEncodingSchemeForUserData(c.userScheme);
            mapped->setMapCodedFont(mcf);
            if (c.codePage)
                mapped->setMappedCodePage(cyrillic.get());
            text.setMappedFont(mapped.get());
        }
        // The length goes in first because the setters below take none, and the raw bytes can hold
        // zeros, as the UTF-16 row does.
        text.setTextLen(static_cast<unsigned short>(c.read.size()));
        text.setOrgText(c.read.empty() ? nullptr : c.read.data());
        text.setText(reinterpret_cast<const unsigned char*>(c.converted.c_str()));
        text.setCodePointLength(c.pointLength);
        if (!c.given.empty())
            text.setUnicodeText(c.given.data(), static_cast<int>(c.given.size()));
        EXPECT_EQ(c.expected, text.getCodePoints());
        // The mapped font is declared after the text and so destroyed before it; the text must let
        // go of the pointer first.
        text.setMappedFont(nullptr);
    }
}
