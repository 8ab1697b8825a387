// AFP output: overlays, page segments and objects included on a page, the
// resources they need in the resource group, and structured fields passed
// through as read.
#include "zorAFPVisitor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Error.h"
#include "IOCAImage.h"
#include "ImImage.h"
#include "Image.h"
#include "IncludeObject.h"
#include "ObjectTriplets.h"
#include "ResFont.h"
#include "ResObjectContainer.h"
#include "ResPageSegment.h"
#include "Resource.h"
#include "ResourceGroup.h"
#include "StructuredField.h"
#include "Triplet.h"
#include "zorAFPFont.h"
#include "zorAFPObject.h"
#include "zorContainerObject.h"
#include "zorException.h"
#include "zorImageObject.h"
#include "zorIncludedRes.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMappedRes.h"
#include "zorResObjectContainer.h"
#include "zorResPSEG.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// The origin of an object's content in the include's units: X'FFFF' (the
// object's own origin, as the include was read) stays that value.
short contentOrigin(unsigned short origin, float scale)
{
    // The value 65535 and the short -1 have the same 16 bits, so the mark survives the change of
    // type. Passing it through the scaling would turn it into an ordinary offset.
    return origin == 0xFFFF ? static_cast<short>(-1) : zorAFPVisitor::toShort(origin * scale);
}

// Object types of included objects, as read, and as the Include Object
// field classifies them.
zor::afp::ObjectClassificationTriplet::ObjectType includedObjectType(int type)
{
    using T = zor::afp::ObjectClassificationTriplet;
    // OT_NONE is a signal to the callers: writeObjectReference then leaves the object to the
    // model, and writeIntContainerObject tries another way or throws.
    switch (type) {
    case 4: return T::OT_EPS;
    case 5: return T::OT_TIFF;
    case 8: return T::OT_DIB_WINDOWS;
    case 9: return T::OT_DIB_OS2;
    case 10: return T::OT_PCX;
    case 12: return T::OT_GIF;
    case 13: return T::OT_JFIF;
    case 17: return static_cast<T::ObjectType>(14);
    default: return T::OT_NONE;
    }
}

// Object types of object containers the resource group carries: the kinds
// an Include Object classifies, and TrueType fonts and collections.
zor::afp::ObjectClassificationTriplet::ObjectType containerObjectType(int type)
{
    using T = zor::afp::ObjectClassificationTriplet;
    // Fonts are accepted here but not in includedObjectType, since they are carried as resources
    // and named by a font mapping, not by an Include Object.
    switch (type) {
    case IOB_TRUETYPE: return T::OT_TRUETYPE;
    case IOB_TRUETYPE_COLLECTION: return T::OT_TRUETYPE_COLLECTION;
    default: return includedObjectType(type);
    }
}

