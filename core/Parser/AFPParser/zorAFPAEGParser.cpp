#include "zorAFPAEGParser.h"

#include <memory>

#include "ActiveEnvironmentGroup.h"
#include "Error.h"
#include "PresentationText.h"
#include "StructuredField.h"
#include "Triplet.h"
#include "ZorDLinkedList.h"
#include "zorAFPTripletParser.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorSFIBlock.h"
#include "zorSFIds.h"

namespace {

// Group lengths of a Map Coded Font format 1: without and with the
// character rotation.
const unsigned int kShortGroup = 28;
const unsigned int kRotatedGroup = 30;
// Character rotation of a group that carries none.
const unsigned short kNoRotation = 0xFFFF;

void logValue(const char* format, unsigned int value)
{
    zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, format, value, value);
}

// Runs one field's handler; a read past the data of that field (error 43
// of the field reader, or I199) loses only the rest of the field, every
// other exception goes on to the caller.
template <class F> void readOrSkip(F handler)
{
    try {
        handler();
    } catch (zorException* e) {
        if (!zorAFPParser::isFieldCutShort(e) && e->getErrorCode() != zorException::DATA_OVERRUN)
            throw;
        delete e;
    }
}

void skipUpTo(zorStructuredField* field, long n)
{
    long left = zorAFPParser::bytesLeft(field);
    if (left < n)
        n = left;
    if (n > 0)
        field->skipBytes((int)n);
}

// Unit bases, units per unit base and extents of a PGD or PTD format 1.
struct DescriptorValues {
    unsigned char xBase = 0xFF, yBase = 0xFF;
    unsigned short xUnits = 0, yUnits = 0, xExtent = 0, yExtent = 0;
};

// extentBytes: 3 for the PGD, whose extents are three-byte numbers of
// which the low two are kept; 2 for the PTD format 1.
DescriptorValues readDescriptor(zorStructuredField* f, int extentBytes)
{
    DescriptorValues v;
    if (zorAFPParser::bytesLeft(f) >= 1)
        v.xBase = f->getByte();
    if (zorAFPParser::bytesLeft(f) >= 1)
        v.yBase = f->getByte();
    if (zorAFPParser::bytesLeft(f) >= 2)
        v.xUnits = f->getShort();
    if (zorAFPParser::bytesLeft(f) >= 2)
        v.yUnits = f->getShort();
    for (unsigned short* extent : {&v.xExtent, &v.yExtent}) {
        if (zorAFPParser::bytesLeft(f) < extentBytes)
            break;
        if (extentBytes == 3)
            f->getByte();
        *extent = f->getShort();
    }
    logValue("X Unit Base: 0x%02X (%d)", v.xBase);
    logValue("Y Unit Base: 0x%02X (%d)", v.yBase);
    logValue("X Resolution: 0x%04X (%d)", v.xUnits);
    logValue("Y Resolution: 0x%04X (%d)", v.yUnits);
    logValue("X Extent: 0x%04X (%d)", v.xExtent);
    logValue("Y Extent: 0x%04X (%d)", v.yExtent);
    return v;
}
} // namespace

zorAFPAEGParser::zorAFPAEGParser() : zorAFPParser(true), triplets(nullptr), group(nullptr) {}

zorAFPAEGParser::~zorAFPAEGParser()
{
    triplets = nullptr;
    group = nullptr;
}

void zorAFPAEGParser::initialize()
{
    triplets = nullptr;
    group = nullptr;
}

zor::afp::ActiveEnvironmentGroup* zorAFPAEGParser::parse(zorStructuredField* bag, zorAFPTripletParser* tripletParser)
{
    if (bag == nullptr || tripletParser == nullptr)
        return nullptr;
    initialize();
    currentField = bag;
    triplets = tripletParser;
    std::unique_ptr<zor::afp::ActiveEnvironmentGroup> made(new zor::afp::ActiveEnvironmentGroup());
    group = made.get();
    readOrSkip([this] { beginGroup(); });
    bool ended = false;
    while (!ended) {
        // The end of the input before the EAG goes to the caller; the group
        // read so far goes with the unique_ptr.
        unsigned int id = getSFIBlock()->getSFTypeID();
        readOrSkip([this, id, &ended] {
            switch (id) {
            case kMCF1: mapCodedFontFormat1(); break;
            case kMPO: mapPageOverlay(); break;
            case kPGD: pageDescriptor(); break;
            case kCTC: composedTextControl(); break;
            case kPTD1: textDescriptorFormat1(); break;
            case kEAG:
                // Its triplets are not kept.
                group->addEndActiveEnvironmentGroup(namedField("EAG", "End Active Environment Group"));
                ended = true;
                break;
            default: unknownSFIId((int)id); break;
            }
        });
    }
    return made.release();
}

zor::afp::StructuredField* zorAFPAEGParser::namedField(const char* shortName, const char* longName)
{
    char name[9];
    readFieldName(currentField, name);
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField(shortName, longName, name);
    auto* field = new zor::afp::StructuredField();
    field->setName(name);
    return field;
}

void zorAFPAEGParser::beginGroup()
{
    zor::afp::StructuredField* begin = namedField("BAG", "Begin Active Environment Group");
    group->addBeginActiveEnvironmentGroup(begin);
    parseTriplets(currentField, begin);
}

