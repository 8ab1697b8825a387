// AFP output: the resource group and the font resources of the texts.
#include "zorAFPVisitor.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <sys/stat.h>

#include "DataPool.h"
#include "DataStream.h"
#include "Image.h"
#include "ResFont.h"
#include "Resource.h"
#include "ResourceGroup.h"
#include "Spool.h"
#include "zorAFPFont.h"
#include "zorBufferStream.h"
#include "zorCodePage.h"
#include "ResCharacterSet.h"
#include "ResCodePage.h"
#include "zorAFPResourceRepresentation.h"
#include "zorFileStream.h"
#include "zorFontConverter.h"
#include "zorFontMetrics.h"
#include "zorGlobalRes.h"
#include "zorLinkedList.h"
#include "zorType3FontRepresentation.h"
#include "zorFontRecords.h"
#include "zorIPSFontRepresentation.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorMappingDef.h"
#include "zorMapCodedFont.h"
#include "zorMappedRes.h"
#include "zorTextObject.h"
#include "zorUtils.h"

namespace {

const char* const RESOURCE_FILE_EXTENSION = ".rgp";
const char* const DEFAULT_RESOURCE_FILE_BASE = "velmora";
// CPGID of the document when the CodePage option names no [CODEPG] entry.
const unsigned short DEFAULT_CPGID = 500;
const unsigned char AFP_RES_PATTERN_CID_OUTLINE = 0x1E;
const unsigned char AFP_RES_PATTERN_TYPE1_OUTLINE = 0x1F;
// The code page of the printer's resident fonts a text falls back to.
const char* const RESIDENT_CODE_PAGE = "T1V10500";
// The encoding scheme of UTF-16BE user data.
const unsigned short UTF16_SCHEME = 0x7200;

// folder + base + ".rgp"; the folder is the OutputFilePath option as given.
std::string inFolder(const char* folder, const char* base)
{
    std::string path = folder != nullptr ? folder : "";
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + base + RESOURCE_FILE_EXTENSION;
}

// A name from the input may become a file name only when it cannot lead out
// of the output folder.
const char* plainOrNull(const char* name)
{
    return !zorUtils::isEmpty(name) && zorUtils::isPlainFileName(name) ? name : nullptr;
}

zor::DataStream* fileDataStream(const std::string& path)
{
    zorFileStream* file = new zorFileStream();
    file->setName(const_cast<char*>(path.c_str()));
    file->setIfResourceFile(true);
    return new zor::DataStream(file);
}

// The second letter of an outline font's coded font or character set name
// is "Z".
bool isOutlineName(const char* codedFont, const char* characterSet)
{
    const char* name = !zorUtils::isEmpty(codedFont) && std::strlen(codedFont) > 1 && (codedFont[1] == 'Z' || codedFont[1] == 'z')
                           ? codedFont
                           : characterSet;
    return !zorUtils::isEmpty(name) && std::strlen(name) > 1 && (name[1] == 'Z' || name[1] == 'z');
}

} // namespace

void zorAFPVisitor::setDocumentCodePage()
{
    // The library's ASCII/EBCDIC translation follows the core's own tables.
    zor::TranslationTable* table = zor::DataPool::getSingleton()->getTranslationTable();
    if (table != nullptr) {
        table->fillASCIITable(reinterpret_cast<const char*>(zorUtils::getASCIICodePage()), 255);
        table->fillEBCDICTable(reinterpret_cast<const char*>(zorUtils::getEBCDICCodePage()), 255);
    }
    unsigned short cpgid = DEFAULT_CPGID;
    const char* option = settings != nullptr ? settings->getDefaultAFPCodePage() : nullptr;
    zorMappingDef* mapping = zorGlobalDSPool::getSingleton()->getMappingDef();
    if (mapping != nullptr && !zorUtils::isEmpty(option) && strcasecmp(option, "DEFAULT") != 0) {
        FOCA_CODEPAGEMAP* entry = mapping->getCodePage(option, false);
        if (entry != nullptr) {
            long value = std::strtol(entry->fileBaseName, nullptr, 10);
            if (value > 0 && value <= 0xFFFF)
                cpgid = static_cast<unsigned short>(value);
        }
    }
    if (afpDocument != nullptr)
        afpDocument->setCPGID(cpgid);
}