// The data of an object container resource: its container object's bytes,
// held in memory or in the object's file.
bool containerData(zorRes* resource, std::vector<unsigned char>* bytes, int* objectType)
{
    // Only the first object of the resource is looked at, and it must be an object container. A
    // resource of another class gives a null cast and ends in false.
    auto* held = dynamic_cast<zorResObjectContainer*>(resource);
    zorGraphicObject* first = held != nullptr ? held->getFirstObject() : nullptr;
    if (first == nullptr || first->getType() != GOT_OBJECTCONTAINER)
        return false;
    // The type of object has been checked above, which is what makes this static cast valid.
    auto* container = static_cast<zorContainerObject*>(first);
    *objectType = container->getObjectType();
    // Bytes held in memory win over the file, which is opened only when the buffer is missing or
    // empty.
    if (container->getBuffer() != nullptr && container->getBufferLength() > 0) {
        bytes->assign(container->getBuffer(), container->getBuffer() + container->getBufferLength());
        return true;
    }
    zorString* file = container->getFileName();
    if (file == nullptr || file->getValue() == nullptr || file->getValue()[0] == '\0')
        return false;
    std::ifstream in(file->getValue(), std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file counts as a failure, so no container without data gets into the resource
    // group.
    return !bytes->empty();
}

// The smallest length a structured field can state, since the stated length covers the field's own
// eight-byte introducer. writeAFPObject rejects anything shorter.
const uint64_t SF_HEADER_LENGTH = 8;

// Removes blanks anywhere in the name, not only the padding at its end, and turns a null name into
// an empty string.
std::string withoutBlanks(const char* name)
{
    std::string out;
    for (const char* p = name; p != nullptr && *p != '\0'; ++p)
        if (*p != ' ')
            out += *p;
    return out;
}

// The eight-character name under which a picture a script adds travels in
// AFP output (names there are eight bytes): its own name when that fits,
// else "P" and seven hexadecimal digits of a hash of the whole name, so
// two pictures whose names share their first eight characters (a/logo.gif
// and b/logo.gif) stay two resources.
std::string scriptPictureAfpName(const char* name)
{
    // Blanks go first, so a name padded or spaced beyond eight characters can still fit and be
    // used as it stands.
    const std::string whole = withoutBlanks(name);
    if (whole.size() <= 8)
        return whole;
    // This is the 32-bit FNV-1a hash. It depends on the name alone, which matters because the
    // resource and the include that refers to it each compute the name separately and have to
    // reach the same result.
    uint32_t hash = 2166136261u;
    for (unsigned char c : whole)
        hash = (hash ^ c) * 16777619u;
    char text[9];
    // The mask keeps 28 bits, which is seven hexadecimal digits: a hash of 9ABCDEF1 becomes
    // 0ABCDEF1 and gives "PABCDEF1". With the end mark that fills the nine bytes exactly.
    std::snprintf(text, sizeof text, "P%07X", hash & 0x0FFFFFFFu);
    return text;
}

} // namespace

// Takes ownership of the include and needs an open page. An error from the page is handed to
// dropPage, so callers must not assume that afpPage is still there afterwards.
void zorAFPVisitor::includeOnPage(zor::afp::IncludeObject* include)
{
    std::unique_ptr<zor::afp::IncludeObject> held(include);
    try {
        afpPage->includeObject(include);
    } catch (zor::Error* e) {
        dropPage(e);
    }
    // On the normal way out the include is no longer owned here; the holder deletes it only when
    // an exception leaves the function.
    held.release();
}

