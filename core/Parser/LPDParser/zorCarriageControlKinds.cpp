/*
 * Supplies the carriage-control tables and the new-page test that the reading loop in
 * zorDataParser applies to each record. Each constructor fills its own table, since a virtual call
 * from the base constructor would not reach these overrides. A cleared table also switches off the
 * page change for records below the form's last line. The machine-code and script kinds carry
 * nextLineNewPage from one record to the next, so records must be asked in order.
 */
#include "zorCarriageControlKinds.h"

#include <cstring>

#include "zorSFMethodsFactory.h"

// ---------------------------------------------------------------- ASA

zorASADataParser::zorASADataParser() { initCarriageControlValueArray(); }

void zorASADataParser::initCarriageControlValueArray() { setASACarriageControlValues(); }

// Outside ASCII the byte is translated before it is compared, so EBCDIC X'F1' becomes '1' and
// matches the skip to channel 1.
bool zorASADataParser::isNewPage(_zorDataLine* line) { return asaNewPage(line); }

// ---------------------------------------------------------------- machine code

zorMachineCodeDataParser::zorMachineCodeDataParser()
{
    initCarriageControlValueArray();
    // X'8B' skips to channel 1 at once, X'0B' spaces a line at once: the
    // record's own text is not printed.
    immediateControls = true;
}

void zorMachineCodeDataParser::initCarriageControlValueArray() { setMachineCodeCarriageControlValues(); }

bool zorMachineCodeDataParser::isNewPage(_zorDataLine* line) { return machineCodeNewPage(line); }

// ---------------------------------------------------------------- Siemens machine code

zorSiemensMachineCodeDataParser::zorSiemensMachineCodeDataParser() { initCarriageControlValueArray(); }

void zorSiemensMachineCodeDataParser::initCarriageControlValueArray() { setSiemensCarriageControlValues(); }

// The shared test compares with table entries, not fixed codes, so it works unchanged on the
// Siemens values.
bool zorSiemensMachineCodeDataParser::isNewPage(_zorDataLine* line) { return machineCodeNewPage(line); }

// ---------------------------------------------------------------- hexadecimal id

zorHexIDDataParser::zorHexIDDataParser(unsigned char* id, int length) : idBytes(nullptr), idLength(0)
{
    initCarriageControlValueArray();
    idBytes = id;
    idLength = length;
}

void zorHexIDDataParser::initCarriageControlValueArray() { clearCarriageControlValues(); }

bool zorHexIDDataParser::isNewPage(_zorDataLine* line)
{
    // A record shorter than the id cannot match, and memcmp must not read past it; an empty id
    // would otherwise match every record.
    if (!holdsBytes(line) || idBytes == nullptr || idLength <= 0 || line->length < idLength)
        return false;
    return std::memcmp(line->data, idBytes, static_cast<size_t>(idLength)) == 0;
}

// ---------------------------------------------------------------- single page

zorS1PDataParser::zorS1PDataParser() { initCarriageControlValueArray(); }

void zorS1PDataParser::initCarriageControlValueArray() { clearCarriageControlValues(); }

bool zorS1PDataParser::isNewPage(_zorDataLine*) { return false; }

// ---------------------------------------------------------------- script

zorSFDataParser::zorSFDataParser() { initCarriageControlValueArray(); }

void zorSFDataParser::initCarriageControlValueArray() { clearCarriageControlValues(); }

bool zorSFDataParser::isNewPage(_zorDataLine* line)
{
    if (!holdsBytes(line))
        return false;
    // Answered before the script is asked, so the script does not see this record.
    if (nextLineNewPage) {
        nextLineNewPage = false;
        return true;
    }
    if (sfMethodsFactory == nullptr)
        return false;
    const int answer = sfMethodsFactory->isNewPage(line->data, static_cast<long>(line->length));
    if (answer <= 0)
        return false;
    // Bits other than these three mean nothing and are passed over.
    if ((answer & zorSFMethodsFactory::LINE_DROP) != 0)
        dropLine(line); // nothing of it is placed; the holder reads on
    if ((answer & zorSFMethodsFactory::LINE_NEXT_NEW_PAGE) != 0)
        nextLineNewPage = true;
    // Only answer is used here, because dropLine may already have freed the record's bytes.
    return (answer & zorSFMethodsFactory::LINE_NEW_PAGE) != 0;
}