std::string zorAFPVisitor::resourceGroupFileName(std::string* groupName) const
{
    const char* folder = settings != nullptr ? settings->getOutputFilePath() : nullptr;
    const char* simple = plainOrNull(simpleResourceGroupName);
    if (simple != nullptr) {
        *groupName = simple;
        return inFolder(folder, simple);
    }
    *groupName = afpDocument != nullptr && afpDocument->getName() != nullptr ? afpDocument->getName() : "";
    const char* output = const_cast<zorAFPVisitor*>(this)->getOutputFileName();
    if (zorUtils::isEmpty(output))
        return "";
    std::string path = output;
    size_t n = path.size();
    if (n >= 4 && strcasecmp(path.c_str() + n - 4, ".afp") == 0)
        return path.substr(0, n - 3) + "rgp";
    return path + RESOURCE_FILE_EXTENSION;
}

void zorAFPVisitor::chkAndCreateResourceGroup()
{
    if (resourceGroupMode == nullptr || std::strcmp(resourceGroupMode, "0") == 0)
        return;
    if (std::strcmp(resourceGroupMode, "1") == 0 && !inlineResources) {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        zor::afp::Spool* run = pool->getAFPLibResourceSpool();
        if (run == nullptr) {
            run = new zor::afp::Spool();
            run->set5A(settings == nullptr || settings->isAFPOutput5AEnabled());
            pool->setAFPLibResourceSpool(run);
            const char* documentName = afpDocument != nullptr ? plainOrNull(afpDocument->getName()) : nullptr;
            const char* base = plainOrNull(simpleResourceGroupName);
            if (base == nullptr)
                base = documentName != nullptr ? documentName : DEFAULT_RESOURCE_FILE_BASE;
            const char* folder = settings != nullptr ? settings->getOutputFilePath() : nullptr;
            const std::string runPath = inFolder(folder, base);
            const std::string runGroup = stageOutputFile(runPath.c_str());
            pool->commitFirst(runPath.c_str());
            zor::afp::ResourceGroup* group = new zor::afp::ResourceGroup(fileDataStream(runGroup));
            group->setName(afpDocument != nullptr ? afpDocument->getName() : nullptr);
            run->setResourceGroup(group);
            group->open();
        }
        resourceGroup = run->getResourceGroup();
        if (resourceGroup != nullptr)
            return;
    }
    std::string name;
    std::string path = resourceGroupFileName(&name);
    zor::DataStream* stream = nullptr;
    if (inlineResources) {
        // Gathered beside the print file and written ahead of it.
        inlineGroupStream = new zorBufferStream(4096L);
        stream = new zor::DataStream(inlineGroupStream);
    } else if (!path.empty()) {
        stream = fileDataStream(stageOutputFile(path.c_str()));
    }
    zor::afp::ResourceGroup* group = new zor::afp::ResourceGroup(stream);
    group->setName(name.empty() ? nullptr : name.c_str());
    if (spool != nullptr)
        spool->setResourceGroup(group);
    resourceGroup = group;
    // Creates the file beside the output.
    group->open();
    if (spool == nullptr) {
        // No output to hold it: nothing would ever write or free it.
        delete group;
        resourceGroup = nullptr;
        inlineGroupStream = nullptr;
    }
}

int zorAFPVisitor::addFileResource(const char* name, const char* file, int type)
{
    if (zorUtils::isEmpty(name))
        return -1;
    if (resourceGroup == nullptr)
        chkAndCreateResourceGroup();
    if (resourceGroup == nullptr)
        return -2;
    auto kind = static_cast<zor::afp::ResourceGroup::ResType>(type);
    if (resourceGroup->isResourceFound(name, kind, nullptr))
        return 0;
    if (zorUtils::isEmpty(file))
        return -3;
    // The file is copied as it is when the group is written; it stays on
    // disk.
    auto* resource = new zor::afp::Resource(name);
    resource->add(new zor::FileObject(file, false));
    if (resourceGroup->addResource(resource, kind, true) < 0) {
        delete resource;
        return 0;
    }
    return 1;
}

float zorAFPVisitor::sizeOf(zorAFPFont* font)
{
    // The height is in tenths of a point; -1 stands for 10 points and 0
    // for the smallest size.
    float height = static_cast<float>(font->getHeight());
    if (height == 0)
        height = 1;
    return height == -1 ? 10.0f : height / 10.0f;
}

