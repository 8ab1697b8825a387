/*
 * Stores the values by which a mapped font is described and those of a concrete font rendering,
 * with each text held as an owned character array. A zorMapCodedFont starts zeroed, is filled by
 * the long constructor or by setters, and is copied with its own set of texts, so copy and
 * original can be deleted in either order. Its clear method serves both reuse and destruction. The
 * range checks only log and leave the values as they are. A zorFontHandle is filled by setters and
 * then asked through isMatching whether it fits a request.
 */
#include "zorMapCodedFont.h"

#include "zorGlobalDSPool.h"
#include "zorLogStream.h"
#include "zorString.h"
#include "zorUtils.h"

namespace {
// Makes a first copy where there is no old text to replace. The cast is needed because copyText is
// also used with zorString members, and a bare nullptr would not say which kind of text to make.
char* copyOf(const char* text) { return zorUtils::copyText(static_cast<char*>(nullptr), text); }
} // namespace

zorMapCodedFont::zorMapCodedFont()
    : thickness(0), ratio(0), fontHeight(0), fontWidth(0), designFlags(0), environmentFlags(0),
      localId(0), charRotation(0), horizontalScale(0), fgid(nullptr), cpgid(nullptr),
      gcsgid(nullptr), familyName(nullptr), typeFaceName(nullptr), codedFontReference(nullptr),
      codePageNameReference(nullptr), codedFontNameReference(nullptr),
      charSetNameReference(nullptr), dataObject(false), encodingCodePage(0), encodingUserData(0)
{
}

// Delegating to the default constructor zeroes what has no parameter here: the three global ids,
// the horizontal scale, the data object flag and the encoding schemes. It also means the object
// counts as constructed before the body runs, so if a copy below throws, the destructor frees the
// texts already made.
zorMapCodedFont::zorMapCodedFont(unsigned char aLocalId, unsigned short aCharRotation,
                                 const char* aFamilyName, const char* aTypeFaceName,
                                 const char* aCodedFontReference,
                                 const char* aCodePageNameReference,
                                 const char* aCharacterSetNameReference,
                                 const char* aCodedFontNameReference, unsigned char aThickness,
                                 unsigned char aRatio, int height, int width,
                                 unsigned char aDesignFlags, unsigned char aEnvironmentFlags)
    : zorMapCodedFont()
{
    localId = aLocalId;
    charRotation = aCharRotation;
    familyName = copyOf(aFamilyName);
    typeFaceName = copyOf(aTypeFaceName);
    codedFontReference = copyOf(aCodedFontReference);
    codePageNameReference = copyOf(aCodePageNameReference);
    charSetNameReference = copyOf(aCharacterSetNameReference);
    codedFontNameReference = copyOf(aCodedFontNameReference);
    thickness = aThickness;
    ratio = aRatio;
    fontHeight = height;
    fontWidth = width;
    designFlags = aDesignFlags;
    environmentFlags = aEnvironmentFlags;
}

// Every text is duplicated, since both objects delete their arrays. A new pointer member has to be
// copied here and added to the list in clear, or it would be freed twice or leak.
zorMapCodedFont::zorMapCodedFont(const zorMapCodedFont& o)
    : thickness(o.thickness), ratio(o.ratio), fontHeight(o.fontHeight), fontWidth(o.fontWidth),
      designFlags(o.designFlags), environmentFlags(o.environmentFlags), localId(o.localId),
      charRotation(o.charRotation), horizontalScale(o.horizontalScale), fgid(copyOf(o.fgid)),
      cpgid(copyOf(o.cpgid)), gcsgid(copyOf(o.gcsgid)), familyName(copyOf(o.familyName)),
      typeFaceName(copyOf(o.typeFaceName)), codedFontReference(copyOf(o.codedFontReference)),
      codePageNameReference(copyOf(o.codePageNameReference)),
      codedFontNameReference(copyOf(o.codedFontNameReference)),
      charSetNameReference(copyOf(o.charSetNameReference)), dataObject(o.dataObject),
      encodingCodePage(o.encodingCodePage), encodingUserData(o.encodingUserData)
{
}

zorMapCodedFont::~zorMapCodedFont()
{
    clear();
}

