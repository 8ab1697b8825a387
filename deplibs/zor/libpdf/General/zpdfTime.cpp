// Time stamps, day arithmetic, the document counter and the file identifier.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "zpdfPrivate.h"

namespace {

// Last document number handed out in this process.
int global_docID = 0;

// The calendar fields of a time in the compact or the ISO form.
char* formatTime(const struct tm& t, int iso, char* buffer, const char* isoFormat)
{
    // 20 bytes hold either form for any four-digit year.
    std::snprintf(buffer, 20, iso ? isoFormat : "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

} // namespace

extern "C" {

// Formats the time in UTC. The caller's buffer must hold 20 bytes: the ISO form is 19 characters
// plus the terminator, as in 2024-01-31T23:59:59; the compact form, 20240131235959, needs 15.
char* _zpdf_time_generateTimeStamp(time_t time, int iso, char* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    struct tm t;
    std::memset(&t, 0, sizeof t);
    gmtime_r(&time, &t);
    return formatTime(t, iso, buffer, "%04d-%02d-%02dT%02d:%02d:%02d");
}

// Formats the current moment in local time, into a buffer of 20 bytes as well; with separators, a
// blank stands between date and clock instead of a T.
char* _zpdf_timestring(int separators, char* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    time_t now = std::time(nullptr);
    struct tm t;
    std::memset(&t, 0, sizeof t);
    localtime_r(&now, &t);
    return formatTime(t, separators, buffer, "%04d-%02d-%02d %02d:%02d:%02d");
}

int _printfTime(const struct tm* time)
{
    if (time == nullptr)
        return 0;
    return std::printf("%04d-%02d-%02d %02d:%02d:%02d\n", time->tm_year + 1900, time->tm_mon + 1,
                       time->tm_mday, time->tm_hour, time->tm_min, time->tm_sec);
}

// Century years count only when 400 divides them: 2000 and 2024 give 1, 1900 and 2023 give 0.
int _zpdf_isLeapYear(int year)
{
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

struct tm* zpdf_localtime(const time_t* time, struct tm* record)
{
    if (time == nullptr || record == nullptr)
        return nullptr;
    return localtime_r(time, record);
}

struct tm* zpdf_gmtime(const time_t* time, struct tm* record)
{
    if (time == nullptr || record == nullptr)
        return nullptr;
    return gmtime_r(time, record);
}

// As mktime does, takes the fields as local time, brings them into range in the caller's own
// record and fills in tm_yday.
time_t zpdf_mktime(struct tm* time)
{
    if (time == nullptr)
        return static_cast<time_t>(-1);
    return std::mktime(time);
}

float _zpdf_tm_to_NumDays(struct tm* first, struct tm* second)
{
    if (first == nullptr || second == nullptr)
        return 0.0f;
    // Must come before the sums below, which read tm_yday; it also means that both records may
    // come back changed.
    zpdf_mktime(first);
    zpdf_mktime(second);
    int years = 0;
    // Whole years first, then the difference within the year: noon on 31 December 2023 to noon on
    // 1 January 2024 is 365 + 0 - 364 = 1 day.
    for (int y = first->tm_year + 1900; y < second->tm_year + 1900; ++y)
        years += _zpdf_isLeapYear(y) ? 366 : 365;
    auto dayValue = [](const struct tm* t) {
        float v = static_cast<float>(t->tm_yday);
        v += static_cast<float>(t->tm_hour) / 24.0f;
        v += static_cast<float>(t->tm_min) / 1440.0f;
        v += static_cast<float>(t->tm_sec) / 86400.0f;
        return v;
    };
    return static_cast<float>(years) + dayValue(second) - dayValue(first);
}

int _zpdf_inc_docID(_zpdf_doc* doc)
{
    if (doc == nullptr)
        return -1;
    // A document keeps the positive number it already has, so repeated calls do not use up new
    // ones.
    if (doc->documentId > 0)
        return doc->documentId;
    // The counter starts over before it can overflow: 0x7FFFFFFE is the highest number handed out,
    // and 1 follows it.
    if (global_docID < 0 || global_docID > 0x7FFFFFFD)
        global_docID = 0;
    doc->documentId = ++global_docID;
    return doc->documentId;
}

// Leaves the process-wide counter alone, so a number set here may also be handed out by
// _zpdf_inc_docID. Returns 0 when nothing was set.
int zpdf_setDocumentID(_zpdf_doc* doc, int number)
{
    if (doc == nullptr || number <= 0)
        return 0;
    doc->documentId = number;
    return number;
}

void zpdf_setDocumentUUID(_zpdf_doc* doc, const char* uuid)
{
    if (doc == nullptr || uuid == nullptr)
        return;
    std::snprintf(doc->documentUuid, sizeof doc->documentUuid, "%s", uuid); // 36 kept
}

unsigned char* _zpdf_computeID(_zpdf_doc* doc, const char* producerText, const char* extra,
                               _zpdf_MD5Context* context, unsigned char out[16])
{
    if (doc == nullptr || producerText == nullptr || extra == nullptr || context == nullptr ||
        out == nullptr)
        return nullptr;
    char stamp[20];
    // The digest covers the compact local time, the producer text and the extra text, in this
    // order and without their terminators; equal texts hashed within the same second therefore
    // give equal identifiers.
    _zpdf_timestring(0, stamp);
    zpdf_MD5_init(context);
    zpdf_MD5_update(context, reinterpret_cast<const unsigned char*>(stamp),
                    static_cast<uint32_t>(std::strlen(stamp)));
    zpdf_MD5_update(context, reinterpret_cast<const unsigned char*>(producerText),
                    static_cast<uint32_t>(std::strlen(producerText)));
    zpdf_MD5_update(context, reinterpret_cast<const unsigned char*>(extra),
                    static_cast<uint32_t>(std::strlen(extra)));
    zpdf_MD5_final(out, context);
    return out;
}

} // extern "C"
