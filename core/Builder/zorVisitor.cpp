#include "zorVisitor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "zorAliasFont.h"
#include "zorContainerObject.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorGraphicObject.h"
#include "zorMappingDef.h"
#include "zorPageOffset.h"
#include "zorUtils.h"

namespace {
// 256 lies outside the one-byte local ids: no font is current.
const int NO_FONT = 256;
// A page offset part that keeps the process-wide offset.
const int64_t KEEP_OFFSET = 0x8000;
} // namespace

zorVisitor::zorVisitor()
    : fontLocalMapId(NO_FONT), etFontLocalMapId(NO_FONT), transparent(false), pageCount(0),
      pageOffset{0, 0}, visitorType(nullptr), outputFileName(nullptr), outputBuffer(nullptr),
      outputBufferLength(0), currentException(nullptr), exceptionProcess(false), currentPageNo(0),
      currentPage(nullptr), currentContentBlock(nullptr)
{
}

zorVisitor::~zorVisitor()
{
    // The exception, the page and the block are only forgotten. The output
    // buffer is forgotten once handed out, so one never taken goes here.
    delete[] visitorType;
    delete[] outputFileName;
    delete[] outputBuffer;
}

// ---- Set-up and state
void zorVisitor::setTransparency(bool on) { transparent = on; }
void zorVisitor::setPageCount(int count) { pageCount = count; }

void zorVisitor::setPageOffset(tagSIZE offset)
{
    if (zorPageOffset* global = zorGlobalDSPool::getSingleton()->getPageOffset())
        pageOffset = tagSIZE{global->getXOffset(), global->getYOffset()};
    if (offset.cx != KEEP_OFFSET && offset.cy != KEEP_OFFSET)
        pageOffset = offset;
}

void zorVisitor::resetPageOffset() { pageOffset = tagSIZE{0, 0}; }

void zorVisitor::setVisitorType(const char* name) { visitorType = zorUtils::copyText(visitorType, name); }

void zorVisitor::setOutputFileName(const char* name)
{
    if (name == nullptr) {
        outputFileName = zorUtils::copyText(outputFileName, nullptr);
        return;
    }
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    const char* folder = ini && ini->getOutputFilePath() ? ini->getOutputFilePath() : "";
    outputFileName = zorUtils::copyText(outputFileName, (std::string(folder) + name).c_str());
}

void zorVisitor::setOutputBuffer(const char* data, long length)
{
    delete[] outputBuffer;
    outputBuffer = nullptr;
    if (data == nullptr || length <= 0)
        return;
    outputBufferLength = length;
    outputBuffer = new char[static_cast<size_t>(length)];
    std::memcpy(outputBuffer, data, static_cast<size_t>(length));
}

void zorVisitor::setOutputBuffer(const char* data)
{
    delete[] outputBuffer;
    outputBuffer = nullptr;
    if (data == nullptr || outputBufferLength <= 0)
        return;
    outputBuffer = new char[static_cast<size_t>(outputBufferLength)];
    std::memcpy(outputBuffer, data, static_cast<size_t>(outputBufferLength));
}

void zorVisitor::setOutputBufferLength(long length)
{
    if (length >= 0)
        outputBufferLength = length;
}

void zorVisitor::setCurrentFontLocalMapId(int id)
{
    fontLocalMapId = id;
    etFontLocalMapId = id;
}

void zorVisitor::setCurrentException(zorException* e)
{
    if (e != currentException)
        delete currentException;
    currentException = e;
}

void zorVisitor::setExceptionProcess(bool aborted) { exceptionProcess = aborted; }
bool zorVisitor::isTransparent() { return transparent; }
int zorVisitor::getPageCount() { return pageCount; }
tagSIZE zorVisitor::getPageOffset() { return pageOffset; }
char* zorVisitor::getVisitorType() { return visitorType; }
char* zorVisitor::getOutputFileName() { return outputFileName; }

char* zorVisitor::getOutputBuffer()
{
    // The caller owns what it takes.
    char* taken = outputBuffer;
    outputBuffer = nullptr;
    return taken;
}

long zorVisitor::getOutputBufferLength() { return outputBufferLength; }
int zorVisitor::getCurrentFontLocalMapId() { return fontLocalMapId; }
int zorVisitor::getCurrentPageNo() { return currentPageNo; }
void zorVisitor::initialize() {}

// ---- Document and page
int zorVisitor::initializeDoc(zorDocument* document) { return document != nullptr ? 1 : -1; }

void zorVisitor::initializePage(zorPage* page)
{
    ++currentPageNo;
    fontLocalMapId = NO_FONT;
    etFontLocalMapId = NO_FONT;
    currentPage = page;
}

// ---- Page objects with a default
void zorVisitor::beginControlObject(zorBeginControlObject*) {}
void zorVisitor::endControlObject(zorEndControlObject*) {}

void zorVisitor::writeContainerObject(zorContainerObject* object)
{
    if (object == nullptr)
        return;
    if (object->isDataSavedToDisk())
        writeExtContainerObject(object);
    else
        writeIntContainerObject(object);
}

// ---- Page and document end
void zorVisitor::finalizeDoc() {}
zorLinkedList<zorGraphicObject>* zorVisitor::processAndFetchRasterBlocksAsImage(zorPage*) { return nullptr; }
zorLinkedList<zorGraphicObject>* zorVisitor::processAndFetchPageAsImage(zorPage*, bool) { return nullptr; }

// ---- Tagged structure: nothing in the base
void zorVisitor::tagBeginParagraph() {}
void zorVisitor::tagParagraphObjects(const char*, zorGraphicObject**, int, int*, int) {}
void zorVisitor::tagEndParagraph() {}
void zorVisitor::tagBeginTable() {}
void zorVisitor::tagEndTable() {}
void zorVisitor::tagBeginTableHeader() {}
void zorVisitor::tagEndTableHeader() {}
void zorVisitor::tagBeginTableBody() {}
void zorVisitor::tagEndTableBody() {}
void zorVisitor::tagBeginTableFooter() {}
void zorVisitor::tagEndTableFooter() {}
void zorVisitor::tagBeginTableRow(bool) {}
void zorVisitor::tagEndTableRow(bool) {}
void zorVisitor::tagTableCellObjects(bool, zorGraphicObject**, int, int*, int) {}
void zorVisitor::tagBeginIllustration() {}
void zorVisitor::tagIllustrationObjects(const char*, zorGraphicObject**, int, int*, int) {}
void zorVisitor::tagEndIllustration() {}
void zorVisitor::tagBeginList() {}
void zorVisitor::tagBeginListItem() {}
void zorVisitor::tagEndListItem() {}
void zorVisitor::tagListItemObjects(const char*, zorGraphicObject**, int, int*, int) {}
void zorVisitor::tagEndList() {}
void zorVisitor::writeBeginContentBlock(zorContentBlock* block) { currentContentBlock = block; }
void zorVisitor::writeEndContentBlock() { currentContentBlock = nullptr; }

// ---- Services
int zorVisitor::isPresentable(zorGraphicObject* object)
{
    if (object == nullptr)
        return 0;
    int state = 0;
    if (object->isSuppressed())
        state -= 1;
    if (object->isRemoved())
        state -= 2;
    return state < 0 ? state : 1;
}