zor::ResFont* zorAFPVisitor::newResFont(zorAFPFont* font, float size)
{
    const char* name = !zorUtils::isEmpty(font->getAfpFontName()) ? font->getAfpFontName() : font->getFontTypeFaceName();
    zor::ResFont::Weight weight = font->isBold()    ? zor::ResFont::WEIGHT_BOLD
                                  : font->isLight() ? static_cast<zor::ResFont::Weight>(1)
                                                    : zor::ResFont::WEIGHT_NORMAL;
    // A Type 3 font of the input is written as the character set generated
    // from it at the end of the run, named by its representation's id.
    zorFontRepresentation* rep = font->getIPFontRepresentation();
    const char* characterSet = rep != nullptr && rep->getType() == ZOR_REP_TYPE3 && !zorUtils::isEmpty(rep->getUniqueId())
                                   ? rep->getUniqueId()
                                   : font->getCharacterSetName();
    auto* resource = new zor::ResFont(name, font->getCodedFontName(), characterSet,
                                      font->getCodePageName(), size, weight, font->isItalic(),
                                      static_cast<short>(font->getCharRotation()));
    resource->setINICodePageName(settings != nullptr ? settings->getDefaultAFPCodePage() : nullptr);
    return resource;
}

zor::ResFont* zorAFPVisitor::getAFPResFont(zorAFPFont* font)
{
    if (font == nullptr)
        return nullptr;
    tagZOR_PHYSICAL_FONT_FILE_NAME* entry = font->getPhysicalFileName(static_cast<float>(font->getHeight()));
    if (entry == nullptr && font->isOutlineFont())
        entry = font->getPhysicalFileName(0);
    if (entry != nullptr)
        return getAFPResFont(font, entry);
    return nullptr;
}

zor::ResFont* zorAFPVisitor::getUnmappedResFont(zorAFPFont* font, const char* codePage)
{
    // A font that was not found has no files to carry, but its texts still
    // name it as the input did: its coded font, or its character set with
    // the code page the text was mapped with.
    if (font == nullptr)
        return nullptr;
    const char* cp = !zorUtils::isEmpty(font->getCodePageName()) ? font->getCodePageName() : codePage;
    if (zorUtils::isEmpty(font->getCodedFontName()) && (zorUtils::isEmpty(font->getCharacterSetName()) || zorUtils::isEmpty(cp)))
        return nullptr;
    float size = sizeOf(font);
    std::string key = std::string(font->getCodedFontName() != nullptr ? font->getCodedFontName() : "") + "/" +
                      (font->getCharacterSetName() != nullptr ? font->getCharacterSetName() : "") + "/" +
                      (cp != nullptr ? cp : "") + "/" + std::to_string(size) + "/" +
                      std::to_string(font->getCharRotation());
    std::unique_ptr<zor::ResFont>& held = unmappedFonts[key];
    if (held == nullptr) {
        held.reset(newResFont(font, size));
        held->setCodePageName(cp);
    }
    return held.get();
}

void zorAFPVisitor::carryInputFont(zorTextObject* text, zorAFPFont* font, zor::ResFont* resource)
{
    // The font resources the output names travel with it when the run holds
    // them as files of their own: the input's resource group (each resource
    // kept in a file of the run's resource cache) or the resource library.
    // A name the run holds no file for is left to the printer's resident
    // fonts.
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    if (pool == nullptr || resource == nullptr || font == nullptr)
        return;
    // Only a file of its own: a resource read inline without a cache file
    // holds no more than its name, which must not pick up a file of that
    // name from the current folder.
    auto fileOf = [](zorRes* res) -> const char* {
        const char* file = res != nullptr && res->isFound() ? res->getPhysicalName() : nullptr;
        struct stat st;
        return !zorUtils::isEmpty(file) && std::strchr(file, '/') != nullptr && ::stat(file, &st) == 0 && S_ISREG(st.st_mode)
                   ? file
                   : nullptr;
    };
    const char* coded = resource->getCodedFontName();
    if (!zorUtils::isEmpty(coded))
        if (const char* file = fileOf(pool->getResource(coded, zorRes::RES_FONT, nullptr)))
            addFileResource(coded, file, zor::afp::ResourceGroup::CODED_FONT);
    const char* charSet = resource->getCharacterSetName();
    if (!zorUtils::isEmpty(charSet))
        if (const char* file = fileOf(pool->getResource(charSet, zorRes::RES_FONT, nullptr)))
            addFileResource(charSet, file, zor::afp::ResourceGroup::CHARACTER_SET);
    const char* codePage = resource->getCodePageName();
    if (!zorUtils::isEmpty(codePage)) {
        zorRes* page = pool->getResource(codePage, zorRes::RES_CODEPAGE, nullptr);
        if (page == nullptr && text != nullptr && text->getMappedFont() != nullptr)
            page = text->getMappedFont()->getMappedCodePage();
        if (const char* file = fileOf(page))
            addFileResource(codePage, file, zor::afp::ResourceGroup::CODE_PAGE);
    }
}

