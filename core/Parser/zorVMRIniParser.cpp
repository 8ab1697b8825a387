/*
 * Reads INI text line by line and hands what it finds to the option model `ini`. parse() walks the
 * whole file and gives control to a section reader at each head it knows; parseSection() looks up
 * one section and applies it through processSection(). The readers and the walk share the base
 * reader's current line: a section reader stops on the next head without consuming it, and parse()
 * picks that head up from the line buffer. eachLine() and eachEntry() keep this rule for all of
 * them, so a new section reader should go through them as well.
 */
#include "zorVMRIniParser.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

#include "velmora.h"
#include "zorException.h"
#include "zorGlobalDSPool.h"
#include "zorIni.h"
#include "zorLogStream.h"
#include "zorLogicalLocation.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {

// The first character alone decides; a closing bracket is not looked for.
bool isSectionHead(const char* line) { return line != nullptr && line[0] == '['; }

// The name of a section head: the line without its first and last character.
std::unique_ptr<char[]> sectionName(const char* line)
{
    size_t n = strlen(line);
    // "[Settings]" has 10 characters and gives a name of 8. A lone "[" gives an empty name, where
    // a plain n - 2 would wrap around.
    size_t len = n >= 2 ? n - 2 : 0;
    std::unique_ptr<char[]> name(new char[len + 1]);
    if (len > 0)
        memcpy(name.get(), line + 1, len);
    name[len] = '\0';
    return name;
}

// One entry of a section: the trimmed key and a writable copy of the whole
// text after the first '='. No key for a line without '=' or starting with it.
struct Entry {
    std::unique_ptr<char[]> key;
    std::unique_ptr<char[]> value;
    explicit Entry(const char* line)
    {
        // Empty lines and lines starting with ';' leave key null, which is how eachEntry() passes
        // over them.
        if (line == nullptr || line[0] == '\0' || line[0] == ';')
            return;
        const char* eq = strchr(line, '=');
        if (eq == nullptr || eq == line)
            return;
        size_t k = static_cast<size_t>(eq - line);
        key.reset(new char[k + 1]);
        memcpy(key.get(), line, k);
        key[k] = '\0';
        zorString::stripSpaces(key.get());
        // The value is neither trimmed nor split here: "A = b=c,d" gives the key "A" and the value
        // " b=c,d". Readers that need clean parts strip them themselves.
        size_t v = strlen(eq + 1);
        value.reset(new char[v + 1]);
        memcpy(value.get(), eq + 1, v + 1);
    }
};

// Calls f with each line of the section the reader stands in, up to the next
// section head (left as the current line) or the end of the file.
template <class F>
void eachLine(zorIniParser& reader, F f)
{
    // Reading comes before the first call of f, so the line the reader stands on, a section head
    // or the "Type" line of a logical location, is not handed to f.
    for (char* line = reader.readNextLine(); line != nullptr && !isSectionHead(line); line = reader.readNextLine())
        f(line);
}

// The same for the lines that are entries (have a key).
template <class F>
void eachEntry(zorIniParser& reader, F f)
{
    eachLine(reader, [&](char* line) {
        Entry entry(line);
        if (entry.key)
            f(entry, line);
    });
}

} // namespace

// The option model comes from the global pool and is not freed by the destructor. It may be null,
// in which case parse() and parseSection() answer -1 before touching the file.
zorVMRIniParser::zorVMRIniParser() : ini(zorGlobalDSPool::getSingleton()->getIni()) {}

zorVMRIniParser::~zorVMRIniParser() { ini = nullptr; }

void zorVMRIniParser::reportUnreadable(zorException* /*e*/)
{
    const char* name = getINIFileName();
    if (!ini->isQuiet())
        fprintf(pSTDERR, "Warning! Unable to read INI file %s\n", name != nullptr ? name : "");
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_WARNINGS))
        log->logInfo("Warning! Unable to read INI file %s", name != nullptr ? name : "");
}

void zorVMRIniParser::skipSection()
{
    eachLine(*this, [](char*) {});
}