// Returns -1 without a page, 2 when the caller has to write the object's own content instead of an
// include, and 1 when nothing is left for the caller to do. That last value also covers cases
// where nothing was written, such as a null resource.
int zorAFPVisitor::writeObjectReference(zorIncludedRes* resource, bool medium)
{
    if (afpPage == nullptr)
        return -1;
    if (resource == nullptr)
        return 1;
    // An overlay that belongs to the medium is not included on the page.
    if (medium && resource->getResType() == zorRes::RES_OVERLAY)
        return 1;
    // Converts positions from the resource's resolution to the page's. With 1,440 units on input
    // and 240 on the page, a position of 720 becomes 120. A resolution of 0 means no conversion,
    // which also avoids dividing by it.
    float scale = resource->getResolution() != 0
                      ? static_cast<float>(pageResolution) / static_cast<float>(resource->getResolution())
                      : 1.0f;
    _zorFloatPoint at = resource->getIncludePos();
    short x = toShort(at.x * scale);
    short y = toShort(at.y * scale);
    const char* name = resource->getResName() != nullptr ? resource->getResName() : "";
    std::unique_ptr<zor::afp::IncludeObject> include;
    switch (resource->getResType()) {
    case zorRes::RES_PAGESEGMENT:
        if (complianceLevel != LEVEL_MODCAP) {
            // IS/1 and IS/2 include no page segments: their images go on
            // the page.
            addPageSegmentObjectsToPage(dynamic_cast<zorResPSEG*>(resource->getIncludeRes()), x, y);
            return 1;
        }
        // The segment is carried either rebuilt from its converted images or as the file it came
        // from, depending on the settings. The include below is the same for both.
        if (settings != nullptr && settings->isAFPOutputTransformPSEGImages())
            createAndAddPageSegmentToResourceGroup(resource);
        else
            addResourceFileToResourceGroup(resource, zor::afp::ResourceGroup::PAGE_SEGMENT);
        include.reset(new zor::afp::IncludePageSegment(name, x, y));
        break;
    case zorRes::RES_OVERLAY:
        addResourceFileToResourceGroup(resource, zor::afp::ResourceGroup::OVERLAY);
        include.reset(new zor::afp::IncludePageOverlay(name, x, y, static_cast<short>(resource->getXOrientation())));
        break;
    case zorRes::RES_OBJECTCONTAINER: {
        zorRes* included = resource->getIncludeRes();
        // This test and the next one return 2 before the compliance level is looked at, so the
        // model writes such objects itself at every level.
        if (included != nullptr && included->isSFResource())
            return 2;
        // An object of no kind an Include Object can classify (an IOCA
        // image of the input's resource group) would make a field readers
        // refuse: the model writes its own objects instead.
        if (includedObjectType(resource->getObjectType()) == zor::afp::ObjectClassificationTriplet::OT_NONE)
            return 2;
        // At the other levels the object is passed over: 1 tells the caller not to write it in
        // another way.
        if (complianceLevel != LEVEL_MODCAP)
            return 1;
        // The object travels with the output under the name the include
        // gives, so a reader of the output finds what it names.
        addObjectContainerToResourceGroup(included, withoutBlanks(name).c_str(), nullptr);
        include.reset(new zor::afp::IncludeObject(name, x, y, 0));
        include->setObjectType(includedObjectType(resource->getObjectType()));
        break;
    }
    default:
        return 1;
    }
    include->setXOrientation(static_cast<short>(resource->getXOrientation()));
    include->setYOrientation(static_cast<short>(resource->getYOrientation()));
    include->setXOriginOfObjectContent(contentOrigin(resource->getXOriginOfObjectContent(), scale));
    include->setYOriginOfObjectContent(contentOrigin(resource->getYOriginOfObjectContent(), scale));
    include->setRefCoordinateSystem(resource->getRefCoordinateSystem());
    // Unit base, units and size describe one another, so all of them go over unconverted. Only the
    // position and the content origin above are in page units; scaling the size as well would make
    // it disagree with its units.
    include->setXoaBase(resource->getXoaBase());
    include->setYoaBase(resource->getYoaBase());
    include->setXoaUnits(resource->getXoaUnits());
    include->setYoaUnits(resource->getYoaUnits());
    include->setMappingOption(resource->getMappingOption());
    include->setXoaSize(static_cast<unsigned short>(resource->getObjectSize().cx));
    include->setYoaSize(static_cast<unsigned short>(resource->getObjectSize().cy));
    include->setSizeType(2);
    includeOnPage(include.release());
    return 1;
}

// Brings a resource into the resource group without placing an include on the page, for resources
// needed only indirectly. It needs no open page. Kinds other than page segments and overlays are
// ignored, and the result is still 0.
int zorAFPVisitor::writeIndirectObjectReference(zorIncludedRes* resource)
{
    if (resource == nullptr)
        return -1;
    if (resource->getResType() == zorRes::RES_PAGESEGMENT) {
        if (settings != nullptr && settings->isAFPOutputTransformPSEGImages())
            createAndAddPageSegmentToResourceGroup(resource);
        else
            addResourceFileToResourceGroup(resource, zor::afp::ResourceGroup::PAGE_SEGMENT);
    } else if (resource->getResType() == zorRes::RES_OVERLAY) {
        addResourceFileToResourceGroup(resource, zor::afp::ResourceGroup::OVERLAY);
    }
    return 0;
}

