/*
 * Checks plot domains, the mapping between data values and page points. A domain is created by the
 * caller, attached to a document with zpdf_setPlotDomain, used by the four transform calls through
 * that document, then detached and freed by the caller. The suggestion and time tests need no
 * document, since they work on plain ranges and on the domain itself.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "zpdfTestSupport.h"

namespace {

TEST(zpdfDomain, LinearAndLogarithmicTransformsBothWays)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    _zpdf_domain* linear = zpdf_createPlotDomain(0, 0, 0, 100, 100, 200, 100, 0, 10, 0, 50);
    EXPECT_EQ(nullptr, zpdf_setPlotDomain(doc, linear));
    // The x axis maps 0..10 onto 200 points starting at 100, so 5 gives 100 + 5/10 * 200 = 200; y
    // gives 100 + 25/50 * 100 = 150.
    EXPECT_FLOAT_EQ(200, x_Domain2Points(doc, 5));
    EXPECT_FLOAT_EQ(150, y_Domain2Points(doc, 25));
    EXPECT_FLOAT_EQ(5, x_Points2Domain(doc, 200));
    EXPECT_FLOAT_EQ(25, y_Points2Domain(doc, 150));

    _zpdf_domain* log = zpdf_createPlotDomain(1, 0, 0, 50, 0, 300, 100, 1, 1000, 0, 1);
    EXPECT_EQ(linear, zpdf_setPlotDomain(doc, log)); // the previous one, to restore it
    // Three decades span 300 points from 50, so 10 lies one decade in, at 150. Zero and negative
    // values have no logarithm and land on the left edge.
    EXPECT_NEAR(150, x_Domain2Points(doc, 10), 1e-3);
    EXPECT_FLOAT_EQ(50, x_Domain2Points(doc, 0));
    EXPECT_FLOAT_EQ(50, x_Domain2Points(doc, -3));
    EXPECT_NEAR(10, x_Points2Domain(doc, 150), 1e-3);
    // Passing nullptr returns nullptr, not log, so the test keeps its own pointers to free both
    // domains.
    EXPECT_EQ(nullptr, zpdf_setPlotDomain(doc, nullptr));
    zpdf_freePlotDomain(linear);
    zpdf_freePlotDomain(log);
    zpdf_close(doc);
}

TEST(zpdfDomain, TransformWithoutADomainReportsAndGivesZero)
{
    _zpdf_doc* doc = zpdf_open(0, nullptr);
    zpdf_setErrorHandler(doc, zpdfCaughtDocReport);
    zpdfCaught().clear();
    EXPECT_FLOAT_EQ(0, x_Domain2Points(doc, 5));
    EXPECT_FLOAT_EQ(0, y_Domain2Points(doc, 5));
    ASSERT_EQ(2u, zpdfCaught().size());
    EXPECT_EQ("2 zorPDFLib: Plot domain has not been set. See zpdf_setPlotDomain()", zpdfCaught()[0]);
    EXPECT_EQ("1 zorPDFLib: Plot domain has not been set. See zpdf_setPlotDomain()", zpdfCaught()[1]);
    zpdf_close(doc);
}

TEST(zpdfDomain, LinearSuggestions)
{
    const struct {
        float min, max, outMin, outMax, major, minor;
    } cases[] = {
        {0, 73, 0, 80, 20, 10},
        {0, 0, -10, 0, 5, 1},
        {-5, -1, -5, -1, 1, 0.5f},
        {-12, 47, -20, 50, 10, 5},
    };
    for (const auto& c : cases) {
        float lo, hi, majorStart, majorStep, minorStart, minorStep;
        zpdf_suggestLinearDomainParams(&lo, &hi, &majorStart, &majorStep, &minorStart, &minorStep,
                                       c.min, c.max);
        EXPECT_FLOAT_EQ(c.outMin, lo) << c.min << ".." << c.max;
        EXPECT_FLOAT_EQ(c.outMax, hi) << c.min << ".." << c.max;
        EXPECT_FLOAT_EQ(c.major, majorStep) << c.min << ".." << c.max;
        EXPECT_FLOAT_EQ(c.minor, minorStep) << c.min << ".." << c.max;
        EXPECT_FLOAT_EQ(lo, majorStart);
        EXPECT_FLOAT_EQ(lo, minorStart);
    }
}

TEST(zpdfDomain, TimeDomainCountsDaysFromTheStart)
{
    struct tm start = {}, end = {};
    start.tm_year = end.tm_year = 124;
    start.tm_mon = end.tm_mon = 4;
    start.tm_mday = 1;
    end.tm_mday = 11;
    // A negative tm_isdst leaves daylight saving for the C library to determine.
    start.tm_isdst = end.tm_isdst = -1;
    _zpdf_domain* d = zpdf_createTimePlotDomain(&start, &end, 2, 0, 0, 0, 0, 100, 100, 0, 10);
    EXPECT_FLOAT_EQ(0, d->xMin);
    EXPECT_FLOAT_EQ(10, d->xMax);
    EXPECT_FLOAT_EQ(0.16f, d->majorMeshWidth);
    zpdf_freePlotDomain(d);
}

} // namespace