int zorVMRIniParser::parse()
{
    if (ini == nullptr)
        return -1;
    open();
    try {
        char* line = readFirstLine();
        while (line != nullptr) {
            if (!isSectionHead(line)) {
                line = readNextLine();
                continue;
            }
            std::unique_ptr<char[]> name = sectionName(line);
            struct Known {
                const char* name;
                unsigned bit;
                int (zorVMRIniParser::*reader)();
            };
            // The bits are the ones the readers pass to addSectionLoaded(), so the table and the
            // readers must change together. Names are compared without regard to case.
            static const Known kKnown[] = {
                {"Settings", 1, &zorVMRIniParser::parseSettings},
                {"FORMDEF", 2, &zorVMRIniParser::parseFormDef},
                {"AFPColorTable", 8, &zorVMRIniParser::parseAFPColorTable},
                {"PDFOutput", 32, &zorVMRIniParser::parsePDFOutput},
            };
            const Known* known = nullptr;
            for (const Known& k : kKnown) {
                if (strcasecmp(name.get(), k.name) == 0) {
                    known = &k;
                    break;
                }
            }
            if (known != nullptr) {
                if (!ini->isSectionLoaded(known->bit))
                    (this->*(known->reader))();
                else
                    skipSection();  // the first occurrence stays in force
            } else {
                // A section not in the table is judged by its first line. With the key "Type" it
                // is read as a logical location; otherwise the outer loop passes over its
                // remaining lines. parseLogicalLocation() takes the type from the current line
                // again, so nothing may be read between here and that call.
                char* first = readNextLine();
                Entry entry(first);
                if (!entry.key)
                    fprintf(pSTDERR, "Warning! Empty entry under section (%s) to process\n", name.get());
                else if (strcasecmp(entry.key.get(), "Type") == 0)
                    parseLogicalLocation(name.get());
            }
            // Go on at the line where the section stopped: a head there starts
            // the next section, any other line is passed over.
            line = getCurrentLineBuffer();
            if (line != nullptr && !isSectionHead(line))
                line = readNextLine();
        }
        // Bit 1 stands for [Settings], the one section the file must have. The test waits for the
        // end of the walk because the section may stand anywhere in the file.
        if (!ini->isSectionLoaded(1)) {
            const char* fileName = getINIFileName();
            throw new zorException(__FILE__, __LINE__, zorException::INI_SECTION_NOT_FOUND,
                                   zorException::SEVERITY_ERROR, true, "Settings", fileName != nullptr ? fileName : "");
        }
    } catch (zorException* e) {
        reportUnreadable(e);
        throw;
    }
    close();
    return 0;
}

int zorVMRIniParser::parseSettings()
{
    // Marked before any entry is read, so an empty [Settings] section still satisfies the check at
    // the end of parse().
    ini->addSectionLoaded(1);
    eachEntry(*this, [&](Entry& entry, char*) { ini->setAttribute(entry.key.get(), entry.value.get(), true); });
    return 0;
}

int zorVMRIniParser::parseFormDef()
{
    ini->addSectionLoaded(2);
    // Lines are taken whole instead of as key and value, so a line without '=' is kept too.
    eachLine(*this, [&](char* line) {
        size_t n = strlen(line);
        if (n == 0)
            return;
        // Two bytes more than the text, for the added comma and the terminator: "A=B" is passed on
        // as "A=B,". The copy is handed to addFormdef() and not freed here.
        char* copy = static_cast<char*>(malloc(n + 2));
        if (copy == nullptr)
            return;
        memcpy(copy, line, n);
        copy[n] = ',';
        copy[n + 1] = '\0';
        ini->addFormdef(copy);
    });
    return 0;
}

int zorVMRIniParser::parseAFPColorTable()
{
    ini->addSectionLoaded(8);
    eachEntry(*this, [&](Entry& entry, char*) {
        zorIniItems parts(entry.value.get());
        // An entry needs three to five parts; one with any other number is left out without a
        // message.
        if (parts.count < 3 || parts.count > 5)
            return;
        // Blanks after the commas are common in hand-written files; a part
        // read with them would silently become 0.
        for (int i = 0; i < parts.count; ++i)
            zorString::stripSpaces(parts.item[i]);
        // With three parts the last two arguments are null, with four just the last one is.
        ini->addAFPColor(entry.key.get(), parts.item[0], parts.item[1], parts.item[2],
                         parts.count > 3 ? parts.item[3] : nullptr, parts.count > 4 ? parts.item[4] : nullptr);
    });
    return 0;
}

int zorVMRIniParser::parsePDFOutput()
{
    ini->addSectionLoaded(32);
    eachEntry(*this, [&](Entry& entry, char*) {
        // The section name goes along as the first argument, which sets these keys apart from the
        // plain settings.
        ini->setAttribute("PDFOutput", entry.key.get(), entry.value.get(), true);
    });
    return 0;
}

int zorVMRIniParser::parseLogicalLocation(const char* section)
{
    // The reader still stands on the "Type" line that parse() has just examined. The type is taken
    // from a copy of it.
    char* line = getCurrentLineBuffer();
    std::unique_ptr<char[]> copy;
    if (line != nullptr) {
        size_t n = strlen(line);
        copy.reset(new char[n + 1]);
        memcpy(copy.get(), line, n + 1);
    }
    std::unique_ptr<char[]> type(copy ? zorUtils::fetchValue(copy.get(), 1, ',') : nullptr);
    if (type)
        zorString::stripSpaces(type.get());
    // The FTP reader starts with the line after "Type", since eachEntry() reads on before its
    // first call.
    if (type && strcasecmp(type.get(), "FTP") == 0)
        return parseFTPLogicalLocation(section);
    fprintf(pSTDERR, "Warning! Invalid type (%s) under logical location %s\n", type ? type.get() : "",
            section != nullptr ? section : "");
    // A location of another type costs a warning and its own lines; the 0 returned lets the rest
    // of the file load.
    skipSection();
    return 0;
}