// The counterpart for mapped resources, of which only fonts are carried. Everything else returns 0
// without any work.
int zorAFPVisitor::writeIndirectObjectReference(zorMappedRes* resource)
{
    if (resource == nullptr)
        return -1;
    if (resource->getMappedResType() == zorRes::RES_FONT && resource->getMappedRes() != nullptr) {
        // An overlay's TrueType font travels as its object container, which
        // the overlay's Map Data Resource names.
        auto* font = dynamic_cast<zorAFPFont*>(resource->getMappedRes());
        if (font != nullptr && font->isDataObject())
            carryDataObjectFont(font);
        else
            getAFPResFont(font);
    }
    return 0;
}

// Returns 1 when the container was added, 0 when the group already has one of that name or refuses
// this one, -1 when name, data or a known type is missing, and -2 without a group. The name is
// used as given, so callers remove blanks beforehand. fullName may be null and is meant for fonts.
int zorAFPVisitor::addObjectContainerToResourceGroup(zorRes* container, const char* name, const char* fullName)
{
    if (container == nullptr || name == nullptr || *name == '\0')
        return -1;
    if (resourceGroup == nullptr)
        chkAndCreateResourceGroup();
    // Asked again because the attempt to create the group may have left it null.
    if (resourceGroup == nullptr)
        return -2;
    // Checked before the data is fetched, so an object used many times is read from its file only
    // until it has been added.
    if (resourceGroup->isResourceFound(name, zor::afp::ResourceGroup::OBJECT_CONTAINER, nullptr))
        return 0;
    std::vector<unsigned char> bytes;
    int objectType = 0;
    if (!containerData(container, &bytes, &objectType))
        return -1;
    zor::afp::ObjectClassificationTriplet::ObjectType type = containerObjectType(objectType);
    if (type == zor::afp::ObjectClassificationTriplet::OT_NONE)
        return -1;
    const bool font = type == zor::afp::ObjectClassificationTriplet::OT_TRUETYPE ||
                      type == zor::afp::ObjectClassificationTriplet::OT_TRUETYPE_COLLECTION;
    std::unique_ptr<zor::afp::ResObjectContainer> resource(
        new zor::afp::ResObjectContainer(name, bytes.data(), bytes.size(), type, font ? 0x41 : 0x01));
    // A font's Map Data Resource names it by its full name, which its Begin
    // Resource carries in UTF-16.
    std::vector<zor::afp::Triplet*> begin;
    if (fullName != nullptr && *fullName != '\0') {
        // 1200 is the coded character set identifier of UTF-16. It has to agree with the setUTF16
        // call on the name and stands before the name it describes.
        begin.push_back(new zor::afp::CGCSGIDTriplet(0, 0, 1200));
        auto* full = new zor::afp::FQNTriplet(0x01, fullName);
        full->setUTF16(true);
        begin.push_back(full);
    }
    // The resource stays with its holder until the group accepts it, so a refusal deletes it on
    // return.
    if (resourceGroup->addResource(resource.get(), zor::afp::ResourceGroup::OBJECT_CONTAINER, true, begin) < 0)
        return 0;
    resource.release();
    return 1;
}

// Carries a container object that sits on a page, not one from a resource, under the name made by
// scriptPictureAfpName. objectClass is already the output classification, not the number read from
// the input. Only a negative result makes writeIntContainerObject throw; 0 for a picture already
// present lets its next include go ahead. The container must not be null.
int zorAFPVisitor::addFileContainerToResourceGroup(zorContainerObject* container, int objectClass)
{
    const auto type = static_cast<zor::afp::ObjectClassificationTriplet::ObjectType>(objectClass);
    const std::string name = scriptPictureAfpName(container->getName());
    if (name.empty())
        return -1;
    if (resourceGroup == nullptr)
        chkAndCreateResourceGroup();
    if (resourceGroup == nullptr)
        return -1;
    if (resourceGroup->isResourceFound(name.c_str(), zor::afp::ResourceGroup::OBJECT_CONTAINER, nullptr))
        return 0;
    std::vector<unsigned char> bytes;
    zorString* file = container->getFileName();
    // As in containerData, memory comes before the file. A file that cannot be opened leaves the
    // bytes empty, and the check below turns that into -1.
    if (container->getBuffer() != nullptr && container->getBufferLength() > 0) {
        bytes.assign(container->getBuffer(), container->getBuffer() + container->getBufferLength());
    } else if (file != nullptr && file->getValue() != nullptr) {
        std::ifstream in(file->getValue(), std::ios::binary);
        if (in)
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.empty())
        return -1;
    std::unique_ptr<zor::afp::ResObjectContainer> resource(
        new zor::afp::ResObjectContainer(name.c_str(), bytes.data(), bytes.size(), type, 0x01));
    if (resourceGroup->addResource(resource.get(), zor::afp::ResourceGroup::OBJECT_CONTAINER, true, {}) < 0)
        return 0;
    resource.release();
    return 1;
}