zorMapCodedFont* zorMapCodedFont::clear()
{
    // The loop goes over the addresses of the members so that each pointer can be set to null
    // after its array is freed. That allows clear to run again, as it does when the destructor
    // follows an explicit call.
    for (char** text : {&fgid, &cpgid, &gcsgid, &familyName, &typeFaceName, &codedFontReference,
                        &codePageNameReference, &codedFontNameReference, &charSetNameReference}) {
        delete[] * text;
        *text = nullptr;
    }
    // The chained assignments are grouped by member type, here the unsigned char values, then the
    // int sizes, then the unsigned short values.
    thickness = ratio = designFlags = environmentFlags = localId = 0;
    fontHeight = fontWidth = 0;
    charRotation = encodingCodePage = encodingUserData = 0;
    horizontalScale = 0;
    dataObject = false;
    return this;
}

void zorMapCodedFont::checkFontStrokeWidth()
{
    // Values 1 to 9 pass silently. 0, the value after construction or clear, is outside the range
    // as well, so a font whose weight was never set is logged when checked.
    if (thickness >= THICKNESS_ULTRA_LIGHT && thickness <= THICKNESS_ULTRA_BOLD)
        return;
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("Warning! Illegal value  %d for Font class Width", thickness);
}

void zorMapCodedFont::checkFontRatio()
{
    // The width class follows the same rule: 9 passes, while 0 and 10 are logged if a log is
    // available at this level.
    if (ratio >= RATIO_ULTRA_CONDENSED && ratio <= RATIO_ULTRA_EXPANDED)
        return;
    if (zorLogStream* log = zorGlobalDSPool::logWith(ZOR_LOG_DETAIL))
        log->logInfo("Warning! Illegal value %d for Font Width to Height Ratio", ratio);
}

void zorMapCodedFont::setFontFamilyName(const char* t) { familyName = zorUtils::copyText(familyName, t); }
void zorMapCodedFont::setFontTypeFaceName(const char* t) { typeFaceName = zorUtils::copyText(typeFaceName, t); }
void zorMapCodedFont::setCodedFontReference(const char* t)
{
    codedFontReference = zorUtils::copyText(codedFontReference, t);
}
void zorMapCodedFont::setCodePageNameReference(const char* t)
{
    codePageNameReference = zorUtils::copyText(codePageNameReference, t);
}
void zorMapCodedFont::setFontCharacterSetNameReference(const char* t)
{
    charSetNameReference = zorUtils::copyText(charSetNameReference, t);
}
void zorMapCodedFont::setCodedFontNameReference(const char* t)
{
    codedFontNameReference = zorUtils::copyText(codedFontNameReference, t);
}
// The long constructor takes no global ids, so they stay null until these three setters are called
// or the object is copied from one that has them.
void zorMapCodedFont::setFGID(const char* t) { fgid = zorUtils::copyText(fgid, t); }
void zorMapCodedFont::setCPGID(const char* t) { cpgid = zorUtils::copyText(cpgid, t); }
void zorMapCodedFont::setGCSGID(const char* t) { gcsgid = zorUtils::copyText(gcsgid, t); }

// ------------------------------------------------------------ zorFontHandle

zorFontHandle::zorFontHandle()
    : isDefaultHandle(false), underline(false), fontHeight(0), fontWidth(0), rotation(0),
      charRotation(0), typeFaceName(nullptr), codePageName(nullptr)
{
}

zorFontHandle::~zorFontHandle()
{
    delete[] typeFaceName;
    delete[] codePageName;
}

void zorFontHandle::setTypeFaceName(const char* t) { typeFaceName = zorUtils::copyText(typeFaceName, t); }
void zorFontHandle::setCodePageName(const char* t) { codePageName = zorUtils::copyText(codePageName, t); }

// The first parameter is unnamed because it is ignored: a plain and an underlined handle fit the
// same request, and a caller that cares has to look at getUnderline itself.
bool zorFontHandle::isMatching(bool, int height, int width, unsigned short aRotation,
                               unsigned short aCharRotation, const char* aTypeFaceName,
                               const char* aCodePageName) const
{
    // Two missing names do not count as equal, and the test keeps null away from the comparisons
    // below.
    if (!aTypeFaceName || !aCodePageName || !typeFaceName || !codePageName)
        return false;
    // Sizes must be exactly equal, with no tolerance, so the request has to use the unit the
    // handle was filled with. A handle of height 12 named Arial fits a request for ARIAL at 12 but
    // not at 13.
    return height == fontHeight && width == fontWidth && aRotation == rotation &&
           aCharRotation == charRotation && zorString::compare(aTypeFaceName, typeFaceName, true) &&
           zorString::compare(aCodePageName, codePageName, true);
}
