/*
 * Describes one spool file type and fills that description from the field list of its "def" entry.
 * setDEFPart() takes the fields in a fixed order and stores each one as soon as it is accepted, so
 * a refused later field leaves the earlier ones set. A refusal goes through raiseDefError(), which
 * frees the list and throws with the type's name, so setName() belongs before setDEFPart(). The
 * object owns its texts, lists and byte array: setters free what they replace, the destructor the
 * rest.
 */
#include "zorSpoolFileType.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "zorException.h"
#include "zorLinkedList.h"
#include "zorPageRule.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

struct NamedCode {
    const char* name;
    int code;
};

// Carriage-control kinds by their "def" spelling (case ignored).
const NamedCode kCarriageControlNames[] = {
    {"ASA", zorSpoolFileType::CC_ASA},
    {"MachineCode", zorSpoolFileType::CC_MACHINECODE},
    {"Siemens_MachineCode", zorSpoolFileType::CC_SIEMENS_MACHINECODE},
    {"ASCII", zorSpoolFileType::CC_ASCII},
    {"SCS", zorSpoolFileType::CC_SCS},
    {"IBM1403", zorSpoolFileType::CC_IBM1403},
    {"IBMPrinter", zorSpoolFileType::CC_IBMPRINTER},
    {"S1P", zorSpoolFileType::CC_S1P},
    {"SF", zorSpoolFileType::CC_SF},
};

const NamedCode kRecordFormatNames[] = {
    {"FIXED", zorSpoolFileType::RF_FIXED},
    {"RDW", zorSpoolFileType::RF_RDW},
    {"VAR", zorSpoolFileType::RF_VAR},
    {"CR", zorSpoolFileType::RF_CR},
    {"LF", zorSpoolFileType::RF_LF},
    {"CRLF", zorSpoolFileType::RF_CRLF},
};

// The value 0 to 15, or -1 for any other character; setDEFPart() uses the -1 to check the digits
// before it converts them.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "on" gives 1, "off" 0, anything else -1.
int onOff(const char* text)
{
    if (strcasecmp(text, "on") == 0)
        return 1;
    if (strcasecmp(text, "off") == 0)
        return 0;
    return -1;
}

} // namespace

// The length of 512 stays in force when a "def" entry gives none, which is allowed for every
// format but FIXED.
zorSpoolFileType::zorSpoolFileType()
    : type(CC_NONE), recordFormat(RF_NONE), recordDelimiter(','), recordLength(512),
      hexIdCC(nullptr), hexIdCCLength(0), trc(false), cc(false), name(nullptr),
      codePageFile(nullptr), indexRecordStructure(nullptr), pageRuleSectionName(nullptr),
      pageRuleList(nullptr), docTypes(nullptr)
{
}

zorSpoolFileType::~zorSpoolFileType()
{
    delete docTypes;
    delete name;
    delete codePageFile;
    delete indexRecordStructure;
    delete pageRuleSectionName;
    delete pageRuleList;
    delete[] hexIdCC;
    hexIdCC = nullptr;
    hexIdCCLength = 0;
    trc = false;
    cc = false;
}

// Shared by the four text setters; a null text leaves the field null, and its getter then returns
// null.
void zorSpoolFileType::setText(zorString*& field, const char* text)
{
    // The new text first: text may be the field's own (setName(getName())).
    zorString* copy = text != nullptr ? new zorString(text) : nullptr;
    delete field;
    field = copy;
}

void zorSpoolFileType::setName(const char* text) { setText(name, text); }
void zorSpoolFileType::setCodePageFile(const char* text) { setText(codePageFile, text); }
void zorSpoolFileType::setIndexRecordStructure(const char* text) { setText(indexRecordStructure, text); }
void zorSpoolFileType::setPageRuleSectionName(const char* text) { setText(pageRuleSectionName, text); }

char* zorSpoolFileType::getName() const { return name ? name->getValue() : nullptr; }
char* zorSpoolFileType::getCodePageFile() const { return codePageFile ? codePageFile->getValue() : nullptr; }
char* zorSpoolFileType::getIndexRecordStructure() const
{
    return indexRecordStructure ? indexRecordStructure->getValue() : nullptr;
}
char* zorSpoolFileType::getPageRuleSectionName() const
{
    return pageRuleSectionName ? pageRuleSectionName->getValue() : nullptr;
}

void zorSpoolFileType::setDocType(zorLinkedList<char>* list)
{
    // Setting the list already held must do nothing: the delete below would otherwise leave the
    // member pointing to freed memory.
    if (list == docTypes)
        return;
    delete docTypes;
    docTypes = list;
}

void zorSpoolFileType::setPageRuleList(zorLinkedList<zorPageRule>* list)
{
    if (list == pageRuleList)
        return;
    delete pageRuleList;
    pageRuleList = list;
}

// Takes the array over without copying, so it must come from new[]. The length is forced to 0 for
// null, so the two members always agree.
void zorSpoolFileType::setHexIdCC(unsigned char* bytes, int length)
{
    if (bytes != hexIdCC)
        delete[] hexIdCC;
    hexIdCC = bytes;
    hexIdCCLength = bytes != nullptr ? length : 0;
}