// Carries a resource in its original file form. It returns -1 when the resource was not found or
// has no usable name; otherwise the result is that of addFileResource.
int zorAFPVisitor::addResourceFileToResourceGroup(zorIncludedRes* included, int type)
{
    zorRes* resource = included != nullptr ? included->getIncludeRes() : nullptr;
    if (resource == nullptr || !resource->isFound())
        return -1;
    // The resource's own name is preferred to the one in the include. Should both be null,
    // withoutBlanks gives an empty string and the next check returns.
    std::string name = withoutBlanks(resource->getName() != nullptr ? resource->getName() : included->getResName());
    if (name.empty())
        return -1;
    return addFileResource(name.c_str(), resource->getPhysicalName(), type);
}

// Picks the converter by image kind. scaleToPage reaches only the default branch; the IM and GOCA
// kinds ignore it, which is why addPageSegmentObjectsToPage positions them in their own units. A
// null result means that there is no image to use, and both callers skip it.
zor::Image* zorAFPVisitor::segmentImage(zorImageObject* image, bool scaleToPage)
{
    switch (image->getImageType()) {
    case zorImageObject::IMG_IM:
        return createIMRasterImage(image);
    case zorImageObject::IMG_GOCA:
        return createIMRasterImage2(image);
    default:
        // Has to come before the next statement, which reads the buffer and length that this call
        // prepares.
        image->createOPImageForAFP();
        return createIOCAImage(image, image->getOPImageBuffer(), image->getOPImageLength(), scaleToPage);
    }
}

// Builds a new page segment from the images of the input segment, converted one by one through
// segmentImage, in place of copying its file. It returns nothing, so a caller cannot tell whether
// the segment was added.
void zorAFPVisitor::createAndAddPageSegmentToResourceGroup(zorIncludedRes* included)
{
    auto* segment = included != nullptr ? dynamic_cast<zorResPSEG*>(included->getIncludeRes()) : nullptr;
    if (segment == nullptr || !segment->isFound() || segment->getName() == nullptr)
        return;
    if (resourceGroup == nullptr)
        chkAndCreateResourceGroup();
    if (resourceGroup == nullptr)
        return;
    int lastPage = 0;
    // A segment goes into the group once, however often pages include it. lastPage is filled by
    // the lookup and serves only the log line.
    if (resourceGroup->isResourceFound(segment->getName(), zor::afp::ResourceGroup::PAGE_SEGMENT, &lastPage)) {
        if (log != nullptr && (log->logLevel & ZOR_LOG_WARNINGS) != 0)
            log->log("\nPage segment %s already logged in page %d", segment->getName(), lastPage);
        return;
    }
    std::unique_ptr<zor::afp::ResPageSegment> copy(new zor::afp::ResPageSegment(segment->getName(), currentPageNo));
    int images = 0;
    zorLinkedList<zorGraphicObject>* objects = segment->getObjectList();
    for (auto* node = objects != nullptr ? objects->getFirst() : nullptr; node != nullptr;
         node = node->getNextNodePtr()) {
        // Objects that are not images are left out of the rebuilt segment.
        auto* image = dynamic_cast<zorImageObject*>(node->getInfo());
        if (image == nullptr)
            continue;
        zor::Image* converted = segmentImage(image, true);
        if (converted != nullptr) {
            copy->addImage(converted);
            images++;
        }
    }
    // A segment in which no image could be converted is not added. In that case, or when the group
    // refuses it, the holder deletes the copy.
    if (images > 0 && resourceGroup->addResource(copy.get(), zor::afp::ResourceGroup::PAGE_SEGMENT, true) >= 0)
        copy.release();
}