namespace {

// A font's names (typeface, AFP font, family, resource), in lower case.
std::string lowerNamesOf(zorAFPFont* font)
{
    std::string names;
    for (const char* n : {font->getFontTypeFaceName(), font->getAfpFontName(), font->getFamilyName(), font->getName()})
        if (!zorUtils::isEmpty(n))
            names += std::string(n) + " ";
    for (char& c : names)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return names;
}

} // namespace

zor::ResFont* zorAFPVisitor::getResidentResFont(zorAFPFont* font, const char* codePage, unsigned short scale)
{
    // A font the output can neither carry nor name as the input did (a
    // TrueType font of an object container, a standard font of PDF input)
    // is written in the printer's resident outline font of its kind: the
    // Helvetica, Times or Courier character sets of the built-in font table
    // with the international code page 500, at the font's size.
    if (font == nullptr)
        return nullptr;
    const std::string names = lowerNamesOf(font);
    auto has = [&](const char* word) { return names.find(word) != std::string::npos; };
    const bool bold = font->isBold() || has("bold");
    const bool italic = font->isItalic() || has("italic") || has("oblique");
    return residentResFont(residentFamilyOf(font), bold, italic, sizeOf(font),
                           static_cast<short>(font->getCharRotation()), codePage, scale);
}

const char* zorAFPVisitor::residentFamilyOf(zorAFPFont* font)
{
    const std::string names = lowerNamesOf(font);
    auto has = [&](const char* word) { return names.find(word) != std::string::npos; };
    // Descriptor flags as PDF fonts give them: bit 1 for a fixed pitch; the
    // name tells a serif face (TeX Gyre Termes is Times' own).
    const bool fixedPitch = (font->getFontFlags() & 1) != 0;
    return has("courier") || has("mono") || fixedPitch                                     ? "CZ4"
           : (has("times") || has("termes") || has("serif") || has("roman")) && !has("sans") ? "CZN"
                                                                                           : "CZH";
}

const char* zorAFPVisitor::residentStandardOf(zorAFPFont* font)
{
    const char* family = residentFamilyOf(font);
    return std::strcmp(family, "CZ4") == 0 ? "Courier" : std::strcmp(family, "CZN") == 0 ? "Times" : "Helvetica";
}

zor::ResFont* zorAFPVisitor::residentResFont(const char* family, bool bold, bool italic, float size, short rotation,
                                             const char* codePage, unsigned short scale)
{
    if (codePage == nullptr)
        codePage = RESIDENT_CODE_PAGE;
    const std::string characterSet = std::string(family) + static_cast<char>('2' + (italic ? 1 : 0) + (bold ? 2 : 0)) + "00";
    std::string key = "resident/" + characterSet + "/" + std::to_string(size) + "/" + std::to_string(rotation);
    if (strcmp(codePage, RESIDENT_CODE_PAGE) != 0)
        key += std::string("/") + codePage;
    if (scale != 0)
        key += "/scale " + std::to_string(scale);
    std::unique_ptr<zor::ResFont>& held = unmappedFonts[key];
    if (held == nullptr) {
        held.reset(new zor::ResFont(characterSet.c_str(), nullptr, characterSet.c_str(), codePage, size,
                                    bold ? zor::ResFont::WEIGHT_BOLD : zor::ResFont::WEIGHT_NORMAL, italic,
                                    rotation));
        held->setINICodePageName(settings != nullptr ? settings->getDefaultAFPCodePage() : nullptr);
        held->setType(zor::ResFont::TYPE_TYPE1);
        held->setHorizontalScale(scale);
    }
    return held.get();
}

