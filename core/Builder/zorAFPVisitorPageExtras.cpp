// AFP output: medium maps of the page rotation, comments, NOP records and
// index tags.
#include "zorAFPVisitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "DLinkedList.h"
#include "MetainfoComment.h"
#include "DataPool.h"
#include "DocumentFields.h"
#include "FormMap.h"
#include "PagePosition.h"
#include "Image.h"
#include "Resource.h"
#include "ResourceGroup.h"
#include "velmora.h"
#include "zorDocument.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorMediumMap.h"
#include "zorNOP.h"
#include "zorPage.h"
#include "zorPtocaPage.h"
#include "zorRes.h"

namespace {

// The name is used both to look for the form definition in the resource group and to create it. If
// the group already holds a form map of this name before rotationFormMap is set,
// chkAndcreatePageRotationFormMap returns null and no rotation medium maps are added.
const char* const ROTATION_FORM_DEFINITION = "TOVIFORM";
// The rotation form definition's medium: ten inches of 14,400 units.
const unsigned short ROTATION_UNITS = 14400;
// One comment line of the information comments.
const size_t COMMENT_LINE_SIZE = 1536;
const char* const MAKER_NOTICE_LABEL = "Copyright";
const char* const MAKER_NOTICE = "Velmora document transformation SDK";

// Values other than 90, 180 and 270 give the unrotated orientation, so a caller has to reject odd
// angles itself; rotationMediumMapOf does this before it asks for a map.
zor::afp::PagePosition2::ePageOrientation orientationOf(int rotation)
{
    switch (rotation) {
    case 90: return zor::afp::PagePosition2::ORIENTATION_90;
    case 180: return zor::afp::PagePosition2::ORIENTATION_180;
    case 270: return zor::afp::PagePosition2::ORIENTATION_270;
    default: return zor::afp::PagePosition2::ORIENTATION_0;
    }
}

// Gives each turned rotation a bit of its own in rotationMapsAdded. Rotation 0 has none, because
// its map is added together with the form; chkAndAddRotationMediumMap takes a result of 0 as
// nothing to add.
int rotationBit(int rotation) { return rotation == 90 ? 1 : rotation == 180 ? 2 : rotation == 270 ? 4 : 0; }

// Builds one medium map whose only varying parts are its name and the page orientation. The name
// comes from getMediumMapName, the same source as the name invoked later, so the two must stay in
// step. The new map belongs to the form it is then added to.
zor::afp::MediumMap* rotationMediumMap(int rotation)
{
    auto* map = new zor::afp::MediumMap(zorAFPVisitor::getMediumMapName(rotation));
    map->createAndSetPagePosition2();
    map->addPGP2RepeatingGroup(0, 0, orientationOf(rotation), zor::afp::PagePosition2::FRONT_SIDE, 0, 0);
    map->createAndSetMediumDescriptor(0, 0, ROTATION_UNITS, ROTATION_UNITS, 0, 0, 0,
                                      zor::afp::MediumOrientationTriplet::PORTRAIT);
    map->createAndSetMediumCopyCount();
    // The modification control number given here has to match the control created by the next
    // call.
    map->addMCCRepeatingGroup(1, 1, 1);
    map->createAndAddMediumModificationControl(1);
    return map;
}

// With translate set, the bytes are text in this program's own encoding and are to be turned into
// EBCDIC; records read from the input are passed with it off. The caller owns the returned field
// until a page, group, document or spool accepts it.
zor::afp::NoOperation* commentField(const char* bytes, size_t length, bool translate)
{
    auto* field = new zor::afp::NoOperation(reinterpret_cast<const unsigned char*>(bytes),
                                            static_cast<unsigned long>(length));
    field->setEBCDICTranslationEncoding(translate);
    return field;
}

// A negative result means that the document has not taken the field, so it is still owned here and
// must be deleted. After any other result the document owns it.
void addDocumentNOP(zor::afp::Document* document, zor::afp::NoOperation* field)
{
    if (document->addNoOperation(field) < 0)
        delete field;
}

} // namespace

// These names tie two places together: the medium maps put into the rotation form, and the Invoke
// Medium Map written when the rotation changes. A rotation outside the four gives an empty name,
// which invokeMediumMap ignores.
const char* zorAFPVisitor::getMediumMapName(int rotation)
{
    switch (rotation) {
    case 0: return "PGROT000";
    case 90: return "PGROT090";
    case 180: return "PGROT180";
    case 270: return "PGROT270";
    default: return "";
    }
}

