/*
 * Builds a zorAFPFont around the representation that zorAFPFontParser reads from the shared input
 * stream. parse resets the parser and gives parseFrame a callback, which runs parseCharacterSet
 * and then completes the font. The font under construction is kept in resource, which font() casts
 * back to its real type and the destructor gives up through dropResource.
 */
#include "zorCharSetParser.h"

#include "zorAFPFont.h"
#include "zorAFPFontParser.h"
#include "zorAFPFontRepresentation.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorIOStream.h"

namespace {
// The Begin Font id without its X'D3'.
constexpr unsigned int kBFN = 0xA889;

// The FOCA field trace of the log level mask.
constexpr uint32_t kFocaTrace = 0x20;
} // namespace

zorCharSetParser::zorCharSetParser() : traceFields(false) {}

zorCharSetParser::~zorCharSetParser()
{
    dropResource();
}

bool zorCharSetParser::isSFTypeMatching(unsigned int id)
{
    return id == kBFN;
}

zorAFPFont* zorCharSetParser::font() const
{
    return static_cast<zorAFPFont*>(resource);
}

void zorCharSetParser::initialize()
{
    resource = nullptr;
    setObjectType(OBJ_CHARACTER_SET);
    setResExtension(zorGlobalDSPool::getSingleton()->getIni()->getCharSetExtension());
    setUpPathList(3, "AFPFont", "AFPFont");
    setResName(nullptr);
    setResPhysicalName(nullptr);
    traceFields = zorGlobalDSPool::logWith(kFocaTrace) != nullptr;
}

zorRes* zorCharSetParser::parse(const char* name, ResLocation where, const char* physical)
{
    setResLocation(where);
    initialize();
    return parseFrame(name, where, physical, [this] {
        // The two setters run only after parseCharacterSet has returned normally, so a font
        // without a representation is not marked as found.
        parseCharacterSet();
        font()->setCharSetFound(true);
        font()->setPhysicalName(getResPhysicalName());
        return true;
    });
}

void zorCharSetParser::parseCharacterSet()
{
    const char* asked = getResName() != nullptr ? getResName() : "";
    zorAFPFont* charSet = new zorAFPFont();
    // Stored before the reading starts, so the font stays reachable through the parser if the
    // exception below leaves this method.
    resource = charSet;
    charSet->setName(asked);
    nameNewResource(charSet);

    zorAFPFontParser reader;
    reader.setName(asked);
    reader.setLogStream(zorGlobalDSPool::getSingleton()->getLogStream());
    reader.setQuietMode(zorGlobalDSPool::isQuietMode());
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini->isDevTest())
        reader.setDevTestFolder(ini->getTempPath());
    auto* representation = static_cast<zorAFPFontRepresentation*>(reader.parse(pmIOStream));
    if (representation == nullptr)
        throw new zorException(__FILE__, __LINE__, zorException::NULL_CHARSET_FONT, zorException::SEVERITY_ERROR,
                               true, asked);
    charSet->setIPFontRepresentation(representation);
    if (representation->getAliasName() != nullptr)
        charSet->setAliasName(representation->getAliasName());
    charSet->setFontType(representation->isOutlineFont() ? 1 : 0);
    const int16_t height = representation->getNominalVerticalSize();
    // Both heights start from the same nominal vertical size, which is held in 16 signed bits.
    charSet->setOriginalFontHeight(height);
    charSet->setHeight(height);
}