zor::ResFont* zorAFPVisitor::getDataObjectResFont(zorTextObject* text, zorAFPFont* font)
{
    // Only text read as UTF-16 keeps its bytes for the font; other text of
    // such a font goes to a resident font.
    if (text == nullptr || font == nullptr || !font->isDataObject() || text->getCodePointLength() != 2 ||
        text->getOrgText() == nullptr || static_cast<unsigned long>(text->getOrgTextStored()) < text->getTextLen())
        return nullptr;
    // The Map Data Resource written says UTF-16BE (encoding scheme X'7200').
    const zorMapCodedFont* map = text->getMappedFont() != nullptr ? text->getMappedFont()->getMapCodedFont() : nullptr;
    if (map != nullptr && map->getEncodingSchemeForUserData() != UTF16_SCHEME)
        return nullptr;
    if (!carryDataObjectFont(font))
        return nullptr;
    const char* typeface = font->getFontTypeFaceName();
    float size = sizeOf(font);
    std::string key = std::string("dataobject/") + typeface + "/" + std::to_string(size) + "/" +
                      std::to_string(font->getCharRotation());
    std::unique_ptr<zor::ResFont>& held = unmappedFonts[key];
    if (held == nullptr) {
        held.reset(new zor::ResFont(typeface, size, zor::ResFont::WEIGHT_NORMAL, false,
                                    static_cast<short>(font->getCharRotation())));
        held->setType(zor::ResFont::TYPE_DATA_OBJECT);
    }
    return held.get();
}

bool zorAFPVisitor::carryDataObjectFont(zorAFPFont* font)
{
    zorRes* container = font != nullptr && font->isDataObject() ? font->getFontData() : nullptr;
    const char* typeface = font != nullptr ? font->getFontTypeFaceName() : nullptr;
    if (container == nullptr || zorUtils::isEmpty(typeface))
        return false;
    const char* own = !zorUtils::isEmpty(container->getName()) ? container->getName() : container->getAliasName();
    std::string name = zorUtils::isEmpty(own) ? std::string(typeface).substr(0, 8) : std::string(own).substr(0, 8);
    return addObjectContainerToResourceGroup(container, name.c_str(), typeface) >= 0;
}

bool zorAFPVisitor::isDataObjectFont(const zor::ResFont* resource)
{
    return resource != nullptr && resource->getType() == zor::ResFont::TYPE_DATA_OBJECT;
}

zor::ResFont* zorAFPVisitor::getAFPResFont(zorAFPFont* font, tagZOR_PHYSICAL_FONT_FILE_NAME* entry)
{
    if (font == nullptr || entry == nullptr)
        return nullptr;
    float size = sizeOf(font);
    zor::ResFont* resource = entry->resFont;
    if (resource == nullptr) {
        resource = newResFont(font, size);
        entry->resFont = resource;
    }

    tagZOR_PHYSICAL_FONT_FILE_NAME* files = font->getPhysicalFileName(static_cast<float>(font->getHeight()));
    if (files == nullptr && font->isOutlineFont())
        files = font->getPhysicalFileName(0);
    if (files != nullptr && font->isFound()) {
        const std::pair<const char*, const char*> kinds[] = {{font->getCodedFontName(), files->codedFontPhysicalName},
                                                             {font->getCharacterSetName(), files->charSetPhysicalName},
                                                             {font->getCodePageName(), files->codePagePhysicalName}};
        const int types[] = {zor::afp::ResourceGroup::CODED_FONT, zor::afp::ResourceGroup::CHARACTER_SET,
                             zor::afp::ResourceGroup::CODE_PAGE};
        for (int i = 0; i < 3; i++)
            if (!zorUtils::isEmpty(kinds[i].first) && !zorUtils::isEmpty(kinds[i].second))
                addFileResource(kinds[i].first, kinds[i].second, types[i]);
    }
    // Outline fonts: the representation's pattern technology tells a
    // CID-keyed outline (X'1E') from a Type 1 outline (X'1F').
    if (isOutlineName(font->getCodedFontName(), font->getCharacterSetName())) {
        auto* ips = dynamic_cast<zorIPSFontRepresentation*>(font->getIPFontRepresentation());
        if (ips != nullptr && ips->getPatTechId() == AFP_RES_PATTERN_CID_OUTLINE)
            resource->setType(zor::ResFont::TYPE_CID);
        else if (ips != nullptr && ips->getPatTechId() == AFP_RES_PATTERN_TYPE1_OUTLINE)
            resource->setType(zor::ResFont::TYPE_TYPE1);
    }
    resource->setSize(size);
    return resource;
}

