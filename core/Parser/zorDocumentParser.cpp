/*
 * Keeps the state that the parsers of whole inputs have in common and ties the shared input stream
 * to their lifetime. The constructor creates that stream and the destructor deletes it, together
 * with the pool objects that belong to one input, so document parsers have to follow one another
 * and not overlap. The input name and parameter list must be set before initializeLog, which names
 * the log file and fills its header from them. The default parseFirst and parseNext deliver no
 * document; derived parsers override them.
 */
#include "zorDocumentParser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "velmora.h"
#include "zorDocument.h"
#include "zorException.h"
#include "zorGlobalAFPIndex.h"
#include "zorGlobalDSPool.h"
#include "zorIOStream.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorUtils.h"

zorDocumentParser::zorDocumentParser()
    : parmList(nullptr), pageCount(0), sfMethodsFactory(nullptr), kernel(nullptr), unsupportedObjectCount(0),
      mediumMapInvoked(false), fileName(nullptr), filePath(nullptr), parserStatus(0), parseBuffer(nullptr),
      parseBufferLength(0), stream(nullptr), spoolType(0), streamType(0), logicalLocation(nullptr),
      exceptionFlag(false)
{
    // A stream left by an earlier document parser is replaced; the kernel
    // clears the shared stream between inputs.
    delete pmIOStream;
    pmIOStream = new zorIOStream();
}

zorDocumentParser::~zorDocumentParser()
{
    delete parmList;
    delete fileName;
    delete filePath;
    // The coordinate system and the font mappers live as long as the input
    // that the document parser reads; the next input starts with fresh ones.
    if (zorGlobalDSPool::hasSingleton()) {
        zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
        // These three are dropped from the pool itself, so nothing may keep a pointer to them
        // beyond the life of the parser.
        pool->deleteInstance(zorGlobalDSPool::DS_COORDINATESYSTEM);
        pool->deleteInstance(zorGlobalDSPool::DS_ARRAYFONTMAPPER);
        pool->deleteInstance(zorGlobalDSPool::DS_FILEFONTMAPPER);
    }
    delete pmIOStream;
    // The next constructor deletes whatever this pointer holds, so it must not be left pointing at
    // the freed stream.
    pmIOStream = nullptr;
    sfMethodsFactory = nullptr;
    logicalLocation = nullptr;
    stream = nullptr;
}

zorDocument* zorDocumentParser::parseFirst(zorVelmora*)
{
    return nullptr;
}

zorDocument* zorDocumentParser::parseNext(zorVelmora*)
{
    return nullptr;
}

static void replaceText(zorString*& member, const char* text)
{
    // The old text is freed before the new one is copied, so text must not point into the member's
    // own value. Null empties the member.
    delete member;
    member = text != nullptr ? new zorString(text) : nullptr;
}

void zorDocumentParser::setFileName(const char* name)
{
    // Null leaves an earlier name in place, whereas setFilePath and setParmList clear their text
    // on null.
    if (name == nullptr) {
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Null Input File Name");
        return;
    }
    replaceText(fileName, name);
}

char* zorDocumentParser::getFileName() const
{
    return fileName != nullptr ? fileName->getValue() : nullptr;
}

void zorDocumentParser::setFilePath(const char* path)
{
    replaceText(filePath, path);
}

char* zorDocumentParser::getFilePath() const
{
    return filePath != nullptr ? filePath->getValue() : nullptr;
}

void zorDocumentParser::setParmList(const char* list)
{
    replaceText(parmList, list);
}

char* zorDocumentParser::getParmList() const
{
    return parmList != nullptr ? parmList->getValue() : nullptr;
}

void zorDocumentParser::setParseBuffer(unsigned char* buffer, long length)
{
    parseBuffer = buffer;
    parseBufferLength = buffer != nullptr ? length : 0;
}

void zorDocumentParser::openLogFile()
{
    const char* name = getFileName();
    if (name == nullptr || pmLogStream == nullptr)
        return;
    // The folder of the input is cut off and the extension kept: "/in/a.afp" logs to "a.afp.log"
    // in the log folder.
    const char* slash = std::strrchr(name, '/');
    std::string logName = std::string(slash != nullptr ? slash + 1 : name) + ".log";
    pmLogStream->open(logName.c_str(), pmLogStream->getLogDirectory());
}

void zorDocumentParser::initializeLog()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (pmLogStream == nullptr || ini == nullptr)
        return;
    // The folder must be set before openLogFile, which reads it back from the log stream.
    pmLogStream->setLogDirectory(ini->getLogPath());
    pmLogStream->setLogLevel(ini->getLogLevel());
    openLogFile();
    if ((pmLogStream->logLevel & ZOR_LOG_HEADER) == 0)
        return;
    if (!ini->isDevTest())
        pmLogStream->log("Running      : %s\r\n", velmora_getVersionAll());
    pmLogStream->logParameterList(getParmList() != nullptr ? getParmList() : "");
    const char* name = getFileName();
    if (name != nullptr && std::strcmp(name, "stdin") == 0)
        pmLogStream->log("Log for Stdin \r\n");
    else
        pmLogStream->log("Log for file : %s\r\n", name != nullptr ? name : "");
}

void zorDocumentParser::checkUserReqPages()
{
    zorIni* ini = zorGlobalDSPool::getSingleton()->getIni();
    if (ini == nullptr)
        return;
    long parse = ini->getPageParseCount();
    // The page count has to include the page at hand. With a limit of 5, a count of 5 passes and 6
    // throws; a negative limit means none. The exception is of the information type and serves to
    // end parsing early, not to report a failure.
    if ((parse >= 0 && parse < pageCount) || ini->isPastPageRange(pageCount))
        throw new zorException(__FILE__, __LINE__, zorException::TYPE_INFO, 22, zorException::SEVERITY_WARNING,
                               true);
}

void zorDocumentParser::retrieveCurrentDocIndex(zorDocument* doc)
{
    if (doc == nullptr || doc->getDocName() == nullptr || !zorGlobalDSPool::hasSingleton())
        return;
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    // Looks first whether an index exists, as without one there is no entry to move.
    if (!pool->isInstanceCreated(zorGlobalDSPool::DS_GLOBALAFPINDEX))
        return;
    zorGlobalAFPIndex* index = pool->getGlobalAFPIndex();
    zorPagePageGroupIndex* entry = index->getAFPIndex(doc->getDocName(), OBJECT_PAGE_GROUP);
    if (entry == nullptr)
        return;
    // Once taken out of the page-group entries, the entry has to be freed or handed to the
    // document index list below, or it would leak.
    index->remove();
    if (entry->getAttributeList() == nullptr)
        delete entry; // the document index list keeps entries with attributes only
    else
        index->addDocIndex(entry);
}