// Makes the rotation form on first use and returns the same one afterwards. It does not create the
// resource group itself, so the caller has to do that first. The result is null when there is no
// group, when the group already holds a form of that name from elsewhere, or when it refuses the
// new one.
zor::afp::ResFormMap* zorAFPVisitor::chkAndcreatePageRotationFormMap()
{
    if (rotationFormMap == nullptr && resourceGroup != nullptr &&
        !resourceGroup->isResourceFound(ROTATION_FORM_DEFINITION, zor::afp::ResourceGroup::FORM_MAP, nullptr)) {
        auto* form = new zor::afp::ResFormMap(ROTATION_FORM_DEFINITION);
        form->initialize();
        if (resourceGroup->addResource(form, zor::afp::ResourceGroup::FORM_MAP, true) < 0) {
            // The group did not accept the form, so it is still owned here; rotationFormMap stays
            // null and a later call tries again.
            delete form;
            return nullptr;
        }
        rotationFormMap = form;
        // A fresh form holds none of the turned maps, so the record of those added must start
        // empty, or chkAndAddRotationMediumMap would skip maps this form lacks.
        rotationMapsAdded = 0;
        zor::afp::DocumentEnvironmentGroup* environment = form->getDocumentEnvironmentGroup();
        environment->createAndSetPagePosition2();
        environment->addPGP2RepeatingGroup(0, 0, zor::afp::PagePosition2::ORIENTATION_0,
                                           zor::afp::PagePosition2::FRONT_SIDE, 0, 0);
        environment->createAndSetMediumDescriptor(0, 0, ROTATION_UNITS, ROTATION_UNITS, 0, 0, 0,
                                                  zor::afp::MediumOrientationTriplet::PORTRAIT);
        // The map for rotation 0 goes in at once, so a later page that returns to 0 finds PGROT000
        // without a further check.
        form->addMediumMap(rotationMediumMap(0));
    }
    return rotationFormMap;
}

// Adds the map of a turned rotation at most once per form. For example, 90 sets bit 1 and 270 then
// makes the record 5; a second 90 finds its bit set and returns. A null form is accepted and
// leaves the record as it is.
void zorAFPVisitor::chkAndAddRotationMediumMap(zor::afp::ResFormMap* form, int rotation)
{
    int bit = rotationBit(rotation);
    if (form == nullptr || bit == 0 || (rotationMapsAdded & bit) != 0)
        return;
    rotationMapsAdded = static_cast<unsigned char>(rotationMapsAdded | bit);
    form->addMediumMap(rotationMediumMap(rotation));
}

// Works out the page's rotation and returns the medium map to invoke, or an empty string when
// nothing is to be invoked. It is not a plain query: it updates currentRotation and may create the
// resource group and the form, so it should run once for each page, in output order.
std::string zorAFPVisitor::rotationMediumMapOf(zorPage* page)
{
    int rotation = settings != nullptr ? settings->getPageRotation() : 0;
    int scripted = page->getRotationFromSF();
    // Only these values from the page override the settings. Any other value leaves the settings'
    // rotation in force.
    if (scripted == 90 || scripted == 180 || scripted == 270 || scripted == ZOR_ROTATION_PORTRAIT ||
        scripted == ZOR_ROTATION_LANDSCAPE)
        rotation = scripted;
    if (rotation == 360)
        rotation = 0;
    // The two symbolic values are resolved against the page's shape. A page 2640 wide and 2040
    // high becomes 90 for portrait and 0 for landscape; a square page gives 0 for both.
    if (rotation == ZOR_ROTATION_PORTRAIT)
        rotation = pageHeight < pageWidth ? 90 : 0;
    else if (rotation == ZOR_ROTATION_LANDSCAPE)
        rotation = pageWidth < pageHeight ? 90 : 0;
    // An angle that has no medium map leaves currentRotation untouched, so the next page is still
    // compared with the last rotation that was in force.
    if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
        return "";
    // An invoked medium map stays in force for the pages after it, so a new one is needed only
    // when the rotation differs from that of the page before.
    if (rotation == currentRotation)
        return "";
    // Only a turned rotation needs its map added now, and the group has to exist before the form
    // can be put into it.
    if (rotation != 0) {
        if (resourceGroup == nullptr)
            chkAndCreateResourceGroup();
        chkAndAddRotationMediumMap(chkAndcreatePageRotationFormMap(), rotation);
    }
    currentRotation = rotation;
    return getMediumMapName(rotation);
}

