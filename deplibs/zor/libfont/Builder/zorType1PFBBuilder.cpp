/*
 * Turns the Type 1 program carried by an AFP outline font into a PFB font with new names and a new
 * encoding. build() checks the input, has getPFBFont() split the program into its three parts,
 * sends the first through parseAndModifyASCII1Data() and joins the result with the other two. The
 * rewriting takes its names from fontName() and its array from getEncodingStream(), both worked
 * out before the first line is read. Pointers are used right after the null tests that call
 * failFontSet(), so that call has to leave by an exception.
 */
#include "zorType1PFBBuilder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "zorAFPFontRepresentation.h"
#include "zorFontMetrics.h"
#include "zorIOStream.h"
#include "zorLogStream.h"
#include "zorType1PFBParser.h"
#include "zorType1PFBRepresentation.h"

namespace {

// Lines of the clear-text part are taken in parts of at most this size.
const int CLEAR_TEXT_PART_MAX = 1024;

// The search also finds the terminator of the delimiter string, so a zero byte counts as a
// delimiter too.
bool isNameDelimiter(unsigned char c)
{
    return std::strchr("()<>[]{}/%", c) != nullptr;
}

// A name the font program may hold as a PostScript name token: printable,
// no white space and no delimiter.
bool isPlainName(const char* name)
{
    // An empty name passes this loop, so a caller that cannot use one has to test for it first, as
    // getEncodingStream() does.
    for (const unsigned char* p = (const unsigned char*)name; *p; ++p)
        if (*p < 0x21 || *p > 0x7E || isNameDelimiter(*p))
            return false;
    return true;
}

// The output font name as a name token: any other byte becomes '-'.
std::string asNameToken(const std::string& name)
{
    // Bytes are replaced one for one, so the length stays the same: "My Font(1)" becomes
    // "My-Font-1-".
    std::string token = name;
    for (char& c : token)
        if ((unsigned char)c < 0x21 || (unsigned char)c > 0x7E || isNameDelimiter((unsigned char)c))
            c = '-';
    return token;
}

// The output font name between parentheses: '(', ')' and '\' escaped.
std::string asStringBody(const std::string& name)
{
    // An unescaped parenthesis or backslash would change where the PostScript string ends or what
    // it holds; "A(b" is written as "A\(b".
    std::string body;
    for (char c : name) {
        if (c == '(' || c == ')' || c == '\\')
            body += '\\';
        body += c;
    }
    return body;
}

} // namespace

std::string zorType1PFBBuilder::fontName(zorAFPFontRepresentation* rep) const
{
    if (opFontName != nullptr)
        return opFontName;
    return orNull(rep->getCharacterSetName());
}

zorRepresentation* zorType1PFBBuilder::build(zorRepresentation* input)
{
    if (input == nullptr)
        failFontSet("(null)", "Input font representation is null");
    if (input->getType() != ZOR_REP_AFP)
        failFontSet(orNull(static_cast<zorFontRepresentation*>(input)->getName()),
                    "Invalid input font representation");
    zorAFPFontRepresentation* rep = static_cast<zorAFPFontRepresentation*>(input);
    // The parsed parts are held here until the new representation has been given them, and are
    // freed if the rewriting throws.
    std::unique_ptr<zorType1PFBRepresentation> parsed(getPFBFont(rep));
    std::string clear = parseAndModifyASCII1Data(rep, parsed->getASCII1Data(), parsed->getASCII1DataLen());
    std::unique_ptr<zorType1PFBRepresentation> built(new zorType1PFBRepresentation);
    // The length is that of the rewritten text, since new names and a new encoding array make it
    // differ from the parsed one.
    built->setASCII1Data(reinterpret_cast<const unsigned char*>(clear.data()), clear.size());
    built->setBinaryData(parsed->getBinaryData(), parsed->getBinaryDataLen());
    built->setASCII2Data(parsed->getASCII2Data(), parsed->getASCII2DataLen());
    return built.release();
}

zorType1PFBRepresentation* zorType1PFBBuilder::getPFBFont(zorAFPFontRepresentation* rep)
{
    if (rep == nullptr)
        return nullptr;
    // Stream and parser last only for this call; the parsed representation outlives them and
    // belongs to the caller.
    zorIOStream stream(rep->getData(), (long)rep->getDataLen());
    zorType1PFBParser parser;
    parser.setName(orNull(rep->getCharacterSetName()));
    parser.setQuietMode(quiet);
    parser.setLogStream(logStream);
    return parser.parse(&stream);
}

int zorType1PFBBuilder::getLine(const unsigned char* source, unsigned long length, char* line, int maximum)
{
    // No terminator is written, so a caller that wants one needs a spare byte after maximum. A
    // longer line comes back in several parts. While bytes are left and maximum is positive the
    // count is at least 1, which is what moves the caller's loop forward.
    int n = 0;
    while (n < maximum && (unsigned long)n < length) {
        line[n] = (char)source[n];
        if (source[n++] == '\n')
            break;
    }
    return n;
}

bool zorType1PFBBuilder::hasName(const char* line, const char* name)
{
    // Only the beginning is compared: "/Encoding" also matches a line starting "/Encoding 256
    // array", and a line with leading blanks does not match "/Encoding".
    return strncasecmp(line, name, std::strlen(name)) == 0;
}