// Puts the images of a segment straight on the page, for compliance levels that allow no page
// segment includes. x and y are the include position in page units, and each image is placed at
// that same point. Returns -1 without a page or segment, -2 without an object list, otherwise 0.
int zorAFPVisitor::addPageSegmentObjectsToPage(zorResPSEG* segment, float x, float y)
{
    if (afpPage == nullptr || segment == nullptr)
        return -1;
    zorLinkedList<zorGraphicObject>* objects = segment->getObjectList();
    if (objects == nullptr)
        return -2;
    // The image positions set below are unsigned, so a start before the page edge is moved to the
    // edge.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    for (auto* node = objects->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
        auto* image = dynamic_cast<zorImageObject*>(node->getInfo());
        if (image == nullptr)
            continue;
        zor::Image* converted = segmentImage(image, false);
        if (converted == nullptr)
            continue;
        if (image->getImageType() == zorImageObject::IMG_IM || image->getImageType() == zorImageObject::IMG_GOCA) {
            // IM images keep their own units: the page position in them.
            float units = static_cast<float>(image->getXUnit());
            // The unit count is per ten inches, hence the division by 10. At 240 units an inch, x
            // = 120 is half an inch; with 14,400 units per ten inches it becomes 720.
            converted->setXPosition(toUShort(x / static_cast<float>(pageResolution) * units / 10));
            converted->setYPosition(toUShort(y / static_cast<float>(pageResolution) * units / 10));
        } else {
            converted->setXPosition(toUShort(x));
            converted->setYPosition(toUShort(y));
        }
        addImageToPage(converted);
        // Adding an image can end with the page dropped, so the pointer is checked again before
        // the next round uses it.
        if (afpPage == nullptr)
            return -1;
    }
    return 0;
}

// Writes the stored structured fields of an object to the page in list order, without interpreting
// them beyond their length. Suppressed objects are logged at the highest level and skipped,
// whether or not a page is open.
void zorAFPVisitor::writeAFPObject(zorAFPObject* object)
{
    if (object == nullptr)
        return;
    if (object->isSuppressed()) {
        if (log != nullptr && log->logLevel == ZOR_LOG_ALL)
            log->log("\n @(%.2f,%.2f) AFP Object is Skipped!", object->getAbsoluteXPos(), object->getAbsoluteYPos());
        return;
    }
    if (afpPage == nullptr || object->getSFIList() == nullptr)
        return;
    // Each stored field is copied by its own length, which must lie within
    // the bytes the object holds.
    uint64_t left = object->getTotalLength();
    zorLinkedList<char>* records = object->getSFIList();
    for (auto* node = records->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(node->getInfo());
        if (bytes == nullptr)
            continue;
        // The length is stored high byte first, so the bytes 00 10 mean 16. It counts the whole
        // field, including these two bytes.
        uint64_t length = (static_cast<uint64_t>(bytes[0]) << 8) | bytes[1];
        // With 40 bytes held, a field of 16 leaves 24; a following field that claims 30 exceeds
        // this and ends the loop. Fields written before it stay on the page, and those after it
        // are not written.
        if (length < SF_HEADER_LENGTH || length > left) {
            if (log != nullptr && (log->logLevel & ZOR_LOG_WARNINGS) != 0)
                log->log("\nWarning! Structured field of length %u passed over: it is longer than the bytes read",
                         static_cast<unsigned>(length));
            break;
        }
        left -= length;
        auto* field = new zor::afp::StructuredField();
        field->setData(bytes, static_cast<unsigned long>(length));
        afpPage->addStructuredField(field, 2);
    }
}

