// zorSpoolFileType: how line data and mixed-mode data are laid out: the
// carriage-control kind of the records, the code page of the data, the record
// format and length, and whether records carry a table reference character
// (TRC) or a carriage-control character (CC). Built once per run from the INI
// section that the option SpoolFileType names; the option model owns it.
#ifndef ZORSPOOLFILETYPE_H
#define ZORSPOOLFILETYPE_H

class zorString;
class zorPageRule;
template <class T> class zorLinkedList;

class zorSpoolFileType {
public:
    enum CarriageControlType {
        CC_NONE = 0,
        CC_ASA = 1,
        CC_MACHINECODE = 2,
        CC_SIEMENS_MACHINECODE = 3,
        CC_ASCII = 4,
        CC_SCS = 5,
        CC_IBM1403 = 6,
        CC_IBMPRINTER = 7,
        CC_S1P = 8,
        CC_HEXID = 9,      // a page starts at a record beginning with given bytes
        CC_SF = 10         // the user script decides the page breaks
    };

    enum RecordFormat {
        RF_NONE = 0,
        RF_FIXED = 1,
        RF_RDW = 2,
        RF_VAR = 3,
        RF_CR = 4,
        RF_LF = 5,
        RF_CRLF = 6
    };

    zorSpoolFileType();
    ~zorSpoolFileType();

    zorSpoolFileType(const zorSpoolFileType&) = delete;
    zorSpoolFileType& operator=(const zorSpoolFileType&) = delete;

    // Decodes the fields of the "def" phrase: carriage-control kind, code
    // page, record format, [record length,] [TRC on/off, [CC on/off]].
    // Takes the list and frees it, on success and on error alike; a bad or
    // missing field throws error 111 naming the field.
    void setDEFPart(zorLinkedList<char>* def);

    void setType(CarriageControlType t) { type = t; }
    void setRecordFormat(RecordFormat f) { recordFormat = f; }
    void setRecordLength(int n) { recordLength = n; }
    void setRecordDelimiter(char c) { recordDelimiter = c; }
    void setTRC(bool b) { trc = b; }
    void setCC(bool b)
    {
        cc = b;
        ccItem = true;
    }
    // Text setters store a copy; null leaves none.
    void setName(const char* text);
    void setCodePageFile(const char* text);
    void setIndexRecordStructure(const char* text);
    void setPageRuleSectionName(const char* text);
    // List setters free the old list and keep the given one.
    void setDocType(zorLinkedList<char>* list);
    void setPageRuleList(zorLinkedList<zorPageRule>* list);
    // Frees the old bytes and keeps the given array (new[]).
    void setHexIdCC(unsigned char* bytes, int length);

    CarriageControlType getType() const { return type; }
    RecordFormat getRecordFormat() const { return recordFormat; }
    int getRecordLength() const { return recordLength; }
    char getRecordDelimiter() const { return recordDelimiter; }
    char* getCodePageFile() const;
    char* getIndexRecordStructure() const;
    char* getPageRuleSectionName() const;
    char* getName() const;
    zorLinkedList<zorPageRule>* getPageRuleList() const { return pageRuleList; }
    zorLinkedList<char>* getDocType() const { return docTypes; }
    unsigned char* getHexIdCC() const { return hexIdCC; }
    int getHexIdCCLength() const { return hexIdCCLength; }
    bool hasTRC() const { return trc; }
    bool hasCC() const { return cc; }
    // True when the "def" phrase has the CC item: only then may records be
    // without a carriage-control byte ("off").
    bool hasCCItem() const { return ccItem; }

private:
    static void setText(zorString*& field, const char* text);
    void raiseDefError(zorLinkedList<char>* def, const char* item);

    CarriageControlType type;
    RecordFormat recordFormat;
    char recordDelimiter;
    int recordLength;
    unsigned char* hexIdCC;
    int hexIdCCLength;
    bool trc;
    bool cc;
    bool ccItem = false;
    zorString* name;
    zorString* codePageFile;
    zorString* indexRecordStructure;
    zorString* pageRuleSectionName;
    zorLinkedList<zorPageRule>* pageRuleList;
    zorLinkedList<char>* docTypes;
};

#endif