// Looks for the name in a fixed order: the AFP page's own active map, the active map common to all
// page kinds, then the applied map. An empty string means that the page names none.
std::string zorAFPVisitor::mediumMapNameOf(zorPage* page)
{
    // An AFP page holds the medium map its reader made active in a field of
    // its own, apart from the one other inputs set.
    auto* afp = pageType == zorPage::PAGE_AFP ? dynamic_cast<zorPtocaPage*>(page) : nullptr;
    const char* name = afp != nullptr && afp->getActiveMediumMapName() != nullptr ? afp->getActiveMediumMapName()
                                                                                  : page->getActiveMediumMapName();
    // The applied map is a last resort, used for AFP and IPS input only; pages of other kinds
    // without an active map give an empty name.
    if (name == nullptr && (pageType == zorPage::PAGE_AFP || pageType == zorPage::PAGE_IPS) &&
        page->getAppliedMediumMap() != nullptr)
        name = page->getAppliedMediumMap()->getName();
    return name != nullptr ? name : "";
}

// Makes sure the form definition that holds this medium map is in the resource group. Own failures
// are -2 for an empty name, -4 when the pool has no such map and -5 when the map has no named
// parent form. Other results come from addFileResource, with its -3 changed to -6. invokeMediumMap
// treats any negative result as a reason not to invoke the map.
int zorAFPVisitor::addFormdefToResourceGroup(const std::string& mediumMapName)
{
    if (mediumMapName.empty())
        return -2;
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    auto* map = pool != nullptr ? dynamic_cast<zorMediumMap*>(pool->getResource(mediumMapName.c_str(),
                                                                                 zorRes::RES_MEDIUMMAP, nullptr))
                                : nullptr;
    if (map == nullptr)
        return -4;
    zorRes* form = map->getParent();
    if (form == nullptr || form->getName() == nullptr)
        return -5;
    // The resource group (and its file) is made only for a form definition
    // that is there to be carried.
    if (resourceGroup != nullptr &&
        resourceGroup->isResourceFound(form->getName(), zor::afp::ResourceGroup::FORM_MAP, nullptr))
        return 0;
    // The physical name is preferred; the plain file name is used only when there is none.
    const char* file = form->getPhysicalName() != nullptr ? form->getPhysicalName() : form->getFileName();
    int rc = addFileResource(form->getName(), file, zor::afp::ResourceGroup::FORM_MAP);
    return rc == -3 ? -6 : rc;
}

// Writes an Invoke Medium Map for a name from either rotationMediumMapOf or the input. Maps of the
// rotation form skip the form definition lookup, since that form is built here and not found in
// the pool. Resource group mode "0" skips it as well.
void zorAFPVisitor::invokeMediumMap(const std::string& name, bool fromRotation)
{
    std::string trimmed;
    // The name is cut to eight characters first and loses its blanks afterwards, so "MAP 12345"
    // becomes "MAP 1234" and then "MAP1234".
    for (char c : name.substr(0, 8))
        if (c != ' ')
            trimmed += c;
    if (trimmed.empty())
        return;
    // An input medium map is invoked only with its form definition at hand.
    int rc = resourceGroupMode != nullptr && std::strcmp(resourceGroupMode, "0") == 0
                 ? 0
                 : fromRotation ? 0 : addFormdefToResourceGroup(trimmed);
    if (rc < 0) {
        if (log != nullptr && log->logLevel == ZOR_LOG_ALL)
            log->log("Warning! Unable to add Invoke Medium Map for %s, rc=%d", trimmed.c_str(), rc);
        return;
    }
    // An open page group takes precedence over the document, so that the map is invoked at the
    // place in the output where the next page follows. With neither open, nothing is written.
    if (pageGroup != nullptr)
        pageGroup->addInvokeMediumMap(trimmed.c_str());
    else if (afpDocument != nullptr)
        afpDocument->addInvokeMediumMap(trimmed.c_str());
}

// ---- NOP records and comments

