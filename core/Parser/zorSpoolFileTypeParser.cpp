#include "zorSpoolFileTypeParser.h"

#include <memory>

#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorLinkedList.h"
#include "zorSpoolFileType.h"
#include "zorUtils.h"

zorSpoolFileTypeParser::zorSpoolFileTypeParser()
{
    pmLogStream = zorGlobalDSPool::getSingleton()->getLogStream();
}

zorSpoolFileTypeParser::~zorSpoolFileTypeParser() { pmLogStream = nullptr; }

zorSpoolFileType* zorSpoolFileTypeParser::parse(const char* sectionName)
{
    if (sectionName == nullptr)
        return nullptr;
    open();
    // The file is closed however the reading ends.
    struct Closer {
        zorIniParser& reader;
        ~Closer() { reader.close(); }
    } closer{*this};

    zorLinkedList<char>* def = getKeyValuesList(sectionName, "def", ',');
    if (def == nullptr) {
        throw new zorException(__FILE__, __LINE__, zorException::SPOOLFILETYPE_DEF_MISSING,
                               zorException::SEVERITY_ERROR, true);
    }
    std::unique_ptr<zorSpoolFileType> record(new zorSpoolFileType());
    record->setName(sectionName);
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
        if (bare && bare[0] != '\0')
            record->setRecordDelimiter(bare[0]);
        std::unique_ptr<char[]> indexRecord(readSingleEntry(sectionName, "indexrecord", ','));
        if (!indexRecord) {
            throw new zorException(__FILE__, __LINE__, zorException::SPOOLFILETYPE_INDEXRECORD_MISSING,
                                   zorException::SEVERITY_ERROR, true);
        }
        record->setIndexRecordStructure(indexRecord.get());
    }
    return record.release();
}