// Always throws, so callers need no return after it. The list is freed first, so item must not
// point into it; the callers pass literals. A null list is fine, as deleting null does nothing.
void zorSpoolFileType::raiseDefError(zorLinkedList<char>* def, const char* item)
{
    delete def;
    const char* section = getName();
    throw new zorException(__FILE__, __LINE__, zorException::PHRASE_INVALID_PARAMETER,
                           zorException::SEVERITY_ERROR, true, section ? section : "", "DEF", item);
}

// Takes the list over and frees it on success as well as on a refused field, so the caller must
// not touch it afterwards. For example, the fields ASA, a code page, FIXED, 133 and on set the
// kind, the code page, the format, the length 133 and TRC; CC keeps its value.
void zorSpoolFileType::setDEFPart(zorLinkedList<char>* def)
{
    if (def == nullptr)
        raiseDefError(def, "Carriage Control Type");
    int n = def->getCount();
    int at = 0;
    // Gives null past the end, so a missing field needs no separate count check. The texts belong
    // to the list and end with it.
    auto field = [&](int i) -> const char* { return i < n ? def->getElementAt(i) : nullptr; };

    // 1. Carriage-control kind.
    const char* kind = field(at++);
    if (kind == nullptr)
        raiseDefError(def, "Carriage Control Type");
    int code = CC_NONE;
    for (const NamedCode& k : kCarriageControlNames) {
        if (strcasecmp(kind, k.name) == 0) {
            code = k.code;
            break;
        }
    }
    if (code == CC_NONE) {
        // kind[1] is read only when kind[0] is '0', so an empty text is refused without reading
        // past its end.
        if ((kind[0] != '0') || (kind[1] != 'x' && kind[1] != 'X'))
            raiseDefError(def, "Carriage Control Type");
        const char* digits = kind + 2;
        size_t count = strlen(digits);
        if (count == 0)
            raiseDefError(def, "Carriage Control Type");
        // All digits are checked before the array is made; a refusal after that would leak it.
        for (size_t i = 0; i < count; ++i) {
            if (hexDigit(digits[i]) < 0)
                raiseDefError(def, "Carriage Control Type");
        }
        // Two digits a byte, high half first; an odd last digit is a high
        // half with a low half of 0.
        int bytes = static_cast<int>((count + 1) / 2);
        // "0x5A8" has three digits and gives two bytes, 0x5A and 0x80.
        unsigned char* id = new unsigned char[bytes];
        for (int b = 0; b < bytes; ++b) {
            int hi = hexDigit(digits[2 * b]);
            int lo = (static_cast<size_t>(2 * b + 1) < count) ? hexDigit(digits[2 * b + 1]) : 0;
            id[b] = static_cast<unsigned char>((hi << 4) | lo);
        }
        setHexIdCC(id, bytes);
        code = CC_HEXID;
    }
    // 2.
    setType(static_cast<CarriageControlType>(code));

    // 3. Code page of the data.
    const char* codePage = field(at++);
    if (codePage == nullptr)
        raiseDefError(def, "Code page");
    setCodePageFile(codePage);

    // 4. Record format.
    const char* format = field(at++);
    int formatCode = RF_NONE;
    // A missing format leaves RF_NONE and is refused below like an unknown one.
    if (format != nullptr) {
        for (const NamedCode& f : kRecordFormatNames) {
            if (strcasecmp(format, f.name) == 0) {
                formatCode = f.code;
                break;
            }
        }
    }
    if (formatCode == RF_NONE)
        raiseDefError(def, "Record Format");
    setRecordFormat(static_cast<RecordFormat>(formatCode));

    // 5. Record length: required for FIXED; optional otherwise, so a field
    // that is not a positive number is the TRC field.
    const char* length = field(at);
    long long number = (length != nullptr && zorUtils::isInt(length)) ? strtoll(length, nullptr, 10) : 0;
    // strtoll stops at the largest long long when the digits overflow, so even an endless number
    // ends up here.
    if (number > INT_MAX) {
        // A length that does not fit is refused, not cut to another length.
        raiseDefError(def, "Record Length");
    } else if (number > 0) {
        setRecordLength(static_cast<int>(number));
        // Only an accepted length moves on. With VAR followed by "on", at stays 3 and the same
        // field is read again as TRC. A "0" is no length either, so after VAR it is refused as
        // TRC.
        ++at;
    } else if (formatCode == RF_FIXED) {
        raiseDefError(def, "Record Length");
    }

    // 6. TRC.
    const char* trcField = field(at++);
    // Without this field both switches keep their values; CC can be given only after TRC.
    if (trcField != nullptr) {
        int v = onOff(trcField);
        if (v < 0)
            raiseDefError(def, "TRC");
        setTRC(v == 1);

        // 7. CC; later fields are not used.
        const char* ccField = field(at++);
        if (ccField != nullptr) {
            int c = onOff(ccField);
            if (c < 0)
                raiseDefError(def, "CC");
            setCC(c == 1);
        }
    }

    // 8.
    delete def;
}