void zorAFPVisitor::writeNOP(zorNOP* nop, bool)
{
    // Records with no bytes are dropped here, which also keeps the cast of the length to size_t
    // below from seeing a negative value.
    if (nop == nullptr || nop->getLength() <= 0 || nop->getEBCDICValue() == nullptr)
        return;
    // The record's bytes are written as they were read.
    zor::afp::NoOperation* field =
        commentField(nop->getEBCDICValue(), static_cast<size_t>(nop->getLength()), false);
    // Starts as a refusal, so the field is deleted when no container is open to take it.
    int added = -1;
    // The innermost open container gets the record: page, then page group, document and spool. The
    // page reports no refusal here, so the field counts as taken as soon as it is handed over.
    if (afpPage != nullptr) {
        afpPage->addNoOperation(field);
        added = 0;
    } else if (pageGroup != nullptr)
        added = pageGroup->addNoOperation(field);
    else if (afpDocument != nullptr)
        added = afpDocument->addNoOperation(field);
    else if (spool != nullptr)
        added = spool->addNoOperation(field);
    if (added < 0)
        delete field;
}

// Writes one NOP for each entry of the table below, in table order. Missing texts still give a
// line, with "(null)" as their value, so the number of lines is the same for every document.
void zorAFPVisitor::addInfoComments(zor::afp::Document* document, zorDocument* model)
{
    if (document == nullptr || model == nullptr)
        return;
    char date[64] = {0};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%d/%m/%Y %H:%M:%S", &local);
    // The table keeps only a pointer into this string, so the string has to live until the loop
    // has ended.
    std::string producer = std::string(velmora_getVersion()) + ", " + zor::getVersion();
    // Replacing null here keeps a null pointer away from the %s below, and leaves a null second
    // member free to mark the one numeric line, "Doc Id".
    auto text = [](const char* value) { return value != nullptr ? value : "(null)"; };
    const std::pair<const char*, const char*> lines[] = {
        {"Producer", producer.c_str()},
        {MAKER_NOTICE_LABEL, MAKER_NOTICE},
        {"Creation Date", date},
        {"Spool Name", text(model->getInputFilename())},
        {"Doc Id", nullptr},
        {"Creator", text(settings != nullptr ? settings->getCreator() : nullptr)},
        {"Title", text(settings != nullptr ? settings->getTitle() : nullptr)},
        {"Subject", text(settings != nullptr ? settings->getSubject() : nullptr)},
        {"Keywords", text(settings != nullptr ? settings->getKeywords() : nullptr)},
    };
    for (const auto& line : lines) {
        char buffer[COMMENT_LINE_SIZE];
        // A document without a number is written as 1.
        long id = model->getId() != 0 ? static_cast<long>(model->getId()) : 1;
        // Labels are padded to 14 characters so that the colons line up. snprintf returns the
        // length the whole line would have had: for a line of 2,000 characters the buffer holds
        // 1,535 and the length is cut to that.
        int n = line.second == nullptr ? std::snprintf(buffer, sizeof buffer, "%-14s: %ld", line.first, id)
                                       : std::snprintf(buffer, sizeof buffer, "%-14s: %s", line.first, line.second);
        // A value too long for the line is cut at the line's end.
        size_t length = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof buffer - 1);
        addDocumentNOP(document, commentField(buffer, length, true));
    }
}

// Comments without a value are skipped. The values are ended strings, so strlen gives the field
// length, and they are translated to EBCDIC like the information comments.
void zorAFPVisitor::addDocumentComments(zor::afp::Document* document, zorDocument* model)
{
    if (document == nullptr || model == nullptr || model->getCommentList() == nullptr)
        return;
    auto* list = model->getCommentList();
    for (auto* node = list->getFirst(); node != nullptr; node = list->getNext(node)) {
        de::tovi::ips::metainfo::Comment* comment = node->getInfo();
        if (comment != nullptr && comment->getValue() != nullptr)
            addDocumentNOP(document, commentField(comment->getValue(), std::strlen(comment->getValue()), true));
    }
}

// Does for a page what addDocumentComments does for the document, except that the page gives no
// result to check: each field belongs to it from the call on.
void zorAFPVisitor::addPageComments(zor::afp::Page* page, zorPage* model)
{
    if (page == nullptr || model == nullptr || model->getCommentList() == nullptr)
        return;
    auto* list = model->getCommentList();
    for (auto* node = list->getFirst(); node != nullptr; node = list->getNext(node)) {
        de::tovi::ips::metainfo::Comment* comment = node->getInfo();
        if (comment != nullptr && comment->getValue() != nullptr)
            page->addNoOperation(commentField(comment->getValue(), std::strlen(comment->getValue()), true));
    }
}

// ---- index tags

