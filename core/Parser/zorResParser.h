// zorResParser: the base of the parsers that read one resource by name
// (overlays, page segments, coded fonts, character sets, code pages, form
// definitions, GOCA objects, object containers). The resource pool asks the
// registry's parser of a kind for a resource it does not hold yet.
//
// A resource comes from the stream being read (spool level: an inline
// resource group) or from the resource library (process level): a file
// found by name and extension in the kind's folders, then ResPath, then the
// input file's folder. For a library resource the shared stream is switched
// to the file while it is read and restored afterwards, with the caller's
// current field, so the caller goes on where it stopped.
#ifndef ZORRESPARSER_H
#define ZORRESPARSER_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zorAFPParser.h"
#include "zorException.h"
#include "zorLinkedList.h"
#include "zorSFIBlock.h"

class zorRes;
class zorStream;
class zorString;

class zorResParser : public zorAFPParser {
public:
    // Where a resource comes from.
    enum ResLocation {
        SPOOL_LEVEL = 0,   // the print file's inline resource group
        PROCESS_LEVEL = 1  // the resource libraries of the settings
    };

    zorResParser();
    ~zorResParser() override;

    // Reads the named resource; at process level from the file named by
    // physical (or by name when it is null) in the parser's folders. A new
    // resource, not yet pooled, or null when it cannot be found or read: the
    // parser reports such problems itself and lets no exception out. The
    // base stands for kinds whose reader is missing: an inline object is
    // read over and counted as unsupported, a library one is not found.
    virtual zorRes* parse(const char* name, ResLocation location, const char* physical);
    // True when id is the begin field of this parser's resource.
    virtual bool isSFTypeMatching(unsigned int id);
    // True when a resource of that name is the printer's own and no library
    // needs to hold it: its absence is no news.
    virtual bool isResident(const char* name);

    // Finds the file of the current physical name and makes it the shared
    // input stream; E058 when there is none.
    void* open() override;
    // Closes the resource file and restores the stream and current field
    // of before open. Never throws.
    void revertToPrevFile();

    // The file of the current physical name, or null (the caller frees it).
    zorString* getResFile();
    char* findFile();
    char* findFile(zorLinkedList<char>* folders, const char* name, const char* extension);
    char* findFileExt(const char* folder, const char* name, const char* extension);
    char* findFile(const char* folder, const char* name, const char* extension);
    char* findFTPFile(const char* location, const char* name, const char* extension);
    zorIOStream* getFTPStream(const char* path);
    // Drops the invalid entries of folders with a warning each; null when
    // none is left.
    zorLinkedList<char>* validateResPaths(zorLinkedList<char>* folders, const char* label);
    bool isTimeStampProcess();

    void setResLocation(ResLocation l) { location = l; }
    ResLocation getResLocation() const { return location; }
    void setPathValidityChecked(bool b) { pathValidated = b; }
    bool isPathValidityChecked() const { return pathValidated; }
    void setFound(bool b) { found = b; }
    bool isFound() const { return found; }
    void setResName(const char* text);
    char* getResName() const;
    void setResExtension(const char* text);
    char* getResExtension() const;
    void setResPathList(zorLinkedList<char>* list) { pathList = list; }
    zorLinkedList<char>* getResPathList() const { return pathList; }
    void setResPhysicalName(const char* text);
    char* getResPhysicalName() const;
    void setPrevFileName(const char* text);
    char* getPrevFileName() const;
    void setPrevFileOffset(uint64_t o) { prevFileOffset = o; }
    uint64_t getPrevFileOffset() const { return prevFileOffset; }