int zorVMRIniParser::parseFTPLogicalLocation(const char* section)
{
    std::unique_ptr<zorFTPLogicalLocation> location(new zorFTPLogicalLocation());
    location->setName(section);
    eachEntry(*this, [&](Entry& entry, char* line) {
        const char* key = entry.key.get();
        if (strcasecmp(key, "InitCommands") == 0) {
            // Commands are separated by ';'; commas stay inside a command.
            for (int n = 1;; ++n) {
                // Fetches the first, second, third command and so on from the full line until
                // fetchValue() has no more to give.
                std::unique_ptr<char[]> command(zorUtils::fetchValue(line, n, ';'));
                if (!command)
                    break;
                location->addInitCommand(command.get());
            }
        } else {
            // For the other keys the value ends at the first comma.
            std::unique_ptr<char[]> value(zorUtils::fetchValue(line, 1, ','));
            if (value)
                zorString::stripSpaces(value.get());
            if (strcasecmp(key, "HostName") == 0 && value) {
                char* colon = strchr(value.get(), ':');
                if (colon != nullptr) {
                    *colon = '\0';
                    const char* port = colon + 1;
                    long number = 0;
                    // Stops at the first character that is not a digit, and as soon as the number
                    // passes 65535, so a long row of digits cannot overflow it. "2121" gives port
                    // 2121; "70000" ends at 70000 and leads to the warning, with the port left as
                    // the new location had it.
                    for (const char* p = port; *p >= '0' && *p <= '9' && number <= 65535; ++p)
                        number = number * 10 + (*p - '0');
                    if (number > 65535)
                        fprintf(pSTDERR, "Warning! Invalid port (%s) under logical location %s, using default port\n",
                                port, section != nullptr ? section : "");
                    else
                        location->setPort(static_cast<unsigned short>(number));
                }
                location->setHostName(value.get());
            } else if (strcasecmp(key, "UserName") == 0) {
                location->setUserName(value.get());
            } else if (strcasecmp(key, "Password") == 0) {
                location->setPassword(value.get());
            } else if (strcasecmp(key, "StartDir") == 0) {
                location->setStartDirectory(value.get());
            }
        }
    });
    // A location counts only with both a host and a user name. Otherwise the unique_ptr frees it
    // at the return, and no message is given.
    if (location->getHostName() != nullptr && location->getUserName() != nullptr)
        ini->addLogicalLocation(location.release());
    return 0;
}

int zorVMRIniParser::parseSection(const char* section)
{
    if (section == nullptr || ini == nullptr)
        return -1;
    if (ini->isDevTest())
        fprintf(pSTDERR, "Parsing Section: %s\n", section);
    open();
    try {
        bool found = false;
        char* line = readFirstLine();
        while (line != nullptr) {
            if (isSectionHead(line)) {
                std::unique_ptr<char[]> name = sectionName(line);
                if (strcasecmp(name.get(), section) == 0) {
                    // The search ends at the first section of that name; a second one further down
                    // is not applied.
                    found = processSection(section) == 0;
                    break;
                }
            }
            line = readNextLine();
        }
        if (!found) {
            const char* fileName = getINIFileName();
            throw new zorException(__FILE__, __LINE__, zorException::INI_SECTION_NOT_FOUND,
                                   zorException::SEVERITY_ERROR, true, section, fileName != nullptr ? fileName : "");
        }
    } catch (zorException* e) {
        // The file is closed before the warning and the rethrow, so a failed call leaves nothing
        // open.
        close();
        reportUnreadable(e);
        throw;
    }
    close();
    return 0;
}

int zorVMRIniParser::processSection(const char* /*section*/)
{
    eachEntry(*this, [&](Entry& entry, char*) {
        if (ini->isDevTest()) {
            // Secrets are never shown in the clear.
            std::string shown = std::string(entry.key.get()) + "=" + entry.value.get();
            // The masking touches the printed copy alone; setAttribute() below receives the value
            // as it stands in the file.
            std::unique_ptr<char[]> masked(zorUtils::maskPasswords(shown.c_str(), true));
            fprintf(pSTDERR, "  %s\n", masked.get());
        }
        ini->setAttribute(entry.key.get(), entry.value.get(), true);
    });
    return 0;
}
