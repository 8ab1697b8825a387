/*
 * Turns one INI section into a new zorSpoolFileType record. parse() opens the INI file through
 * initialize() when the reader has not done so yet, reads the keys in a fixed order and stops with
 * an exception at the first required one that is missing. On success it closes the file again
 * through finalize(). The flag `initialized` ties these steps together: after an exception it
 * stays true, so a later parse() goes on with the open file and the destructor closes it.
 */
#include "zorSpoolFileTypeParser.h"

#include <cstdint>
#include <memory>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLinkedList.h"
#include "zorLogStream.h"
#include "zorSpoolFileType.h"
#include "zorUtils.h"

namespace
{
// The log mask bits of the line-data messages.
const uint32_t kLineDataLogBits = 0x10F;
} // namespace

zorSpoolFileTypeParser::zorSpoolFileTypeParser() : initialized(false)
{
    pmLogStream = zorGlobalDSPool::getSingleton()->getLogStream();
}

zorSpoolFileTypeParser::~zorSpoolFileTypeParser()
{
    if (initialized)
        finalize();
    pmLogStream = nullptr;
}

int zorSpoolFileTypeParser::initialize()
{
    if (zorIni* ini = zorGlobalDSPool::getSingleton()->getIni()) {
        setINIFilePath(ini->getINIFilePath());
        setINIFileName(ini->getINIFileName());
    }
    open();
    // Set after open() has returned: when open() throws, the flag stays false and the destructor
    // does not run finalize().
    initialized = true;
    return 0;
}

int zorSpoolFileTypeParser::finalize()
{
    initialized = false;
    close();
    return 0;
}

zorSpoolFileType* zorSpoolFileTypeParser::parse(const char* sectionName)
{
    if (sectionName == nullptr)
        return nullptr;
    if (!initialized)
        initialize();
    // After an error the file stays open until the reader goes.
    if (zorLogStream* log = zorGlobalDSPool::logWith(kLineDataLogBits))
        log->logInfo("\t\tParsing Spool file type : [%s]\n", sectionName);

    zorLinkedList<char>* def = getKeyValuesList(sectionName, "def", ',');
    if (def == nullptr) {
        throw new zorException(__FILE__, __LINE__, zorException::SPOOLFILETYPE_DEF_MISSING,
                               zorException::SEVERITY_ERROR, true);
    }
    std::unique_ptr<zorSpoolFileType> record(new zorSpoolFileType());
    record->setName(sectionName);
    // The record is held by a unique_ptr, so an exception from here on frees it.
    record->setDEFPart(def);  // takes the list, also when it throws

    zorLinkedList<char>* body = getKeyValuesList(sectionName, "body", ',');
    if (body == nullptr) {
        throw new zorException(__FILE__, __LINE__, zorException::PHRASE_MISSING_VALUE, zorException::SEVERITY_ERROR,
                               true, sectionName, "BODY");
    }
    record->setDocType(body);

    std::unique_ptr<char[]> pageRule(readSingleEntry(sectionName, "pagerule", ','));
    if (pageRule)
        record->setPageRuleSectionName(pageRule.get());

    std::unique_ptr<char[]> delimiter(readSingleEntry(sectionName, "delimiter", ','));
    if (delimiter) {
        std::unique_ptr<char[]> bare(zorUtils::removeDelimiters(delimiter.get(), '"'));
        // One character is kept: a value of "|" in quotes gives |. When nothing is left between
        // the quotes no delimiter is set, yet "indexrecord" is still required below.
        if (bare && bare[0] != '\0')
            record->setRecordDelimiter(bare[0]);
        std::unique_ptr<char[]> indexRecord(readSingleEntry(sectionName, "indexrecord", ','));
        if (!indexRecord) {
            throw new zorException(__FILE__, __LINE__, zorException::SPOOLFILETYPE_INDEXRECORD_MISSING,
                                   zorException::SEVERITY_ERROR, true);
        }
        record->setIndexRecordStructure(indexRecord.get());
    }
    if (initialized)
        finalize();
    // Ownership passes to the caller last, after the file is closed, so an exception on the way
    // cannot leak the record.
    return record.release();
}
