// Logical locations: named places input can be read from, defined in INI
// sections of the settings and named in paths as "@name". zorFTPLogicalLocation
// is an FTP server account with a start directory and initial commands;
// zorDIRLogicalLocation is a directory.
//
// The display text (toString, getToString) is read by scripts and written to
// logs, so it never shows the password in the clear: a set password appears
// as "Password=" and zorUtils::MASKED_SECRET.
#ifndef ZORLOGICALLOCATION_H
#define ZORLOGICALLOCATION_H

class zorString;
template <class T> class zorLinkedList;

class zorLogicalLocation {
public:
    enum { LOCATION_FTP = 3, LOCATION_DIR = 4 };

    zorLogicalLocation();
    virtual ~zorLogicalLocation();
    zorLogicalLocation(const zorLogicalLocation&) = delete;
    zorLogicalLocation& operator=(const zorLogicalLocation&) = delete;

    // Texts: the setter stores a copy (null clears); the getter returns the
    // location's own text or null.
    void setName(const char* name);
    char* getName() const;
    virtual void setUserName(const char* name);
    virtual void setPassword(const char* password);
    virtual char* getUserName() const;
    virtual char* getPassword() const;

    virtual int getType() = 0;
    // Builds the display text, stores it and returns a new copy followed by
    // "\r\n", which the caller deletes with delete[].
    virtual char* toString() = 0;

    void setToString(const char* text);
    // The stored display text, built first when there is none. A stored text
    // is not rebuilt: changes show only after toString has run again.
    char* getToString();

    // Frees old and returns a new copy of value without one leading and one
    // trailing double quote, in an array of its length + reserve bytes; null
    // for a null value.
    static char* setMutator(char* old, const char* value, int reserve);

protected:
    // Stores the built text and returns the copy with "\r\n".
    char* storeDisplayText(zorString* built);

    zorString* displayText;
    zorString* name;
    zorString* userName;
    zorString* password;
};

class zorFTPLogicalLocation : public zorLogicalLocation {
public:
    zorFTPLogicalLocation();
    ~zorFTPLogicalLocation() override;

    int getType() override { return LOCATION_FTP; }
    char* toString() override;

    // Surrounding double quotes are removed.
    void setHostName(const char* host);
    char* getHostName() const { return hostName; }
    void setStartDirectory(const char* dir);
    char* getStartDirectory() const { return startDirectory; }
    void setPort(unsigned short p) { port = p; }
    unsigned short getPort() const { return port; }
    // Appends a copy of command (null ignored); the list owns its texts.
    void addInitCommand(const char* command);
    // Deletes the current list with its texts and takes over the given one.
    void setInitCommands(zorLinkedList<char>* list);
    zorLinkedList<char>* getInitCommands() const { return initCommands; }

private:
    char* hostName;
    char* startDirectory;
    unsigned short port;
    zorLinkedList<char>* initCommands;
};

class zorDIRLogicalLocation : public zorLogicalLocation {
public:
    zorDIRLogicalLocation();
    ~zorDIRLogicalLocation() override;

    int getType() override { return LOCATION_DIR; }
    char* toString() override;

    void setDirectoryName(const char* dir);
    char* getDirectoryName() const;
    // Backslashes are stored as "/".
    void setPathSuffixPattern(const char* pattern);
    char* getPathSuffixPattern() const;
    void setFileCount(int n) { fileCount = n; }
    int getFileCount() const { return fileCount; }

private:
    int fileCount;
    zorString* directoryName;
    zorString* pathSuffixPattern;
};

#endif