// ================================================================ generated fonts

void zorAFPVisitor::fillValidGCGID(zorFontRepresentation* font, zorCodePage* codePage)
{
    if (font == nullptr || codePage == nullptr || font->getType() != ZOR_REP_TYPE3)
        return;
    zorFontMetrics* metrics = font->getFontMetrics();
    if (metrics == nullptr || metrics->getCharMetricsArr() == nullptr || metrics->getCharMetricsCount() < 1)
        return;
    zorCharMetrics** chars = metrics->getCharMetricsArr();
    int n = 0;
    for (int i = 0; i < metrics->getCharMetricsCount(); ++i) {
        if (chars[i] == nullptr)
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "VMRID%03d", n++);
        chars[i]->setAliasId(name);
        codePage->setDifferentName(font->getFirstUsedChar() + i, name);
    }
}

void zorAFPVisitor::addGlobalType3Fonts()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    if (!pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALRES))
        return;
    // The numeric name selects the list of the input's own fonts.
    zorLinkedList<zorRes>* fonts =
        pool->getGlobalRes()->getResourceList(zorRes::RES_FONT, zorResParser::SPOOL_LEVEL, "888");
    if (fonts == nullptr || fonts->getCount() == 0)
        return;
    const bool quiet = settings != nullptr && settings->isQuiet();
    zorFontConverter fontConverter;
    fontConverter.setQuiet(quiet);
    fontConverter.setLogStream(log);
    zorCodePageConverter pageConverter;
    pageConverter.setQuiet(quiet);
    pageConverter.setLogStream(log);
    for (auto* node = fonts->getFirst(); node != nullptr; node = fonts->getNext(node)) {
        auto* font = dynamic_cast<zorAFPFont*>(node->getInfo());
        zorFontRepresentation* rep = font != nullptr ? font->getIPFontRepresentation() : nullptr;
        zorCodePage* codePage = font != nullptr ? font->getMappedCodePage() : nullptr;
        if (rep == nullptr || rep->getType() != ZOR_REP_TYPE3 || codePage == nullptr || zorUtils::isEmpty(rep->getUniqueId()))
            continue;
        codePage->setUseFlags(8);
        if (rep->isUniform8CharGlyphName())
            codePage->setForceUseFlags(true);
        else
            fillValidGCGID(rep, codePage);
        if (resourceGroup == nullptr)
            chkAndCreateResourceGroup();
        if (resourceGroup == nullptr)
            return;
        if (!resourceGroup->isResourceFound(rep->getUniqueId(), zor::afp::ResourceGroup::CHARACTER_SET, nullptr)) {
            std::unique_ptr<zorRepresentation> built(fontConverter.convert(rep, ZOR_REP_AFP_CHARSET));
            auto* charSet = dynamic_cast<zorAFPCSRepresentation*>(built.get());
            if (charSet != nullptr && charSet->getResCharacterSet() != nullptr) {
                std::unique_ptr<zor::afp::ResCharacterSet> object(charSet->getResCharacterSet());
                charSet->setResCharacterSetToNULL();
                if (resourceGroup->addResource(object.get(), zor::afp::ResourceGroup::CHARACTER_SET, true) >= 0)
                    object.release();
            }
        }
        const char* pageName = codePage->getName();
        if (!zorUtils::isEmpty(pageName) &&
            !resourceGroup->isResourceFound(pageName, zor::afp::ResourceGroup::CODE_PAGE, nullptr)) {
            std::unique_ptr<zorRepresentation> built(pageConverter.convert(codePage, ZOR_REP_AFP_CODEPAGE));
            auto* page = dynamic_cast<zorAFPCPRepresentation*>(built.get());
            if (page != nullptr && page->getResCodePage() != nullptr) {
                std::unique_ptr<zor::afp::ResCodePage> object(page->getResCodePage());
                page->setResCodePageToNULL();
                if (resourceGroup->addResource(object.get(), zor::afp::ResourceGroup::CODE_PAGE, true) >= 0)
                    object.release();
            }
        }
    }
}