// Gives a PNG or BMP container a second way out when no include can classify it. False means that
// the picture has no usable dimensions or data, and the caller then reports it as unsupported.
// True means that it was handed to the image writer.
bool zorAFPVisitor::writeContainerAsIOCA(zorContainerObject* container)
{
    _zorImgInfo* in = container->getIPImgInfo();
    if (in == nullptr || in->Width <= 0 || in->Height <= 0)
        return false;
    std::unique_ptr<unsigned char[]> read;
    const unsigned char* bytes = container->getBuffer();
    uint64_t length = static_cast<uint64_t>(container->getBufferLength());
    // When the data was saved to disk the file is read even if a buffer is present.
    if (container->isDataSavedToDisk() || bytes == nullptr) {
        unsigned char* fromFile = nullptr;
        unsigned long fileLength = 0;
        const zorString* file = container->getFileName();
        if (file == nullptr || zorUtils::readFile(file->getValue(), &fromFile, &fileLength) != 1 || fromFile == nullptr)
            return false;
        // Owns the bytes read from the file to the end of the function. The image is declared
        // later and so destroyed earlier, which keeps its data valid throughout displayDIBImage.
        read.reset(fromFile);
        bytes = fromFile;
        length = fileLength;
    }
    // The picture as an image of its own kind, placed in page units: the
    // AFP image writer turns it into IOCA as it does other pictures.
    std::unique_ptr<zorImageObject> image(new zorImageObject());
    // Treating everything but PNG as BMP is correct only because the caller lets no other kinds
    // through; a further kind would need its own case here.
    image->setImageType(container->getObjectType() == IOB_PNG ? zorImageObject::IMG_PNG : zorImageObject::IMG_BMP);
    image->setImageBuffer(bytes, length);
    image->setIPImgInfo(in);
    // A missing page resolution is taken as 240, and missing container units as the page's own,
    // which makes the conversion factor 1. Neither divisor below can therefore be 0.
    const float page = pageResolution > 0 ? static_cast<float>(pageResolution) : 240.0f;
    const float units = container->getUnitsPerInch() > 0 ? static_cast<float>(container->getUnitsPerInch()) : page;
    image->setUnitsPerInch(static_cast<unsigned short>(page));
    // The place in page units, from the container's.
    const _zorFloatPoint at = container->getIncludePos();
    // With a container at 72 units an inch and a page at 240, a position of 36 becomes 36 * 240 /
    // 72 = 120.
    image->setAbsoluteXPos(at.x * page / units);
    image->setAbsoluteYPos(at.y * page / units);
    // The area in page units; the writer takes it in the picture's pels.
    const tagSIZE size = container->getSize();
    // A container without a size takes the picture's natural one: 600 pels at 300 an inch give 600
    // * 240 / 300 = 480 page units. Width and height are decided separately.
    const double areaW = size.cx > 0 ? size.cx * page / units : in->Width * page / std::max(1, in->XResolution);
    const double areaH = size.cy > 0 ? size.cy * page / units : in->Height * page / std::max(1, in->YResolution);
    const bool resolved = in->XResolution > 0 && in->YResolution > 0;
    // Turns the area back into pels: 480 page units at 300 pels an inch give 480 * 300 / 240 =
    // 600. Unless both resolutions are known, both sides stay in page units.
    image->setSize(static_cast<int64_t>(std::lround(resolved ? areaW * in->XResolution / page : areaW)),
                   static_cast<int64_t>(std::lround(resolved ? areaH * in->YResolution / page : areaH)));
    image->setFullImageSize(image->getSize());
    image->setIAxisRot(container->getIAxisRot());
    image->setBAxisRot(container->getBAxisRot());
    image->setMappingOption(container->getMappingOption());
    image->setRefCoordinateSystem(container->getRefCoordinateSystem());
    image->setImgName(container->getName() != nullptr ? scriptPictureAfpName(container->getName()).c_str()
                                                      : "SCRIPTPI");
    char unique[64];
    image->setUniqueImgName(zorUtils::getUniqueImageId(unique, sizeof unique, nullptr));
    image->setSizeType(2);
    image->setInline(true);
    displayDIBImage(image.get());
    return true;
}

