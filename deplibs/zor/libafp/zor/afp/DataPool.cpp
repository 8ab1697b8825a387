/*
 * Keeps the state shared by the AFP writers in one pool object that is built on first use. The
 * pool makes its logger composition, translation table and output profile when each is first asked
 * for, and deletes them in its destructor. Text is translated in place through two 256-entry
 * tables, one per direction. The compliance helpers read the profile through the pool, so a call
 * to them may create both.
 */
#include "DataPool.h"

#include <cstring>

#include "Logger.h"
#include "TranslationTables.h"
#include "zorUtils.h"

namespace zor {

const char* const sAFPLibVersion = "Tovi AFP Library V1.1";

const char* getVersion() { return sAFPLibVersion; }
const char* getVersionAll() { return sAFPLibVersion; }

// ---------------------------------------------------------------- tables

TranslationTable::TranslationTable() : activeCPGID(500) { initialize(); }

TranslationTable::~TranslationTable() { finalize(); }

void TranslationTable::initialize()
{
    std::memcpy(asciiTable, zorUtils::getBuiltInASCIICodePage(), sizeof asciiTable);
    std::memcpy(ebcdicTable, defaultEbcdicTable, sizeof ebcdicTable);
}

namespace {

// Length 100 takes entries 0 to 99 from the data and leaves the blank in 100 to 255. Length 255
// still leaves entry 255 blank, and 256 is refused.
bool fillTable(unsigned char* table, unsigned char blank, const char* data, int length)
{
    if (data == nullptr || length < 1 || length > 255) {
        _ao_logDebugInfoVA("\tTable data is NULL or Invalid table data length (%d)", length);
        return false;
    }
    std::memset(table, blank, 256);
    std::memcpy(table, data, (size_t)length);
    return true;
}

char* translate(const unsigned char* table, char* bytes, int length, const char* message)
{
    if (bytes == nullptr || length <= 0) {
        _ao_logDebugInfoVA(message, length);
        return nullptr;
    }
    // The cast to unsigned char keeps the index in 0 to 255; where char is signed, byte 0xC1 would
    // otherwise index entry -63.
    for (int i = 0; i < length; ++i)
        bytes[i] = (char)table[(unsigned char)bytes[i]];
    return bytes;
}

} // namespace

void TranslationTable::fillASCIITable(const char* data, int length)
{
    _ao_logDebugInfo("zor::TranslationTable::fillASCIITable");
    fillTable(asciiTable, 0x20, data, length);
}

void TranslationTable::fillEBCDICTable(const char* data, int length)
{
    _ao_logDebugInfo("zor::TranslationTable::fillEBCDICTable");
    fillTable(ebcdicTable, 0x40, data, length);
}

char* TranslationTable::asciiToEBCDIC(char* bytes, int length) const
{
    _ao_logDebugInfo("zor::TranslationTable::asciiToEBCDIC");
    return translate(ebcdicTable, bytes, length,
                     "\tASCII data to translate is NULL or Invalid ASCII data length (%d)");
}

char* TranslationTable::ebcdicToASCII(char* bytes, int length) const
{
    _ao_logDebugInfo("zor::TranslationTable::ebcdicToASCII");
    return translate(asciiTable, bytes, length,
                     "\tEBCDIC data to translate is NULL or Invalid EBCDIC data length (%d)");
}

// ------------------------------------------------------------------ pool

DataPool* DataPool::pmSingletonThe = nullptr;

DataPool* DataPool::getSingleton()
{
    if (pmSingletonThe == nullptr)
        pmSingletonThe = new DataPool();
    return pmSingletonThe;
}

void DataPool::deleteSingleton()
{
    // The static pointer is cleared before the delete, so a later getSingleton builds a fresh pool
    // with default settings.
    DataPool* pool = pmSingletonThe;
    pmSingletonThe = nullptr;
    delete pool;
}

DataPool::~DataPool()
{
    // pmLogComposition is cleared before the composition it points to is deleted; one bound from
    // elsewhere stays bound.
    if (pmLogComposition == composition)
        pmLogComposition = nullptr;
    deleteInstance(composition);
    delete table;
    delete profile;
}

LoggerComposition* DataPool::getLoggerComposition()
{
    if (composition == nullptr)
        composition = new LoggerComposition();
    return composition;
}

TranslationTable* DataPool::getTranslationTable()
{
    if (table == nullptr)
        table = new TranslationTable();
    return table;
}

OutputProfile* DataPool::getOutputProfile()
{
    if (profile == nullptr)
        profile = new OutputProfile();
    return profile;
}

void DataPool::setLoggerComposition(LoggerComposition* replacement)
{
    if (replacement == composition)
        return;
    // Worked out while the old pointer is still valid. Two null pointers do not count as bound.
    bool bound = pmLogComposition == composition && composition != nullptr;
    delete composition;
    composition = replacement;
    // The log functions follow the pool's composition from now on.
    if (bound)
        pmLogComposition = replacement;
}

void DataPool::setTranslationTable(TranslationTable* replacement)
{
    // Setting the held table again must do nothing, as the delete below would destroy the table
    // about to be stored. Null is accepted: the next getTranslationTable then makes a default one.
    if (replacement == table)
        return;
    delete table;
    table = replacement;
}

void DataPool::attachLogger(Logger* logger)
{
    if (logger == nullptr)
        return;
    LoggerComposition* target = getLoggerComposition();
    switch (logger->getType()) {
    case 1:
        target->setConsoleLogger(logger);
        break;
    case 2:
        target->setFileLogger(logger);
        break;
    default:
        break;
    }
}

void DataPool::deleteInstance(LoggerComposition* composition) { delete composition; }

OutputProfile::eComplianceLevel activeComplianceLevel()
{
    return DataPool::getSingleton()->getOutputProfile()->getActiveComplianceLevel();
}

bool levelIsIS2() { return activeComplianceLevel() == OutputProfile::MODCA_IS2; }

// LEVEL_UNSET and MODCA_P both give false.
bool levelAtLeastIS1()
{
    OutputProfile::eComplianceLevel level = activeComplianceLevel();
    return level == OutputProfile::MODCA_IS1 || level == OutputProfile::MODCA_IS2;
}

} // namespace zor
