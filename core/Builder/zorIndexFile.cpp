/*
 * Collects the index records of a document and writes them as delimited lines to an index file. A
 * record is begun with newIndexRecord(), filled by the setters and handed to the list by
 * setIndexRecordList(); write() then numbers the list and formats it by recordTemplate. Files stay
 * open across calls to write() under staged names, and closeIndexFiles() gives them their final
 * names or drops them. The list is not emptied by write(); resetIndexRecordList() does that.
 */
#include "zorIndexFile.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorUtils.h"

zorIndexFile::zorIndexFile()
    : enabled(false), documentCounter(0), pageCount(0), pageNumber(0), currentFile(nullptr), delimiter('\0'),
      currentRecord(nullptr)
{
}

zorIndexFile::~zorIndexFile()
{
    // Nothing is thrown from here: the files stay under their hidden names
    // for the run to name or remove.
    for (FILEHANDLE& h : handles)
        if (h.file != nullptr)
            std::fclose(h.file);
}

void zorIndexFile::setPDFFileName(const char* name)
{
    if (name == nullptr) {
        pdfFileName.clear();
        return;
    }
    // Only the part after the last slash is kept: "/out/a.pdf" gives "a.pdf".
    const char* slash = std::strrchr(name, '/');
    pdfFileName = slash != nullptr ? slash + 1 : name;
}

void zorIndexFile::setIndexFilePath()
{
    const char* path = zorGlobalDSPool::getSingleton()->getIni()->getIndexFilePath();
    indexFilePath = path != nullptr ? path : "";
}

void zorIndexFile::newIndexRecord()
{
    // A pending record that was not handed to the list is deleted here.
    pendingRecord.reset(new INDEXRECORD{false, std::string()});
    currentRecord = pendingRecord.get();
}

void zorIndexFile::setIndex(const char* value)
{
    if (currentRecord != nullptr && value != nullptr)
        currentRecord->value = value;
}

const char* zorIndexFile::getIndex() const
{
    return currentRecord != nullptr ? textOrNull(currentRecord->value) : nullptr;
}

void zorIndexFile::setDuplicateRecord(bool on)
{
    if (currentRecord != nullptr)
        currentRecord->duplicate = on;
}

bool zorIndexFile::getDuplicateRecord() const
{
    return currentRecord != nullptr && currentRecord->duplicate;
}

// Moving the unique_ptr leaves the record at its address, so currentRecord stays valid. A second
// call without newIndexRecord() adds nothing, as pendingRecord is null by then.
void zorIndexFile::setIndexRecordList()
{
    // The current record stays current (its setters still reach it); the
    // list owns it from now on.
    if (pendingRecord != nullptr)
        records.push_back(std::move(pendingRecord));
}

void zorIndexFile::resetIndexRecordList()
{
    records.clear();
    pendingRecord.reset();
    // It may point at a record just deleted; until newIndexRecord() the setters do nothing.
    currentRecord = nullptr;
}

// Works through all the files before throwing, so one failure does not keep the others from being
// finished. The first failure is the one reported.
void zorIndexFile::closeIndexFiles()
{
    zorGlobalDSPool* pool = zorGlobalDSPool::getSingleton();
    std::string failed;
    int failure = 0;
    bool failedName = false;
    for (FILEHANDLE& h : handles) {
        if (h.file == nullptr)
            continue;
        // Reset so that an old errno is not taken for this file's error; EIO stands in when none
        // is set.
        errno = 0;
        // ferror() also catches an earlier fwrite() that failed, since writeIndexRecord() does not
        // look at its result.
        int error = std::fflush(h.file) != 0 || std::ferror(h.file) != 0 ? (errno != 0 ? errno : EIO) : 0;
        if (std::fclose(h.file) != 0 && error == 0)
            error = errno != 0 ? errno : EIO;
        h.file = nullptr;
        bool named = true;
        // The file takes its final name only after it was flushed and closed without error.
        if (error == 0 && !pool->commitOutputFile(h.path.c_str())) {
            error = errno != 0 ? errno : EIO;
            named = false;
        }
        if (error == 0)
            continue;
        // A file cut short never takes its name.
        pool->dropOutputFile(h.path.c_str());
        if (failed.empty()) {
            failed = h.path;
            failure = error;
            failedName = !named;
        }
    }
    // Emptied before any throw, so the closed files are not met again and a later write() opens
    // its file anew.
    handles.clear();
    currentFile = nullptr;
    if (!failed.empty() && failedName)
        throw pool->commitFailure(failed.c_str(), failure);
    if (!failed.empty())
        throw new zorException(__FILE__, __LINE__, zorException::STREAM_WRITE_ERROR, zorException::SEVERITY_ERROR,
                               true, failed.c_str(), std::strerror(failure));
}