std::string zorType1PFBBuilder::parseAndModifyASCII1Data(zorAFPFontRepresentation* rep, const unsigned char* data,
                                                         unsigned long length)
{
    const std::string encoding = getEncodingStream(rep);
    const std::string name = fontName(rep);
    const std::string token = asNameToken(name);
    const std::string body = asStringBody(name);
    std::string out;
    bool skipping = false;
    char line[CLEAR_TEXT_PART_MAX + 1];
    unsigned long at = 0;
    while (data != nullptr && at < length) {
        int n = getLine(data + at, length - at, line, CLEAR_TEXT_PART_MAX);
        at += n;
        line[n] = 0;
        // Lines of the old array are dropped, its closing one included, because the new encoding
        // brings its own "def". Nothing is written for the array until that closing line turns up.
        if (skipping) {
            // The font's own encoding array ends at its closing "def".
            if (hasName(line, "def") || hasName(line, "readonly def")) {
                skipping = false;
                out += encoding;
            }
        } else if (hasName(line, "/FullName")) {
            out += "/FullName (" + body + ") readonly def\n";
        } else if (hasName(line, "/FamilyName")) {
            out += "/FamilyName (" + body + ") readonly def\n";
        } else if (hasName(line, "/FontName")) {
            out += "/FontName /" + token + " def\n";
        } else if (hasName(line, "/Encoding 256 array")) {
            // This longer test has to come before the plain "/Encoding" one, which would match as
            // well and replace just the first line, leaving the old array's entries behind the new
            // one. The plain test serves an encoding given on a single line, such as "/Encoding
            // StandardEncoding def".
            skipping = true;
        } else if (hasName(line, "/Encoding")) {
            out += encoding;
        } else {
            // Appending by count keeps a zero byte inside the line, where appending a C string
            // would stop at it.
            out.append(line, n);
        }
    }
    return out;
}

std::string zorType1PFBBuilder::getEncodingStream(zorAFPFontRepresentation* rep)
{
    if (rep == nullptr)
        return std::string();
    if (rep->getType() != ZOR_REP_AFP)
        failFontSet(orNull(rep->getName()), "Invalid input font representation");
    const char* charSet = orNull(rep->getCharacterSetName());
    zorFontMetrics* metrics = rep->getFontMetrics();
    char** ids = rep->getUsedCharIdArray();
    const int32_t first = rep->getFirstUsedChar();
    const int32_t last = rep->getLastUsedChar();
    if (metrics == nullptr)
        failFontSet(charSet, "Font metrics is null");
    if (rep->getUsedCharCount() < 1 || ids == nullptr)
        failFontSet(charSet, "GCGID array is empty");
    // The id array is indexed by the code point itself, and the encoding array has 256 entries, so
    // the range is checked before the loop uses it.
    checkSingleByteRange(charSet, first, last);

    const char* spaceId = rep->getSpaceCharGCGID();
    const char* defaultId = rep->getDefCharGCGID();
    zorAFPCharMetrics* spaceMetrics = afpCharMetrics(metrics, spaceId);
    zorAFPCharMetrics* defaultMetrics = afpCharMetrics(metrics, defaultId);

    // The loop in the PostScript text sets all 256 entries to /.notdef and leaves the array on the
    // stack. Each later "dup ... put" uses up a copy of it, and the final "def" binds the array to
    // /Encoding. Code points skipped below therefore stay /.notdef.
    std::string text = "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put } for\n";
    char buffer[1024];
    for (int32_t c = first; c <= last; c++) {
        const char* g = ids[c];
        if (g == nullptr)
            continue;
        // A character without metrics borrows those of the space character, then those of the
        // default character, unless the missing id is that very id. The text gathered on the way
        // is logged when a substitute is found and becomes the failure message when none is.
        zorAFPCharMetrics* m = afpCharMetrics(metrics, g);
        if (m == nullptr) {
            std::string warning;
            std::snprintf(buffer, sizeof buffer,
                          "==>CS=%s, Warning! Type1 PFB Font conversion: Char metrics is not found for GCCID %s.",
                          charSet, g);
            warning = buffer;
            if (spaceMetrics != nullptr && strcasecmp(orNull(spaceId), g) != 0)
                m = spaceMetrics;
            std::snprintf(buffer, sizeof buffer,
                          spaceMetrics != nullptr ? "Using Char Metrics of Space Char GCCID %s."
                                                  : "Char metrics for Space Char GCCID %s is also not found.",
                          orNull(spaceId));
            warning += buffer;
            if (m == nullptr) {
                if (defaultMetrics != nullptr && strcasecmp(orNull(defaultId), g) != 0)
                    m = defaultMetrics;
                std::snprintf(buffer, sizeof buffer,
                              defaultMetrics != nullptr ? "Using Char Metrics of Default Char GCCID %s."
                                                        : "Char metrics for Default Char GCCID %s is also not found.",
                              orNull(defaultId));
                warning += buffer;
            }
            if (m == nullptr)
                failFontSet(charSet, warning.c_str());
            logWarning(warning.c_str());
        }
        // After a fallback this is the substitute's name, so the code point then shows the space
        // or default character.
        const char* psName = m->getPSName();
        if (psName == nullptr || *psName == 0)
            continue;
        // The name is pasted into the font program: anything but a plain
        // name token would change what the program does.
        if (!isPlainName(psName)) {
            std::snprintf(buffer, sizeof buffer,
                          "==>CS=%s, Warning! Type1 PFB Font conversion: PostScript name of GCCID %s is not a "
                          "plain name; code point %d stays /.notdef.",
                          charSet, g, (int)c);
            logWarning(buffer);
            continue;
        }
        // Code point 65 with the name A gives "dup 65 /A put".
        text += "dup " + std::to_string(c) + " /" + psName + " put\n";
    }
    text += "def\n";
    return text;
}
