// zorIniParser: the reader of INI files. It opens the INI file that the
// option model names, finds sections by name and returns single entries, value
// lists or whole sections. Every section lookup rewinds the file, so calls may
// come in any order.
//
// Line syntax: lines starting with ';' are comments; lines are trimmed of
// white space at both ends; "[name]" is a section head (name compared without
// regard to case, blanks inside the brackets belong to the name); an entry is
// key '=' value, the key trimmed and compared without regard to case. A
// section ends at the next line whose first character is '['. A line longer
// than MAX_LINE characters is refused with a warning and read over whole.
#ifndef ZORINIPARSER_H
#define ZORINIPARSER_H

#include <cstdio>

#include "zorParser.h"

class zorString;
template <class T> class zorLinkedList;

class zorIniParser : public zorParser {
public:
    enum { LINE_BUFFER = 1024, MAX_LINE = LINE_BUFFER - 1, SECTION_LIST_SLOTS = 2048 };

    // Takes the INI folder and file name from the option model.
    zorIniParser();
    // Frees the name, folder and current line, and closes a file still open.
    ~zorIniParser() override;

    void setINIFilePath(const char* folder);
    void setINIFileName(const char* name);
    char* getINIFileName() const;
    char* getINIFilePath() const;

    // Opens the INI file in its folder, then in the current folder. Returns
    // null (0) when the file is open; throws error 104 when it is found in
    // neither place.
    void* open() override;
    void close();
    int getType() override { return 1; }

    // True when the section exists (the file then stands after its head);
    // throws error 105 otherwise.
    bool isSectionFound(const char* section);
    // Field 1 of the first entry of key in section, trimmed, as a new text
    // (delete[]); null when missing.
    char* readSingleEntry(const char* section, const char* key, char separator);
    // Fields 1, 2, ... of the first entry of key, up to the first missing one;
    // a new owning list, or null.
    zorLinkedList<char>* getKeyValuesList(const char* section, const char* key, char separator);
    // One inner list per entry: the key, then the comma fields of its value.
    zorLinkedList<zorLinkedList<char> >* getSection(const char* section, char separator);
    // SECTION_LIST_SLOTS list pointers (delete[] the array): each non-empty
    // line split at commas; a line starting with ';' or ',' keeps its slot
    // null.
    zorLinkedList<char>** getSectionList(const char* section, char separator);

    // The next line (comments skipped), trimmed and kept as the current line;
    // null at the end of the file.
    char* readLine();
    char* readFirstLine() { return readLine(); }
    char* readNextLine() { return readLine(); }
    void setCurrentLineBuffer(const char* text);
    char* getCurrentLineBuffer() const { return currentLine; }

    void writeLog(const char* text);

protected:
    // Reads the next raw line (line end removed, not trimmed) into buf
    // (LINE_BUFFER bytes). Lines longer than MAX_LINE are refused with a
    // warning and read over. With skipComments, lines whose first character
    // is ';' are read over. False at the end of the file; a read error throws
    // error 68.
    bool readRawLine(char* buf, bool skipComments);
    // The INI file as "folder + name", for messages.
    const char* getFullName();
    // The next line of the current section, trimmed, into buf (LINE_BUFFER
    // bytes); false at the end of the section (a line whose first character
    // is '[', indented heads do not count) or of the file.
    bool readSectionLine(char* buf);
    // Leaves the first entry of key in section in buf (trimmed); false when
    // the file is not open or the section or the entry is missing. Errors of
    // the lookup are caught: their message was printed when raised.
    bool findEntry(const char* section, const char* key, char* buf);

    FILE* file;
    zorString* iniFileName;
    zorString* iniFilePath;
    char* currentLine;

private:
    zorString* fullName;
};

#endif