void zorIndexFile::findFileHandle()
{
    // A file already open is reused, so later documents with the same index file name append to
    // it; opening it again with "wb" would cut it to nothing.
    for (const FILEHANDLE& h : handles)
        if (h.indexFileName == documentIndexFile) {
            currentFile = h.file;
            return;
        }
    // No separator is added: "/idx/" and "a.ind" give "/idx/a.ind".
    std::string path = indexFilePath + documentIndexFile;
    // Written under a hidden name in its folder; messages name the file.
    const std::string staged = zorGlobalDSPool::getSingleton()->stageOutputFile(path.c_str());
    FILE* file = std::fopen(staged.c_str(), "wb");
    if (file == nullptr) {
        // Saved at once, because the output calls below may change errno.
        const int e = errno;
        if (!zorGlobalDSPool::isQuietMode())
            std::fprintf(pSTDERR, "Warning! Unable to open file %s : %s (rc=%d)\n", path.c_str(), std::strerror(e), e);
        if (zorLogStream* log = zorGlobalDSPool::logWith(0x10F))
            log->logInfo("Warning! Unable to open file %s : %s (rc=%d)", path.c_str(), std::strerror(e), e);
        throw new zorException(__FILE__, __LINE__, zorException::INDEX_FILE_OPEN_FAILED,
                               zorException::SEVERITY_ERROR, true, path.c_str());
    }
    handles.push_back(FILEHANDLE{documentType, file, documentIndexFile, path});
    currentFile = file;
}

void zorIndexFile::write()
{
    if (documentIndexFile.empty() || records.empty())
        return;
    findFileHandle();
    // Neighbouring records that are equal ignoring case become one line, with the first spelling
    // and the number of the last: A, a, B gives A with 2 and B with 3.
    int n = 1;
    const INDEXRECORD* pending = nullptr;
    for (const std::unique_ptr<INDEXRECORD>& r : records) {
        // A record marked duplicate is not merged. It first ends the waiting run, and both lines
        // get the same n before it moves on.
        if (r->duplicate) {
            if (pending != nullptr) {
                writeIndexRecord(currentFile, pending->value.c_str(), n);
                pending = nullptr;
            }
            writeIndexRecord(currentFile, r->value.c_str(), n);
            ++n;
        } else if (pending == nullptr) {
            pending = r.get();
        } else if (strcasecmp(r->value.c_str(), pending->value.c_str()) == 0) {
            ++n;
        } else {
            writeIndexRecord(currentFile, pending->value.c_str(), n);
            ++n;
            pending = r.get();
        }
    }
    // The last run has no follower to trigger its line, so it is written here.
    if (pending != nullptr)
        writeIndexRecord(currentFile, pending->value.c_str(), n);
}

void zorIndexFile::writeIndexRecord(FILE* file, const char* value, int pageNr)
{
    if (file == nullptr)
        return;
    if (recordTemplate.empty()) {
        const char* warning = "Warning! No Index Record structure for the document";
        if (!zorGlobalDSPool::isQuietMode())
            fprintf(pSTDERR, "%s\n", warning);
        zorGlobalDSPool::logIf(2, "%s\n", warning);
        return;
    }
    std::string line;
    // Fields run from delimiter to delimiter; the first empty one ends them.
    size_t from = 0;
    // With delimiter ';', template "INDEX;PAGE_NR", value "A" and number 3, the line is "A;3;"
    // plus CR LF. A trailing delimiter in the template changes nothing.
    while (from < recordTemplate.size()) {
        size_t to = recordTemplate.find(delimiter, from);
        std::string field = recordTemplate.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (field.empty())
            break;
        // PAGE_NR takes the number passed in by write(), not the pageNumber member. A quoted field
        // is copied with its quotes, and an unknown name leaves an empty column.
        if (field == "DOC_COUNTER")
            line += std::to_string(documentCounter);
        else if (field == "PAGE_COUNT")
            line += std::to_string(pageCount);
        else if (field == "PAGE_NR")
            line += std::to_string(pageNr);
        else if (field == "PDFFILE")
            line += pdfFileName;
        else if (field == "INDEX")
            line += value != nullptr ? value : "";
        else if (field.front() == '"' && field.back() == '"')
            line += field;
        line.push_back(delimiter);
        if (to == std::string::npos)
            break;
        from = to + 1;
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
}