// Places a container object on the page in two steps: its data goes into the resource group, then
// an include refers to it by name. Without a page, at other compliance levels, or for a container
// that is no structured field object, it does nothing. Failures are thrown as pointers to a new
// zorException, so a handler has to catch the pointer type.
void zorAFPVisitor::writeIntContainerObject(zorContainerObject* container)
{
    if (container == nullptr || afpPage == nullptr || complianceLevel != LEVEL_MODCAP || !container->isSFObject())
        return;
    _zorFloatPoint at = container->getIncludePos();
    const zor::afp::ObjectClassificationTriplet::ObjectType type = includedObjectType(container->getObjectType());
    // The object travels with the output as an object container resource
    // that the include names (a picture a script adds is one); a kind no
    // include can classify would make a field readers refuse.
    if (type == zor::afp::ObjectClassificationTriplet::OT_NONE &&
        (container->getObjectType() == IOB_PNG || container->getObjectType() == IOB_BMP) &&
        writeContainerAsIOCA(container))
        return;
    // Reached by kinds with no classification at all, and by PNG and BMP pictures that
    // writeContainerAsIOCA could not use.
    if (type == zor::afp::ObjectClassificationTriplet::OT_NONE)
        throw new zorException(__FILE__, __LINE__, zorException::UNSUPPORTED_CONTAINER_IMAGE,
                               zorException::SEVERITY_ERROR, true,
                               zorContainerObject::getObjectTypeAsString(container->getObjectType()));
    // Done before the include is built, so that a picture whose data cannot be read stops here and
    // leaves no include behind. A result of 0 passes, as for a picture that an earlier page
    // already brought in.
    if (addFileContainerToResourceGroup(container, type) < 0)
        throw new zorException(__FILE__, __LINE__, zorException::UNSUPPORTED_CONTAINER_IMAGE,
                               zorException::SEVERITY_ERROR, true,
                               zorContainerObject::getObjectTypeAsString(container->getObjectType()));
    // The place is held in the container's units (the page's, 72 an inch
    // on line data): the include gives it in the page's AFP units.
    const float scale = container->getUnitsPerInch() != 0
                            ? static_cast<float>(pageResolution) / static_cast<float>(container->getUnitsPerInch())
                            : 1.0f;
    // Must be the same function as in addFileContainerToResourceGroup, or the include would name a
    // resource that the group does not hold.
    const std::string name = scriptPictureAfpName(container->getName());
    std::unique_ptr<zor::afp::IncludeObject> include(new zor::afp::IncludeObject(
        name.empty() ? "null" : name.c_str(), toShort(at.x * scale), toShort(at.y * scale), 0));
    include->setObjectType(type);
    include->setXOrientation(static_cast<short>(container->getIAxisRot()));
    include->setYOrientation(static_cast<short>(container->getBAxisRot()));
    include->setXOriginOfObjectContent(contentOrigin(container->getXOriginOfObjectContent(), scale));
    include->setYOriginOfObjectContent(contentOrigin(container->getYOriginOfObjectContent(), scale));
    include->setRefCoordinateSystem(container->getRefCoordinateSystem());
    // The container codes its unit base differently from zorIncludedRes, whose base
    // writeObjectReference passes on unchanged: here 1 becomes 0 and any other value becomes 1.
    include->setXoaBase(container->getXUnitBase() == 1 ? 0 : 1);
    include->setYoaBase(container->getYUnitBase() == 1 ? 0 : 1);
    include->setXoaUnits(container->getXUnit());
    include->setYoaUnits(container->getYUnit());
    include->setMappingOption(container->getMappingOption());
    // The size stays in the container's own units, which the base and unit fields above describe;
    // only the position and content origin were scaled to the page.
    include->setXoaSize(static_cast<unsigned short>(container->getSize().cx));
    include->setYoaSize(static_cast<unsigned short>(container->getSize().cy));
    include->setSizeType(2);
    includeOnPage(include.release());
}
