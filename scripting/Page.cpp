// vmr::Page: pages of the document model as scripts see them. A page is a
// zorPage (its attributes) and a content container (zorMedia): scripts make
// pages, set their size, rotation, background and medium map, walk what the
// input put on them, and add texts, lines, overlays, page segments, images,
// links, NOP records, comments, index attributes, bookmarks and content
// blocks.
#include <cmath>
#include <cstring>
#include <string>

#include "MetainfoComment.h"
#include "MetainfoTag.h"
#include "zorContentBlock.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIPSLPDPage.h"
#include "zorIndexEntries.h"
#include "zorMMDPage.h"
#include "zorMediumMap.h"
#include "zorNOP.h"
#include "zorPDFPage.h"
#include "zorPtocaPage.h"
#include "zorRasterPage.h"
#include "zorTiffPage.h"
#include "vmrsfState.h"
#include "vmrsfObjects.h"

using de::tovi::ips::metainfo::Comment;
using de::tovi::ips::metainfo::Tag;

namespace {

// ---------------------------------------------------------------- helpers

zorPage* page(vmrsfCall& call)
{
    // A null result means the argument was not accepted; callers return undef and must not use the
    // page.
    return static_cast<zorPage*>(call.argObject(0, "THIS", ZOR_LIVE_PAGE));
}

// Every page class derives from zorPage first and its container second.
zorMedia* content(zorPage* p)
{
    // A cross-cast from one base to the other, which needs the run-time type. It gives null for a
    // page without a container, so callers either test the page type first or, like resolutionOf,
    // test the result.
    return dynamic_cast<zorMedia*>(p);
}

bool isAfp(zorPage* p)
{
    return p->getType() == zorPage::PAGE_AFP;
}

bool isInput(zorPage* p)
{
    // This test also guards the casts to zorIPSPage in the bookmark methods.
    return p->getType() == zorPage::PAGE_IPS;
}

// AFP and input pages hold objects and take what scripts add.
bool holdsObjects(zorPage* p)
{
    return isAfp(p) || isInput(p);
}

// Pages whose size and resolution scripts set and read.
bool isSized(zorPage* p)
{
    return holdsObjects(p) || p->getType() == zorPage::PAGE_TIFF;
}

unsigned short resolutionOf(zorPage* p)
{
    // Gives 0 for a page without a container, so callers that divide or convert by the resolution
    // should check the page type first.
    zorMedia* m = content(p);
    return m != nullptr ? m->getResolution() : 0;
}

// Builds the message from the package and method of the running call, so a helper shared by
// several adders still names the method the script called.
void warn(vmrsfCall& call, const char* parameter, const char* what)
{
    vmrsfWarn(call, "%s::%s() -- %s %s", call.package, call.method->name, parameter, what);
}

// A position or size of the adders: the argument and its pixels at the
// page resolution must both be 16-bit unsigned values; else a warning and
// false (nothing is added rather than a wrapped value).
bool pixels16(vmrsfCall& call, int i, const char* parameter, unsigned short resolution, bool truncate, float& out)
{
    double given = call.argNumber(i);
    // The argument is narrowed to float before it is converted, while the range test below also
    // looks at the value as given.
    double px = vmrsfToPixels(static_cast<float>(given), resolution);
    // Cutting comes before the range test: 65535.7 pixels become 65535 and pass when truncate is
    // set, but are refused when it is not.
    if (truncate)
        px = std::trunc(px);
    // The test is written as a negated "in range" so that a NaN, which fails every comparison, is
    // refused as well. On refusal out keeps its old value.
    if (!(given >= 0 && given <= 65535 && px >= 0 && px <= 65535)) {
        warn(call, parameter, "is out of range");
        return false;
    }
    out = static_cast<float>(px);
    return true;
}

// ---------------------------------------------------------------- creation

int create(vmrsfCall& call)
{
    // The class name the script called new on is kept for the blessing at the end, so a script
    // class derived from vmr::Page gets objects of its own class.
    const char* className = call.argText(0);
    // Without a type argument the page is of type 1, a zorPtocaPage. Types with no case below give
    // undef, and nothing has been allocated by then.
    auto type = static_cast<unsigned char>(call.has(1) ? call.argUnsigned(1) : 1);
    zorPage* p = nullptr;
    switch (type) {
    case 1: p = new zorPtocaPage(); break;
    case 2: p = new zorIPSLPDPage(); break;
    case 3: p = new zorTiffPage(); break;
    case 4: p = new zorPDFPage(); break;
    case 7: p = new zorRasterPage(); break;
    case 12: p = new zorMMDPage(); break;
    default: return call.undef();
    }
    // A page made in initialize outlives the documents: the resource pool
    // keeps it, and each document records it as a page not yet written.
    if (vmrsf_getProcessLevel() == VMRSF_PHASE_INITIALIZE && zorGlobalDSPool::hasSingleton()) {
        // This branch needs both the initialize level and an existing pool. Without the pool, a
        // page made in initialize takes the unowned path below like any other.
        p->setScope(zorPage::SCOPE_GLOBAL);
        zorGlobalDSPool::getSingleton()->getGlobalRes()->addPageToSFGlobalList(p);
    } else {
        // Nobody holds it until a document takes it (Document addPage); a
        // page never handed over is deleted when the input ends.
        zorLiveMarkUnowned(ZOR_LIVE_PAGE, p, vmrsfDelete<zorPage>);
    }
    return call.object(p, className);
}

// ---------------------------------------------------------------- properties

int setOutputFilename(vmrsfCall& call)
{
    const char* name = call.argText(1);
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // The full name is stored as given; only the simple name derived from it is shortened.
    p->setOutputFilename(name);
    // The simple name ends before the last dot, wherever it stands.
    std::string simple(name);
    // "out/a.b.pdf" gives "out/a.b": only the last extension goes and the directory stays. A name
    // without a dot is kept whole, and ".pdf" gives an empty simple name.
    size_t dot = simple.rfind('.');
    if (dot != std::string::npos)
        simple.erase(dot);
    p->setSimpleFilename(simple.c_str());
    return call.none();
}

// Sets the width or the height, chosen at compile time. The script's value is converted to pixels
// at the resolution the page has now, so a script that changes the resolution has to call
// setResolution before it sets the size.
template <bool Width> int setDimension(vmrsfCall& call)
{
    int64_t value = call.argInteger(1);
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // Pages of other types ignore the call without a warning.
    if (!isSized(p))
        return call.none();
    // The cast drops the fraction, so a size that converts to 100.9 pixels is stored as 100.
    auto px = static_cast<int64_t>(vmrsfToPixels(static_cast<double>(value), resolutionOf(p)));
    // A TIFF page is handled first because its size is set through its own class, as an int, and
    // not through the container.
    if (p->getType() == zorPage::PAGE_TIFF) {
        auto* tiff = static_cast<zorTiffPage*>(p);
        Width ? tiff->setWidth(static_cast<int>(px)) : tiff->setHeight(static_cast<int>(px));
        return call.none();
    }
    Width ? content(p)->setWidth(px) : content(p)->setHeight(px);
    // An AFP page also carries a medium size. It is set to the same pixels, so page and medium
    // agree after a script resizes the page.
    if (isAfp(p))
        Width ? p->setMediumWidth(static_cast<float>(px)) : p->setMediumHeight(static_cast<float>(px));
    return call.none();
}

// The reverse of setDimension: reads pixels from the same place that one writes them and converts
// them back to the script's unit. Both conversions drop fractions, so a value may read back
// slightly smaller than it was set.
template <bool Width> int getDimension(vmrsfCall& call)
{
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    int64_t px = 0;
    // Page types without a size keep 0 pixels and this resolution, so they report 0 and the
    // conversion never sees a resolution of 0 from a missing container.
    unsigned short resolution = 240;
    if (p->getType() == zorPage::PAGE_TIFF) {
        auto* tiff = static_cast<zorTiffPage*>(p);
        px = Width ? tiff->getWidth() : tiff->getHeight();
        resolution = resolutionOf(p);
    } else if (holdsObjects(p)) {
        px = Width ? content(p)->getWidth() : content(p)->getHeight();
        resolution = resolutionOf(p);
    }
    // Converted at the resolution the page has now. A script that changed its unit since setting
    // the size gets the size in the new unit.
    return call.integer(static_cast<int64_t>(vmrsfFromPixels(static_cast<double>(px), resolution)));
}

// Stores the resolution as a 16-bit value. No width or height is converted here, although
// getDimension will use the new resolution to read them.
int setResolution(vmrsfCall& call)
{
    auto value = static_cast<unsigned short>(call.argUnsigned(1));
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    if (isSized(p))
        content(p)->setResolution(value);
    return call.none();
}

int getResolution(vmrsfCall& call)
{
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // Page types whose resolution scripts cannot set report 0, even if they have a container with
    // one.
    return call.unsignedInteger(isSized(p) ? resolutionOf(p) : 0);
}

int setBackgroundColor(vmrsfCall& call)
{
    auto space = static_cast<unsigned char>(call.argUnsigned(1));
    uint64_t value = call.argUnsigned(2);
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // For color space 1 only the low 24 bits count: 0x12FF0000 is taken as 0xFF0000, then red and
    // blue change places to give 0x0000FF. Values of other spaces pass through, cut to 32 bits.
    if (space == 1)
        value = static_cast<uint64_t>(vmrsfSwapRedBlue(static_cast<int64_t>(value & 0xFFFFFF)));
    return call.integer(p->setBackgroundColor(space, static_cast<uint32_t>(value)));
}

// Stores the rotation in both page fields, so the rotation and the one marked as set by a script
// stay equal. Unlike the adders, it does not limit the value to right angles.
int setRotation(vmrsfCall& call)
{
    auto rotation = static_cast<int>(call.argInteger(1));
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    p->setRotation(rotation);
    p->setRotationFromSF(rotation);
    return call.none();
}

int setMediumMapName(vmrsfCall& call)
{
    const char* name = call.argText(1);
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // The page's own setter: an AFP page's class has one of the same name for
    // the medium map its input named. Longer names are cut at 8 characters.
    p->zorPage::setActiveMediumMapName(name);
    return call.none();
}

int setThreshold(vmrsfCall& call)
{
    bool value = call.argFlag(1);
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    p->setThreshold(value);
    return call.none();
}

// One body for the text getters of a page. The getter is a template argument, so each row of the
// method table gets a plain function of its own with the common signature.
template <char* (zorPage::*Get)() const> int getText(vmrsfCall& call)
{
    zorPage* p = page(call);
    return p == nullptr ? call.undef() : call.text((p->*Get)());
}

template <bool (zorPage::*Get)() const> int getFlag(vmrsfCall& call)
{
    zorPage* p = page(call);
    return p == nullptr ? call.undef() : call.flag((p->*Get)());
}

int getSize(vmrsfCall& call)
{
    zorPage* p = page(call);
    return p == nullptr ? call.undef() : call.unsignedInteger(p->getOutputFileSize());
}

int getOutputBuffer(vmrsfCall& call)
{
    zorPage* p = page(call);
    // A page without a buffer gives undef, not an empty string, so a script can tell the two
    // apart. The length is passed along, so zero bytes inside the output do not end it.
    if (p == nullptr || p->getOutputBuffer() == nullptr)
        return call.undef();
    return call.bytes(reinterpret_cast<const char*>(p->getOutputBuffer()), p->getOutputBufferLength());
}

int getOutputBufferLength(vmrsfCall& call)
{
    zorPage* p = page(call);
    return p == nullptr ? call.undef() : call.unsignedInteger(static_cast<uint64_t>(p->getOutputBufferLength()));
}

// Gives the medium map applied to an AFP page; other page types, and AFP pages with no map
// applied, give undef.
int getAppliedMediumMap(vmrsfCall& call)
{
    zorPage* p = page(call);
    if (p == nullptr || !isAfp(p) || p->getAppliedMediumMap() == nullptr)
        return call.undef();
    auto* map = static_cast<zorMediumMap*>(p->getAppliedMediumMap());
    // The map object is not the page's own, so this page's modification is put on it before the
    // script reads it. If two pages use one map, the object reflects the page asked last; scripts
    // should read it before asking another page.
    map->setPageMediumModification(p->getAppliedMedMod());
    return call.object(map, "vmr::MediumMap");
}

int getId(vmrsfCall& call)
{
    zorPage* p = page(call);
    return p == nullptr ? call.undef() : call.integer(p->getId());
}

int getParseId(vmrsfCall& call)
{
    zorPage* p = page(call);
    return p == nullptr ? call.undef() : call.integer(p->getParseId());
}

int getRotation(vmrsfCall& call)
{
    zorPage* p = page(call);
    return p == nullptr ? call.undef() : call.integer(p->getRotation2());
}

// ---------------------------------------------------------------- walks

// A page-object walk of the container (AFP and input pages).
template <zorGraphicObject* (zorMedia::*Step)()> int objectWalk(vmrsfCall& call, const char* package)
{
    // The step takes no arguments, so the walk's position is kept on the page's side and not in
    // the script. Nested walks of the same kind over one page would therefore disturb each other.
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // This test must come before the step: other page types may have no container, and content
    // would then give null.
    if (!holdsObjects(p))
        return call.undef();
    return vmrsfGraphicResult(call, (content(p)->*Step)(), package);
}

// These wrappers only bind the package name. A string literal cannot be a template argument, and
// the method table needs functions that take the call alone.
template <zorGraphicObject* (zorMedia::*Step)()> int lineWalk(vmrsfCall& call)
{
    return objectWalk<Step>(call, "vmr::Line");
}
template <zorGraphicObject* (zorMedia::*Step)()> int textWalk(vmrsfCall& call)
{
    return objectWalk<Step>(call, "vmr::Text");
}
template <zorGraphicObject* (zorMedia::*Step)()> int imageWalk(vmrsfCall& call)
{
    return objectWalk<Step>(call, "vmr::Image");
}
template <zorGraphicObject* (zorMedia::*Step)()> int vectorWalk(vmrsfCall& call)
{
    return objectWalk<Step>(call, "vmr::Vector");
}
template <zorGraphicObject* (zorMedia::*Step)()> int containerWalk(vmrsfCall& call)
{
    return objectWalk<Step>(call, "vmr::Container");
}

// The resources an AFP page includes.
template <zorRes* (zorMedia::*Step)()> int overlayWalk(vmrsfCall& call)
{
    // Input pages are refused here although objectWalk accepts them: only an AFP page yields
    // overlays and page segments.
    zorPage* p = page(call);
    if (p == nullptr || !isAfp(p))
        return call.undef();
    return call.object((content(p)->*Step)(), "vmr::Overlay");
}

template <zorRes* (zorMedia::*Step)()> int segmentWalk(vmrsfCall& call)
{
    zorPage* p = page(call);
    if (p == nullptr || !isAfp(p))
        return call.undef();
    return call.object((content(p)->*Step)(), "vmr::PSEG");
}

// NOP records hang on zorPage itself and not on the container, so this walk, like those for index
// attributes and comments below, needs no test of the page type.
template <bool First> int nopWalk(vmrsfCall& call)
{
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    return call.object(First ? p->getFirstNOP() : p->getNextNOP(), "vmr::NOP");
}

template <bool First> int indexWalk(vmrsfCall& call)
{
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    return call.object(First ? p->getFirstIndexAttribute() : p->getNextIndexAttribute(), "vmr::Index");
}

template <bool First> int commentWalk(vmrsfCall& call)
{
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    return call.object(First ? p->getFirstComment() : p->getNextComment(), "vmr::Comment");
}

template <bool First> int bookmarkWalk(vmrsfCall& call)
{
    zorPage* p = page(call);
    // The type test makes the cast below valid, since the tags belong to zorIPSPage. Other pages
    // give undef, even after a successful addBookmark.
    if (p == nullptr || !isInput(p))
        return call.undef();
    auto* input = static_cast<zorIPSPage*>(p);
    return call.object(First ? input->getFirstTag() : input->getNextTag(), "vmr::Bookmark");
}

// Texts are not looked up by id.
int getTextById(vmrsfCall& call)
{
    (void)call.argText(1);
    (void)page(call);
    return call.undef();
}

int isOverlayFound(vmrsfCall& call)
{
    const char* name = call.argText(1);
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // A page that is not AFP answers false and not undef. The type test also keeps content from
    // being used on a page that may have no container.
    return call.flag(isAfp(p) && content(p)->isOverlayFound(name));
}

// ---------------------------------------------------------------- adders

// addText and addLine: a script's own object that no page holds yet (a page
// would otherwise own, and delete, it twice).
template <unsigned Kind> int addObject(vmrsfCall& call)
{
    // Kind restricts what the script may pass: addText and addLine share this body, but each
    // accepts only its own kind of object.
    zorGraphicObject* object = vmrsfGraphicArg(call, 1, "pmGraphicObjectPar", Kind);
    if (object == nullptr)
        return call.undef();
    bool below = call.has(2) ? call.argFlag(2) : true;
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // The page type is tested before the object's state, so on other page types the call does
    // nothing and the object stays with the script.
    if (!holdsObjects(p))
        return call.none();
    // A sequence id of -1 marks an object not yet placed on a page. Objects that came from the
    // input are refused by the first test, whatever their id.
    if (!object->isSFObject() || object->getSequenceId() != -1) {
        warn(call, "pmGraphicObjectPar", "is held by a page already");
        return call.undef();
    }
    // Lines take over the page's resolution before they are added; texts keep the one they have.
    if (Kind == VMRSF_KIND_LINE)
        object->setUnitsPerInch(resolutionOf(p));
    content(p)->addSFObject(object, below);
    return call.none();
}

// The orientation of an include for a rotation a script gives: only right
// angles are taken.
bool rotationOf(vmrsfCall& call, int i, int& rotation)
{
    // A missing argument counts as 0. Only the four values below pass, so -90 and 360 are refused
    // and not folded into range.
    rotation = call.has(i) ? static_cast<int16_t>(call.argInteger(i)) : 0;
    if (rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270)
        return true;
    warn(call, "sRotationPar", "is not 0, 90, 180 or 270");
    return false;
}

// The presented size (arguments 4 and 5) and rotation (argument 6) of a
// segment or image placed on a page; false once one of them is refused.
bool extentOf(vmrsfCall& call, unsigned short r, float& w, float& h, int& rotation)
{
    // The checks run in order and stop at the first refusal, so the script gets a single warning.
    // Sizes are cut to whole pixels, ready for the casts to int in the callers.
    return pixels16(call, 4, "usPresentationWidthPar", r, true, w) &&
           pixels16(call, 5, "usPresentationHeightPar", r, true, h) && rotationOf(call, 6, rotation);
}

// Places an overlay by name at a position in whole pixels. It takes no size or rotation from the
// script, so zeros are passed for them.
int addOverlay(vmrsfCall& call)
{
    const char* name = call.argText(1);
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    if (!holdsObjects(p))
        return call.none();
    unsigned short r = resolutionOf(p);
    float x = 0;
    float y = 0;
    // Both coordinates are checked before anything is included; a refused one leaves the page
    // unchanged.
    if (!pixels16(call, 2, "usXPositionPar", r, true, x) || !pixels16(call, 3, "usYPositionPar", r, true, y))
        return call.undef();
    // The position is in pixels at r, which is why r is passed with it. The first argument is what
    // tells the three adders apart: 0xDF here, 0x5F for segments and 0x92 for images.
    content(p)->includeObject(0xDF, name, x, y, r, 0, 0, 0, nullptr, true);
    return call.none();
}

int addPSEG(vmrsfCall& call)
{
    const char* name = call.argText(1);
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    if (!holdsObjects(p))
        return call.none();
    unsigned short r = resolutionOf(p);
    float x = 0, y = 0, w = 0, h = 0;
    int rotation = 0;
    // Position, size and rotation must all pass before the include, so a bad last argument does
    // not leave a half-described segment on the page.
    if (!pixels16(call, 2, "usXPositionPar", r, true, x) || !pixels16(call, 3, "usYPositionPar", r, true, y) ||
        !extentOf(call, r, w, h, rotation))
        return call.undef();
    // The script's angle is turned the other way round for the include: 90 is passed as 270, 270
    // as 90, and 180 stays 180.
    content(p)->includeObject(0x5F, name, x, y, r, static_cast<int>(w), static_cast<int>(h),
                              static_cast<unsigned short>(360 - rotation), nullptr, true);
    return call.none();
}

int addImage(vmrsfCall& call)
{
    const char* name = call.argText(1);
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    if (!holdsObjects(p))
        return call.none();
    unsigned short r = resolutionOf(p);
    float x = 0, y = 0, w = 0, h = 0;
    int rotation = 0;
    // Unlike overlays and segments, an image keeps the fraction of its position: 10.5 pixels stay
    // 10.5. Its width and height are still cut to whole pixels by extentOf.
    if (!pixels16(call, 2, "fXPositionPar", r, false, x) || !pixels16(call, 3, "fYPositionPar", r, false, y) ||
        !extentOf(call, r, w, h, rotation))
        return call.undef();
    // Images are placed below the page's content unless the script says otherwise; overlays and
    // segments have no such choice and pass true.
    bool below = call.has(7) ? call.argFlag(7) : true;
    // The angle is reversed as for segments, so 90 becomes 270, but an unrotated image passes 0
    // and not 360.
    content(p)->includeObject(0x92, name, x, y, r, static_cast<int>(w), static_cast<int>(h),
                              static_cast<unsigned short>(rotation == 0 ? 0 : 360 - rotation), nullptr, below);
    return call.none();
}

int addAnnotation(vmrsfCall& call)
{
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // Only AFP pages take annotations; on input pages the call does nothing, unlike the other
    // placing adders.
    if (!isAfp(p))
        return call.none();
    unsigned short r = resolutionOf(p);
    float x = 0, y = 0, w = 0, h = 0;
    // There is no name argument here, so the position starts at argument 1 and the size follows at
    // 3 and 4. Positions keep fractions while sizes are cut, because they are passed on as 16-bit
    // values.
    if (!pixels16(call, 1, "fXPosPar", r, false, x) || !pixels16(call, 2, "fYPosPar", r, false, y) ||
        !pixels16(call, 3, "usWidthPar", r, true, w) || !pixels16(call, 4, "usHeightPar", r, true, h))
        return call.undef();
    const char* url = call.argText(5);
    // The border width is converted from the script's unit like the sizes, but its fraction is
    // kept so that thin borders do not become 0.
    auto border = static_cast<float>(vmrsfToPixels(static_cast<float>(call.argNumber(6)), r));
    // The default is in the script's color order. Red and blue are swapped when it is passed on
    // below, so 0x0000FF arrives as 0xFF0000.
    int64_t color = call.has(7) ? call.argInteger(7) : 0x0000FF;
    auto flags = static_cast<uint32_t>(call.has(8) ? call.argInteger(8) : 0);
    auto actionFlags = static_cast<uint32_t>(call.has(9) ? call.argInteger(9) : 0);
    content(p)->addAnnotation(_zorFloatPoint{x, y}, static_cast<unsigned short>(w), static_cast<unsigned short>(h), url,
                              border, static_cast<long>(vmrsfSwapRedBlue(color)), flags, actionFlags);
    return call.none();
}

int addIndex(vmrsfCall& call)
{
    auto* attribute = static_cast<zorAttributeElement*>(call.argObject(1, "pmIndexPar", ZOR_LIVE_INDEX));
    if (attribute == nullptr)
        return call.undef();
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // An attribute with a parent already belongs to an index. Adding it again would put one object
    // under two holders, so it is refused with a warning.
    if (attribute->getParent() != nullptr) {
        warn(call, "pmIndexPar", "is held by an index already");
        return call.undef();
    }
    // Scripts see only 0 for success and -1 for failure; any other value from the page is folded
    // into these two.
    return call.integer(p->addIndex(attribute) < 0 ? -1 : 0);
}

int addNOP(vmrsfCall& call)
{
    auto* nop = static_cast<zorNOP*>(call.argObject(1, "pmNOPPar", ZOR_LIVE_NOP));
    if (nop == nullptr)
        return call.undef();
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // A record in two lists would have two holders but only one parent, and NOP remove looks for
    // it only in the list of that parent. So it must be free before it is added.
    if (nop->getParentType() != zorNOP::PARENT_NONE) {
        warn(call, "pmNOPPar", "is held by a document or page already");
        return call.undef();
    }
    return call.integer(p->addNOP(nop) < 0 ? -1 : 0);
}

int addComment(vmrsfCall& call)
{
    auto* comment = static_cast<Comment*>(call.argObject(1, "pmCommentPar", ZOR_LIVE_COMMENT));
    if (comment == nullptr)
        return call.undef();
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // A comment that has a node is already in some list, and this has to be tested before the page
    // links it in.
    if (comment->getNode() != nullptr) {
        warn(call, "pmCommentPar", "is held by a document or page already");
        return call.undef();
    }
    // A failed add ends through call.fail, whereas the index and NOP adders report a failure as
    // -1.
    if (p->addComment(comment) != 0)
        return call.fail("Error! Unable to add comment to page");
    return call.none();
}

int addBookmark(vmrsfCall& call)
{
    const char* name = call.argText(1);
    // A missing value and an undefined one both become null, while an empty string stays an empty
    // string. The has test comes first because argument 2 may not exist.
    const char* value = call.has(2) && SvOK(call.arg(2)) ? call.argText(2) : nullptr;
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    p->addBookmark(name, value);
    return call.integer(0);
}

int addBookmarkN(vmrsfCall& call)
{
    auto* tag = static_cast<Tag*>(call.argObject(1, "pmBookmarkPar", ZOR_LIVE_BOOKMARK));
    if (tag == nullptr)
        return call.undef();
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    // Tags belong to zorIPSPage, so the type test guards the cast. On other pages the call has no
    // effect and gives no warning.
    if (isInput(p))
        static_cast<zorIPSPage*>(p)->addTag(tag);
    return call.none();
}

int addContentBlock(vmrsfCall& call)
{
    // The page takes the block over: a block a page already holds is not
    // handed over again, so no page deletes it a second time.
    auto* block = static_cast<zorContentBlock*>(call.argUnowned(1, "pmContentBlockPar", ZOR_LIVE_CONTENTBLOCK));
    if (block == nullptr)
        return call.undef();
    // The page is resolved before the block changes hands. If it is refused, the block is still
    // unowned and the script can add it elsewhere.
    zorPage* p = page(call);
    if (p == nullptr)
        return call.undef();
    p->addContentBlock(block);
    // Claimed only after the page has taken the block. From here on argUnowned no longer accepts
    // it, which is what stops a second page from getting it.
    zorLiveClaim(ZOR_LIVE_CONTENTBLOCK, block);
    return call.none();
}

// ---------------------------------------------------------------- phases

// Phase 0 is refused too where a method reads or sets what only a running
// callback may.
const unsigned endOfDocument = VMRSF_END_OF_DOCUMENT;
// A set bit refuses the method in that phase, so adding a phase to one of these masks takes rights
// away from every row that uses it.
const unsigned setters = VMRSF_IN(0) | VMRSF_IN(3) | VMRSF_IN(6) | endOfDocument;
// Refused in phases 1 and 2 on top of those in setters.
const unsigned pageSetters = VMRSF_IN(0) | VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(3) | VMRSF_IN(6) | endOfDocument;
const unsigned mediumSetters = pageSetters | VMRSF_IN(12);
const unsigned outside = VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(14);
// All of the bits 0 to 14 except 13 are set, so rows with this mask are allowed in phase 13 alone.
// The name describes when they are refused.
const unsigned notAtDocumentEnd = 0x7FFFu & ~VMRSF_IN(13);
const unsigned finalize = VMRSF_IN(14);
// The phases of outside plus phase 4.
const unsigned walkResources = VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(4) | VMRSF_IN(14);

using M = zorMedia;

// The name is only turned into text, which is why a keyword such as new works as one. The
// operation is a single macro argument, so a template with a comma in its argument list would not
// fit here unwrapped.
#define PAGE(name, args, min, max, refused, op) \
    {#name, "Usage: vmr::Page::" #name "(" args ")", min, max, refused, "Page->" #name, op}

} // namespace

// The argument counts include THIS or CLASS. An argument beyond the minimum must be tested with
// has before it is read: addPSEG needs 6, so its rotation, argument 6, is optional, while addImage
// needs 7 and only its argument 7 is. The null row ends the table and must stay last.
const vmrsfMethod vmrsfPageMethods[] = {
    PAGE(new, "CLASS, byPageTypePar = 1", 1, 2, endOfDocument, create),
    PAGE(setOutputFilename, "THIS, pcOutputFilenamePar", 2, 2, pageSetters, setOutputFilename),
    PAGE(setWidth, "THIS, lWidthPar", 2, 2, setters, setDimension<true>),
    PAGE(setHeight, "THIS, lHeightPar", 2, 2, setters, setDimension<false>),
    PAGE(setResolution, "THIS, usResolutionPar", 2, 2, setters, setResolution),
    PAGE(setBackgroundColor, "THIS, byColorSpacePar, ulColorValuePar", 3, 3, setters, setBackgroundColor),
    PAGE(setRotation, "THIS, iRotationPar", 2, 2, setters, setRotation),
    PAGE(setMediumMapName, "THIS, pcMediumMapNamePar", 2, 2, mediumSetters, setMediumMapName),
    PAGE(setThreshold, "THIS, bThresholdPar", 2, 2, mediumSetters, setThreshold),
    PAGE(getName, "THIS", 1, 1, outside, getText<&zorPage::getName>),
    PAGE(getSize, "THIS", 1, 1, notAtDocumentEnd, getSize),
    PAGE(getSimpleFilename, "THIS", 1, 1, notAtDocumentEnd, getText<&zorPage::getSimpleFilename>),
    PAGE(getOutputFilename, "THIS", 1, 1, VMRSF_IN(0) | VMRSF_IN(1) | VMRSF_IN(2) | VMRSF_IN(3) | VMRSF_IN(6) | finalize,
         getText<&zorPage::getOutputFilename>),
    PAGE(getOutputBuffer, "THIS", 1, 1, notAtDocumentEnd, getOutputBuffer),
    PAGE(getOutputBufferLength, "THIS", 1, 1, notAtDocumentEnd, getOutputBufferLength),
    PAGE(getPageGroupName, "THIS", 1, 1, outside, getText<&zorPage::getPageGroupName>),
    PAGE(getAppliedMediumMap, "THIS", 1, 1, walkResources, getAppliedMediumMap),
    PAGE(getId, "THIS", 1, 1, notAtDocumentEnd, getId),
    PAGE(getParseId, "THIS", 1, 1, outside, getParseId),
    PAGE(getWidth, "THIS", 1, 1, finalize, getDimension<true>),
    PAGE(getHeight, "THIS", 1, 1, finalize, getDimension<false>),
    PAGE(getResolution, "THIS", 1, 1, finalize, getResolution),
    PAGE(isConstantBack, "THIS", 1, 1, walkResources, getFlag<&zorPage::isConstantBack>),
    PAGE(getRotation, "THIS", 1, 1, finalize, getRotation),
    PAGE(getFirstBookmark, "THIS", 1, 1, finalize, bookmarkWalk<true>),
    PAGE(getNextBookmark, "THIS", 1, 1, finalize, bookmarkWalk<false>),
    PAGE(getFirstNOP, "THIS", 1, 1, finalize, nopWalk<true>),
    PAGE(getNextNOP, "THIS", 1, 1, finalize, nopWalk<false>),
    PAGE(getFirstLine, "THIS", 1, 1, finalize, lineWalk<&M::getFirstLine>),
    PAGE(getNextLine, "THIS", 1, 1, finalize, lineWalk<&M::getNextLine>),
    PAGE(getFirstText, "THIS", 1, 1, finalize, textWalk<&M::getFirstText>),
    PAGE(getNextText, "THIS", 1, 1, finalize, textWalk<&M::getNextText>),
    PAGE(getText, "THIS, pcTextIdPar", 2, 2, outside, getTextById),
    PAGE(isOverlayFound, "THIS, pcOverlayNamePar", 2, 2, finalize, isOverlayFound),
    PAGE(getFirstIndex, "THIS", 1, 1, finalize, indexWalk<true>),
    PAGE(getNextIndex, "THIS", 1, 1, finalize, indexWalk<false>),
    PAGE(getFirstMediumOverlay, "THIS", 1, 1, walkResources, overlayWalk<&M::getFirstMediumOverlay>),
    PAGE(getNextMediumOverlay, "THIS", 1, 1, walkResources, overlayWalk<&M::getNextMediumOverlay>),
    PAGE(getFirstOverlay, "THIS", 1, 1, finalize, overlayWalk<&M::getFirstOverlay>),
    PAGE(getNextOverlay, "THIS", 1, 1, finalize, overlayWalk<&M::getNextOverlay>),
    PAGE(getFirstPageSegment, "THIS", 1, 1, finalize, segmentWalk<&M::getFirstPageSegment>),
    PAGE(getNextPageSegment, "THIS", 1, 1, finalize, segmentWalk<&M::getNextPageSegment>),
    PAGE(addIndex, "THIS, pmIndexPar", 2, 2, endOfDocument, addIndex),
    PAGE(addText, "THIS, pmGraphicObjectPar, bAddBelowPar = true", 2, 3, endOfDocument, addObject<VMRSF_KIND_TEXT>),
    PAGE(addLine, "THIS, pmGraphicObjectPar, bAddBelowPar = true", 2, 3, endOfDocument, addObject<VMRSF_KIND_LINE>),
    PAGE(addOverlay, "THIS, pcOverlayNamePar, usXPositionPar, usYPositionPar", 4, 4, endOfDocument, addOverlay),
    PAGE(addPSEG,
         "THIS, pcPSEGNamePar, usXPositionPar, usYPositionPar, usPresentationWidthPar, usPresentationHeightPar, "
         "sRotationPar = 0",
         6, 7, endOfDocument, addPSEG),
    PAGE(addImage,
         "THIS, pcImageNamePar, fXPositionPar, fYPositionPar, usPresentationWidthPar, usPresentationHeightPar, "
         "sRotationPar, bAddBelowPar = true",
         7, 8, endOfDocument, addImage),
    PAGE(addBookmark, "THIS, pcNamePar, pcValuePar = NULL", 2, 3, endOfDocument, addBookmark),
    PAGE(addNOP, "THIS, pmNOPPar", 2, 2, endOfDocument, addNOP),
    PAGE(addAnnotation,
         "THIS, fXPosPar, fYPosPar, usWidthPar, usHeightPar, pcURLTextPar, fBorderWidthPar, lColorPar = 0x000000FF, "
         "iAnnotationFlagsPar = 0, iActionFlagsPar = 0",
         7, 10, endOfDocument, addAnnotation),
    PAGE(addBookmarkN, "THIS, pmBookmarkPar", 2, 2, endOfDocument, addBookmarkN),
    PAGE(addComment, "THIS, pmCommentPar", 2, 2, VMRSF_IN(1) | endOfDocument, addComment),
    PAGE(getFirstComment, "THIS", 1, 1, VMRSF_IN(1) | finalize, commentWalk<true>),
    PAGE(getNextComment, "THIS", 1, 1, VMRSF_IN(1) | finalize, commentWalk<false>),
    PAGE(getFirstImage, "THIS", 1, 1, finalize, imageWalk<&M::getFirstImage>),
    PAGE(getNextImage, "THIS", 1, 1, finalize, imageWalk<&M::getNextImage>),
    PAGE(getFirstVector, "THIS", 1, 1, finalize, vectorWalk<&M::getFirstVector>),
    PAGE(getNextVector, "THIS", 1, 1, finalize, vectorWalk<&M::getNextVector>),
    PAGE(addContentBlock, "THIS, pmContentBlockPar", 2, 2, endOfDocument, addContentBlock),
    PAGE(getFirstContainer, "THIS", 1, 1, finalize, containerWalk<&M::getFirstContainer>),
    PAGE(getNextContainer, "THIS", 1, 1, finalize, containerWalk<&M::getNextContainer>),
    PAGE(getThreshold, "THIS", 1, 1, finalize, getFlag<&zorPage::getThreshold>),
    PAGE(isMediumMapInvoked, "THIS", 1, 1, outside, getFlag<&zorPage::isMediumMapInvoked>),
    {nullptr, nullptr, 0, 0, 0, nullptr, nullptr},
};