namespace {

// Returns a new tag that the caller owns, or null when the attribute lacks a name or a value. Both
// are taken in their EBCDIC form.
zor::afp::TagLogicalElement* tagOf(zorAttributeElement* attribute)
{
    if (attribute == nullptr || attribute->getEBCDICName() == nullptr || attribute->getEBCDICValue() == nullptr)
        return nullptr;
    // The read name and value are held with their lengths, not ended.
    std::string name(attribute->getEBCDICName(), static_cast<size_t>(std::max(0L, attribute->getNameLength())));
    // A negative length counts as 0. The copy supplies the end mark that the tag's constructor
    // needs, since it is given no lengths.
    std::string value(attribute->getEBCDICValue(), static_cast<size_t>(std::max(0L, attribute->getValueLength())));
    return new zor::afp::TagLogicalElement(name.c_str(), value.c_str(), static_cast<int>(attribute->getLevelNumber()),
                                           static_cast<int>(attribute->getSequenceNumber()));
}

} // namespace

// Adds one tag for each usable attribute of an index entry. Null arguments are accepted, so
// callers can pass the result of a lookup straight in. A tag that the group refuses is still owned
// here and is deleted.
void zorAFPVisitor::addIndexTags(zor::afp::PageGroup* group, zorPagePageGroupIndex* entry)
{
    if (group == nullptr || entry == nullptr || entry->getAttributeList() == nullptr)
        return;
    zorLinkedList<zorAttributeElement>* list = entry->getAttributeList();
    for (auto* node = list->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
        zor::afp::TagLogicalElement* tag = tagOf(node->getInfo());
        if (tag != nullptr && group->addTagLogicalElement(tag) < 0)
            delete tag;
    }
}

// Puts the attributes of every entry in the document index list on the page group that is open
// now, so the group has to be started first. The document itself is only checked for null; the
// entries come from the global index.
void zorAFPVisitor::addDocIndexToPageGroup(zorDocument* document)
{
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    if (document == nullptr || pageGroup == nullptr || index == nullptr || index->getDocIndexList() == nullptr)
        return;
    zorLinkedList<zorPagePageGroupIndex>* list = index->getDocIndexList();
    for (auto* node = list->getFirst(); node != nullptr; node = node->getNextNodePtr())
        addIndexTags(pageGroup, node->getInfo());
}

// Finds the group's index entry by the group's name, so the group must already carry the name used
// in the index. A name without an entry adds nothing.
void zorAFPVisitor::addGroupIndexTags(zor::afp::PageGroup* group)
{
    zorGlobalAFPIndex* index = zorGlobalDSPool::getSingleton()->getGlobalAFPIndex();
    if (group == nullptr || index == nullptr || group->getName() == nullptr)
        return;
    addIndexTags(group, index->getDocIndex(group->getName(), OBJECT_PAGE_GROUP));
}

// Shares out the tags of a page's index entries: those meant for a group go to the open page group
// and the others to the current page.
void zorAFPVisitor::addPageIndexTags(zorPage* page)
{
    if (page == nullptr || page->getIndexList() == nullptr)
        return;
    zorLinkedList<zorPagePageGroupIndex>* entries = page->getIndexList();
    for (auto* node = entries->getFirst(); node != nullptr; node = node->getNextNodePtr()) {
        zorPagePageGroupIndex* entry = node->getInfo();
        if (entry == nullptr || entry->getAttributeList() == nullptr)
            continue;
        zorLinkedList<zorAttributeElement>* list = entry->getAttributeList();
        for (auto* a = list->getFirst(); a != nullptr; a = a->getNextNodePtr()) {
            zorAttributeElement* attribute = a->getInfo();
            // Held until a container takes it, so a tag with no open target, or one the group
            // refuses, is deleted at the end of the round.
            std::unique_ptr<zor::afp::TagLogicalElement> tag(tagOf(attribute));
            if (tag == nullptr)
                continue;
            // Either mark is enough: an attribute not marked for a group still goes to the group
            // when its entry is a page group entry.
            bool forGroup = attribute->getIndexedObjectType() == OBJECT_PAGE_GROUP ||
                            entry->getObjectType() == OBJECT_PAGE_GROUP;
            if (forGroup) {
                // Ownership is given up only after the group has accepted the tag, whereas the
                // page below owns it from the moment of the call.
                if (pageGroup != nullptr && pageGroup->addTagLogicalElement(tag.get()) >= 0)
                    tag.release();
            } else if (afpPage != nullptr) {
                afpPage->addTaglogicalElement(tag.release());
            }
        }
    }
}