void zorAFPAEGParser::parseTriplets(zorStructuredField* field, zor::afp::StructuredField* target)
{
    if (field == nullptr || target == nullptr || triplets == nullptr)
        return;
    for (zor::afp::Triplet* t = triplets->fetchFirst(field); t != nullptr; t = triplets->fetchNext(field)) {
        try {
            target->addTriplet(t);
        } catch (zor::Error* e) {
            // The field would pass its largest size: the triplet was refused
            // (and deleted), and so are the ones behind it.
            delete e;
            return;
        }
    }
}

zor::DLinkedList<zor::afp::Triplet>* zorAFPAEGParser::parseAndGetRepeatingGroupTriplets()
{
    if (triplets == nullptr || currentField == nullptr)
        return nullptr;
    std::unique_ptr<zor::DLinkedList<zor::afp::Triplet>> list;
    while (bytesLeft(currentField) >= 2) {
        unsigned int length = currentField->getShort();
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL2, "Repeating group length: 0x%x", length);
        // Every triplet converted consumed at least its length and id, so
        // the walk ends with the field's data.
        for (int d = (int)length - 2; d > 0;) {
            zor::afp::Triplet* t = triplets->fetchTriplet(currentField);
            if (t == nullptr)
                break;
            if (list == nullptr)
                list.reset(new zor::DLinkedList<zor::afp::Triplet>(false));
            list->add(t);
            d -= t->evaluateLength();
        }
    }
    return list.release();
}

void zorAFPAEGParser::mapCodedFontFormat1()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("MCF1", "Map Coded Font 1", nullptr);
    zorStructuredField* f = currentField;
    unsigned int groupLength = 0;
    if (bytesLeft(f) >= 1)
        groupLength = f->getByte();
    if (bytesLeft(f) >= 3)
        f->skipBytes(3);
    auto* mcf = new zor::afp::MapCodedFont1();
    group->addMapCodedFont1(mcf);
    mcf->setRepeatingGroupLength((unsigned char)groupLength);
    if (groupLength != kShortGroup && groupLength != kRotatedGroup) {
        logValue("Repeating Group Length: 0x%02X (%d) <Invalid>", groupLength);
        return;
    }
    logValue("Repeating Group Length: 0x%02X (%d)", groupLength);
    while (bytesLeft(f) >= (long)groupLength) {
        unsigned int localId = f->getByte();
        f->getByte();
        unsigned int sectionId = f->getByte();
        f->getByte();
        char names[3][9];
        for (char* name : names)
            readFieldName(f, name);
        unsigned short rotation = kNoRotation;
        if (groupLength == kRotatedGroup)
            rotation = f->getShort();
        logValue("Local Id: 0x%02X (%d)", localId);
        logValue("Section Id: 0x%02X (%d)", sectionId);
        if (names[0][0] != '\0') {
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Coded Font Name: %s", names[0]);
        } else {
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Character Set Name: %s", names[1]);
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Code Page Name: %s", names[2]);
        }
        if (groupLength == kRotatedGroup)
            zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Character Rotation: 0x%04X (%d)", rotation, rotation);
        // The names stand where they are written back: coded font, then the
        // second and third name of the group.
        mcf->addRepeatingGroup((unsigned char)localId, (unsigned char)sectionId, names[0], names[1], names[2],
                               rotation);
    }
}

void zorAFPAEGParser::pageDescriptor()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("PGD", "Page Descriptor", nullptr);
    DescriptorValues v = readDescriptor(currentField, 3);
    skipUpTo(currentField, 3); // reserved
    auto* descriptor = new zor::afp::PageDescriptor(v.xBase, v.yBase, v.xUnits, v.yUnits, v.xExtent, v.yExtent);
    group->addPageDescriptor(descriptor);
    parseTriplets(currentField, descriptor);
}

void zorAFPAEGParser::textDescriptorFormat1()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("PTD1", "Presentation Text Descriptor 1", nullptr);
    DescriptorValues v = readDescriptor(currentField, 2);
    skipUpTo(currentField, 2); // reserved
    group->addPresentationTextDescriptor(
        new zor::afp::PresentationTextDescriptor(v.xBase, v.yBase, v.xUnits, v.yUnits, v.xExtent, v.yExtent));
}

void zorAFPAEGParser::composedTextControl()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("CTC", "Composed Text Control", nullptr);
    if (zorGlobalDSPool::logWith(ZOR_LOG_DETAIL) == nullptr || bytesLeft(currentField) <= 9)
        return;
    unsigned int v[5];
    for (unsigned int& value : v)
        value = currentField->getShort();
    if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0 && v[4] == 0x2D00)
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Constant Data: 0x0000-0000-0000-0000-2D00");
    else
        zorGlobalDSPool::logIf(ZOR_LOG_DETAIL, "Constant Data: 0x%04X-%04X-%04X-%04X-%04X (Invalid)", v[0], v[1], v[2],
                               v[3], v[4]);
}

void zorAFPAEGParser::mapPageOverlay()
{
    if (zorGlobalDSPool::logWith(ZOR_LOG_SF) != nullptr)
        logStructuredField("MPO", "Map Page Overlay", nullptr);
    // Read for the log only: the overlays of a data map come from its line
    // descriptors.
    std::unique_ptr<zor::DLinkedList<zor::afp::Triplet>> list(parseAndGetRepeatingGroupTriplets());
    if (list == nullptr)
        return;
    for (zor::DNode<zor::afp::Triplet>* n = list->getFirst(); n != nullptr; n = n->getNextNode())
        delete n->getInfo();
}