    // The name of the customer switch that asks for time-stamped resources.
    static const char* const kTimeStampCustomer;

protected:
    // Names a resource just made after its file (at process level) and its
    // physical name.
    void nameNewResource(zorRes* res);
    // Frees the resource being built.
    void dropResource();
    // The frame of a parse by name, once the parser has taken the location
    // and initialised itself: the open (at process level) and the begin
    // field beginId, which read() follows,
    // building `resource`; the resource read is handed out. An error
    // (zorException) leaves null, except a print file cut or damaged under
    // the resource, which ends the run; anything else thrown passes on. What
    // was read is freed and the parse ended either way.
    template <class Read>
    zorRes* parseResource(const char* name, ResLocation where, const char* physical, unsigned int beginId, Read read)
    {
        return parseFrame(name, where, physical, [&] {
            currentField = getSFIBlock();
            if (currentField->getSFTypeID() != beginId) {
                unknownSFIId((int)currentField->getSFTypeID());
                return false;
            }
            read();
            return true;
        });
    }
    // The same frame for a reader that takes the input from its start
    // itself: read() answers whether it built the resource.
    template <class Read> zorRes* parseFrame(const char* name, ResLocation where, const char* physical, Read read)
    {
        zorRes* result = nullptr;
        try {
            beginParse(name, where, physical);
            if (read()) {
                result = resource;
                resource = nullptr;
            }
            endParse();
        } catch (zorException* e) {
            dropResource();
            endParse();
            if (getResLocation() == SPOOL_LEVEL && isInputCut(e))
                throw;
            delete e;
        } catch (...) {
            dropResource();
            endParse();
            throw;
        }
        return result;
    }
    // The frame of a parse from a caller's stream: fresh (taken over) is
    // named after the stream (empty without a name) and becomes `resource`;
    // the stream is read in place of the shared input, which comes back
    // with its current field however the reading ends. An error
    // (zorException) leaves null; anything else thrown passes on.
    zorRes* parseStreamFrame(zorStream* input, ResLocation where, const char* physical, zorRes* fresh,
                             const std::function<void()>& read);
    // Hands each field up to the end field to read(id, field), then runs
    // end() on the end field. A field whose data ended early is lost alone;
    // when that is the end field, reading stops there all the same.
    template <class Read, class End> void readFieldsUntil(unsigned int endId, Read read, End end)
    {
        for (;;) {
            zorStructuredField* field = getSFIBlock();
            const unsigned int id = field->getSFTypeID();
            try {
                if (id == endId) {
                    end();
                    return;
                }
                read(id, field);
            } catch (zorException* e) {
                if (!isFieldCutShort(e))
                    throw;
                delete e;
                if (id == endId)
                    return;
            }
        }
    }

    // The process-level folder list of a kind, set up once per parser:
    // the kind's list validated, or ResPath when the list is empty.
    // listKind: 0 OverlayPath, 1 FormDefPath, 2 PageSegmentPath, 3
    // AFPFontPath, 4 ObjectContainerPath, 5 PageDefPath.
    // emptyWarning, when given, words the warning of an empty list in a
    // kind's own way (one %s: the resource path).
    void setUpPathList(int listKind, const char* emptyLabel, const char* invalidLabel,
                       const char* emptyWarning = nullptr);
    // The usual start of a parse: location, names, and the open at process level.
    void beginParse(const char* name, ResLocation where, const char* physical);
    // The usual end: the revert after a process-level open.
    void endParse();

    zorRes* resource; // being built; the caller's once handed out

private:
    // The entries of a folder in directory order, listed once per parser.
    const std::vector<std::string>& folderIndex(const std::string& folder);
    char* findWithExtension(const std::string& folder, const char* name, const char* extension);
    char* probeCandidates(const std::string& folder, const char* name);
    bool candidateMatches(const std::string& file);
    void warn(const char* text);

    bool found;
    ResLocation location;
    zorIOStream* savedStream; // not owned
    bool pathValidated;
    bool timeStampMode;
    uint64_t prevFileOffset;
    zorString* name;
    zorString* prevFileName;
    zorString* extension;
    zorLinkedList<char>* pathList; // the option model's
    zorString* physicalName;
    std::map<std::string, std::vector<std::string>> folders;
};

#endif
