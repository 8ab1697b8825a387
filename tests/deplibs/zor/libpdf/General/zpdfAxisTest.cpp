/*
 * Draws linear, logarithmic and time axes on a page and checks both the drawing operators and the
 * text a reader would find. A Chart supplies the document, one page and a plot domain; a test
 * creates an axis, attaches it to the domain, draws it and frees it. content() looks at the open
 * page and has to be called before text(), which finishes the document and runs it through qpdf
 * and pdftotext.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "zpdfTestSupport.h"

namespace {

const char letter[] = "0 0 612 792";

// The domain has its corner at 100, 300 and is 400 points wide for the values 0 to 80. The
// document still refers to the domain when a test ends, so it is closed before the domain is
// freed.
struct Chart {
    _zpdf_doc* doc;
    _zpdf_domain* domain;
    Chart()
    {
        doc = zpdf_open(0, nullptr);
        zpdf_init(doc);
        zpdf_pageInit(doc, 1, 0, letter, letter);
        domain = zpdf_createPlotDomain(0, 0, 0, 100, 300, 400, 300, 0, 80, 0, 10);
        zpdf_setPlotDomain(doc, domain);
    }
    ~Chart()
    {
        zpdf_close(doc);
        zpdf_freePlotDomain(domain);
    }
    // The page content so far.
    std::string content()
    {
        _zpdf_memoryStream* s = doc->currentContentStream;
        return std::string(reinterpret_cast<char*>(s->buffer), s->length);
    }
    // The text pdftotext finds on the page, in raw order.
    std::string text(const char* name)
    {
        zpdf_setDevTest(doc, 1);
        EXPECT_EQ(0, zpdf_finalizeAll(doc));
        const std::string path = std::string(::testing::TempDir()) + name;
        EXPECT_EQ(0, zpdf_savePDFmemoryStreamToFile(doc, path.c_str()));
        int status = 0;
        const std::string check = zpdfRun("qpdf --check " + path, &status);
        EXPECT_EQ(0, status) << check;
        return zpdfRun("pdftotext -raw " + path + " -");
    }
};

int count(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search resumes one character after the last match, so overlapping matches count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(zpdfAxis, LinearAxisTicksAndNumbers)
{
    Chart chart;
    _zpdf_axis* axis = zpdf_createAxis(0, 0, 400, 0, 80);
    zpdf_attachAxisToDomain(axis, chart.domain, 0, 0);
    zpdf_setAxisLabel(axis, "Speed", "Helvetica", "WinAnsiEncoding", 14);
    zpdf_drawAxis(axis);
    const std::string content = chart.content();
    EXPECT_EQ(0u, content.find("\n% Axis starts here \n\nq\n1.0000 0.0000 -0.0000 1.0000 100.0000 300.0000 cm\n"));
    EXPECT_EQ(1 + 9 + 5, count(content, " l\n")); // the line, ticks at 0..80 by 10 and by 20
    // The axis spreads 80 units over 400 points, which makes 5 points a unit.
    EXPECT_EQ(1.0f, chart.doc->axisScale / 5.0f);
    const std::string text = chart.text("linear-axis.pdf");
    for (const char* n : {"0", "20", "40", "60", "80", "Speed"})
        EXPECT_NE(std::string::npos, text.find(n)) << text;
    zpdf_freeAxis(axis);
}

TEST(zpdfAxis, LogAxisAndFormats)
{
    Chart chart;
    zpdfReportCatcher catcher;
    _zpdf_axis* axis = zpdf_createAxis(1, 0, 300, 1, 1000);
    // The format must hold exactly one conversion, and one for a floating-point value. Each of
    // these is refused with a report and leaves %g in place; a doubled percent sign, as set next,
    // is plain text and allowed.
    for (const char* bad : {"%s", "%n", "%*g", "%g %g", "%d"})
        zpdf_setAxisNumberFormat(axis, bad, "Helvetica", 10);
    EXPECT_EQ(5u, catcher.reports().size());
    EXPECT_STREQ("%g", axis->numberFormat);
    zpdf_setAxisNumberFormat(axis, "%.2f%%", "Helvetica", 10);
    EXPECT_STREQ("%.2f%%", axis->numberFormat);
    zpdf_setAxisNumberFormat(axis, "%g", "Helvetica", 10);

    zpdf_drawAxis(axis); // not attached
    EXPECT_EQ("1 zorPDFLib: Axis is not attached to a plot domain", catcher.reports().back());
    EXPECT_EQ("", chart.content());
    // This domain is never made current in a document, so drawing has nowhere to go. That adds one
    // report to the five refused formats and the unattached axis, making seven.
    _zpdf_domain* orphan = zpdf_createPlotDomain(0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1);
    zpdf_attachAxisToDomain(axis, orphan, 0, 0);
    zpdf_drawAxis(axis); // the domain was never current: no document
    EXPECT_EQ("", chart.content());
    EXPECT_EQ(7u, catcher.reports().size());
    zpdf_freePlotDomain(orphan);

    zpdf_attachAxisToDomain(axis, chart.domain, 0, -40);
    zpdf_drawAxis(axis);
    EXPECT_EQ(1 + 28, count(chart.content(), " l\nS\n")); // the line; 1..9, 10..90, 100..900, 1000
    // From 1 to 1000 is three decades over 300 points, so 10 lies one decade, or 100 points,
    // along.
    EXPECT_FLOAT_EQ(100.0f, _zpdf_vAxis2Points(chart.doc, 10));
    const std::string text = chart.text("log-axis.pdf");
    EXPECT_EQ("1 10 100 1000\n", text.substr(0, text.find('\f')));

    // The arrays are writable because the text is shortened in place. Zeros go only after a
    // decimal point, which itself stays, and a number with an exponent is left alone.
    char numbers[][16] = {"100.00", "2.50", "100", "1.0e+10"};
    const char* fixed[] = {"100.", "2.5", "100", "1.0e+10"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(fixed[i], fix_trailingZeros(numbers[i]));
    zpdf_freeAxis(axis);
}

TEST(zpdfAxis, TimeAxisLabels)
{
    Chart chart;
    struct tm start {}, end {};
    // The year counts from 1900, so 126 is 2026, and the month left at zero is January. Day 37 is
    // then 37 - 31 = 6 February, and the normalised date is written back into the caller's
    // structure.
    start.tm_year = end.tm_year = 126;
    start.tm_mday = 27; // 27 January
    end.tm_mday = 37;   // normalised to 6 February
    _zpdf_axis* axis = zpdf_createTimeAxis(2, &start, &end, 0, 400);
    EXPECT_EQ(1, end.tm_mon);
    EXPECT_EQ(6, end.tm_mday);
    zpdf_attachAxisToDomain(axis, chart.domain, 0, 0);
    zpdf_drawAxis(axis);
    const std::string content = chart.content();
    EXPECT_NE(std::string::npos, content.find("(Jan 27) Tj"));
    EXPECT_EQ(std::string::npos, content.find("(30) Tj"));
    EXPECT_EQ(std::string::npos, content.find("(31) Tj"));
    const std::string text = chart.text("time-axis.pdf");
    // The labels jump from 29 to Feb 1, and a month name appears only where the month starts or
    // changes. pdftotext ends a page with a form feed, which bounds the text compared.
    EXPECT_EQ("Jan 27 28 29 Feb 1 2 3 4 5 6\n", text.substr(0, text.find('\f')));

    char year[16];
    EXPECT_STREQ("07", _yearFormat(2007, 1, year));
    EXPECT_STREQ("2007", _yearFormat(2007, 0, year));
    zpdf_freeAxis(axis);
}

} // namespace
