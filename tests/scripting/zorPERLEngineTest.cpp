/*
 * Drives an embedded Perl interpreter through the order it needs: file name, initialize, parse,
 * calls of subs, finalize. The fixture writes a script into a temporary folder behind a helper sub
 * that appends to a trace file, so a test can read back which blocks ran and in what order. Calls
 * out of order and odd answer lists are expected as return values or a warning; a die, an exit, a
 * missing sub, a failed compile or a negative answer with its text as an E088 exception.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "vmrTestSupport.h"
#include "zorPERLEngine.h"

namespace {

class zorPERLEngineTest : public vmrTempDirTest
{
protected:
    // Writes a script that can append to the trace file with t(...), and an
    // engine that has compiled it.
    std::unique_ptr<zorPERLEngine> engineFor(const std::string& body, const char* name = "script.pm")
    {
        std::string file = path(name);
        std::ofstream out(file);
        // The helper stands before the body because a BEGIN block runs while the rest is still
        // being compiled. It closes the file on each call, so trace() finds the text on disk at
        // once.
        out << "sub t { open(my $f, '>>', '" << path("trace") << "') or die; print $f @_; close $f; }\n" << body;
        out.close();
        std::unique_ptr<zorPERLEngine> engine(new zorPERLEngine());
        engine->setFilename(file.c_str());
        engine->initialize();
        engine->parse();
        return engine;
    }
    std::string trace()
    {
        std::ifstream in(path("trace"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(zorPERLEngineTest, CompilesWithoutRunningAndRunsEndOnce)
{
    // Neither named nor initialized: parse and callMethod answer -1 instead of throwing.
    zorPERLEngine fresh;
    EXPECT_EQ(-1, fresh.parse());
    EXPECT_EQ(-1, fresh.callMethod("velmora", nullptr));
    EXPECT_EQ(1, fresh.getType());

    // The top-level t('T') leaves no mark in the traces below: parse compiles and runs BEGIN, and
    // a call enters its sub directly. The second finalize answers 0 again without a second E.
    auto engine = engineFor("t('T');\nBEGIN { t('B') }\nEND { t('E') }\nsub velmora { t('v'); return 1 }\n");
    EXPECT_EQ("B", trace());
    EXPECT_EQ(1, engine->callMethod("velmora", nullptr));
    EXPECT_EQ(0, engine->finalize());
    EXPECT_EQ(0, engine->finalize());
    EXPECT_EQ("BvE", trace());
    EXPECT_EQ(-1, engine->callMethod("velmora", nullptr));
}

TEST_F(zorPERLEngineTest, CompiledModulesOfThePerlInstallationLoad)
{
    // floor lives in the compiled part of POSIX, so 2 for 2.7 shows that its shared library was
    // loaded, not just the .pm file.
    auto engine = engineFor("use POSIX;\nsub velmora { return floor(2.7) }\n");
    EXPECT_EQ(2, engine->callMethod("velmora", nullptr));
    engine->finalize();
}

TEST_F(zorPERLEngineTest, ModulesBesideTheScriptAreFound)
{
    // The temporary stream is closed at the end of this statement, before parse loads Helper.pm
    // for the use line.
    std::ofstream(path("Helper.pm")) << "package Helper;\nsub answer { 42 }\n1;\n";
    auto engine = engineFor("use Helper;\nsub velmora { return Helper::answer() }\n");
    EXPECT_EQ(42, engine->callMethod("velmora", nullptr));
    engine->finalize();
}

TEST_F(zorPERLEngineTest, AnswersOfTheSubs)
{
    // One value is the answer itself. Of two values the first is the answer and the second draws a
    // warning, unless the first is negative: (-5, 'bad') becomes an exception with that code and
    // text. An empty list and three values give -1.
    auto engine = engineFor("sub one { 1 }\nsub pair { return (0, 'x') }\nsub bad { return (-5, 'bad') }\n"
                            "sub none { return; }\nsub three { return (1, 2, 3) }\n");
    EXPECT_EQ(1, engine->callMethod("one", nullptr));
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, engine->callMethod("pair", nullptr));
    EXPECT_EQ("Warning! Unexpected return values (count=2) from pair, Ignoring ...\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("E088: Scripting Facility Error (rc=-5): bad",
              vmrMessageOf(vmrThrown([&] { engine->callMethod("bad", nullptr); })));
    // A negative answer leaves the script callable.
    EXPECT_EQ(1, engine->callMethod("one", nullptr));
    EXPECT_EQ(-1, engine->callMethod("none", nullptr));
    EXPECT_EQ(-1, engine->callMethod("three", nullptr));
    EXPECT_EQ(-1, engine->callMethod(nullptr, nullptr));
    engine->finalize();
}

TEST_F(zorPERLEngineTest, ADieAMissingSubOrAnExitDisablesTheScript)
{
    const char* subs[] = {"dies", "nosuch", "leaves", "quits"};
    for (const char* sub : subs) {
        // CORE::exit reaches the builtin even where exit is overridden, so both ways of leaving
        // must come back as exceptions and not end the test process. Each pass needs a new engine,
        // since the failure disables the old one.
        auto engine = engineFor("sub dies { die \"broken\\n\" }\nsub leaves { exit 3 }\n"
                                "sub quits { CORE::exit(4) }\nsub one { 1 }\n"
                                "END { t('E') }\n");
        zorException* e = vmrThrown([&] { engine->callMethod(sub, nullptr); });
        ASSERT_NE(nullptr, e) << sub;
        EXPECT_EQ(88, e->getErrorCode());
        std::string message = vmrMessageOf(e);
        EXPECT_EQ(0u, message.find("E088: Scripting Facility Error (rc=-999): ")) << message;
        // The text of die ends in a newline, so Perl adds no script name and line number and it
        // can be compared whole.
        if (std::string(sub) == "dies")
            EXPECT_EQ("E088: Scripting Facility Error (rc=-999): broken\n", message);
        EXPECT_EQ(65535, engine->callMethod("one", nullptr)) << sub;
        engine->finalize();
    }
    // The END blocks still ran, once per script.
    EXPECT_EQ("EEEE", trace());
}

TEST_F(zorPERLEngineTest, AScriptThatDoesNotCompileIsRefused)
{
    std::unique_ptr<zorPERLEngine> engine(new zorPERLEngine());
    engine->setFilename("nosuch.pm");
    engine->initialize();
    EXPECT_EQ("E088: Scripting Facility Error (rc=-998): Unable to parse the file nosuch.pm",
              vmrMessageOf(vmrThrown([&] { engine->parse(); })));
    engine->finalize();

    testing::internal::CaptureStderr();
    // The missing brace makes Perl print its own diagnostics to stderr; they are captured and
    // dropped.
    zorException* e = vmrThrown([&] { engineFor("sub velmora { return 1 \n"); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("E088: Scripting Facility Error (rc=-998): Unable to parse the file " + path("script.pm"),
              vmrMessageOf(e));
}

TEST_F(zorPERLEngineTest, SkippedParametersShiftTheFollowingOnes)
{
    // Parameters without a value are left out, so 7, the page and 'ab' arrive as $_[0] to $_[2]
    // and the answer is 7 * 10 + 3 = 73. Places kept as undef would fail the ref test and give 0.
    auto engine = engineFor("sub args { return 0 unless ref($_[1]) eq 'vmr::Page' && $_[2] eq 'ab';"
                            " return $_[0] * 10 + scalar(@_) }\n");
    int page = 0;
    unsigned char bytes[] = {'a', 'b'};
    zorLinkedList<zorInterpreterParameter> list(true);
    list.add(new zorInterpreterParameter(zorInterpreterParameter::PARAM_BINARY)); // no bytes
    list.add(new zorInterpreterParameter(zorInterpreterParameter::PARAM_PAGE));   // no object
    zorInterpreterParameter* number = new zorInterpreterParameter(zorInterpreterParameter::PARAM_LONG);
    number->setValue(7L);
    list.add(number);
    zorInterpreterParameter* object = new zorInterpreterParameter(zorInterpreterParameter::PARAM_PAGE);
    object->setObjectValue(&page);
    list.add(object);
    zorInterpreterParameter* binary = new zorInterpreterParameter(zorInterpreterParameter::PARAM_BINARY);
    binary->setBinaryValue(bytes, 2);
    list.add(binary);
    EXPECT_EQ(73, engine->callMethod("args", &list));
    engine->finalize();
}

TEST_F(zorPERLEngineTest, SignalHandlersAndLocaleOfAScriptDoNotOutliveTheCall)
{
    auto engine = engineFor("use POSIX qw(setlocale LC_ALL SIGUSR2);\n"
                            "sub velmora { $SIG{USR1} = sub { t('s') }; setlocale(LC_ALL, 'C.UTF-8'); return 0 }\n"
                            "sub other { POSIX::sigaction(SIGUSR2, POSIX::SigAction->new(sub { t('u') })); 0 }\n");
    // Again on a later call, when the script's %SIG already holds the
    // handler, and through POSIX::sigaction.
    for (const char* sub : {"velmora", "velmora", "other", "velmora"}) {
        SCOPED_TRACE(sub);
        EXPECT_EQ(0, engine->callMethod(sub, nullptr));
        for (int sig : {SIGUSR1, SIGUSR2}) {
            struct sigaction now;
            ASSERT_EQ(0, sigaction(sig, nullptr, &now));
            EXPECT_EQ(SIG_DFL, now.sa_handler) << sig;
        }
        EXPECT_STREQ("C", setlocale(LC_NUMERIC, nullptr));
    }
    engine->finalize();
}

TEST_F(zorPERLEngineTest, TwoLiveInterpretersKeepTheirOwnGlobals)
{
    // Both scripts use the same global and sub names, with steps of 1 and 10, so a first bump run
    // in the wrong interpreter would answer 10. The last call checks that ending one interpreter
    // leaves the other usable.
    auto first = engineFor("our $g = 0;\nsub bump { $g += 1; return $g }\n", "first.pm");
    auto second = engineFor("our $g = 0;\nsub bump { $g += 10; return $g }\n", "second.pm");
    EXPECT_EQ(1, first->callMethod("bump", nullptr));
    EXPECT_EQ(10, second->callMethod("bump", nullptr));
    EXPECT_EQ(2, first->callMethod("bump", nullptr));
    EXPECT_EQ(20, second->callMethod("bump", nullptr));
    second->finalize();
    EXPECT_EQ(3, first->callMethod("bump", nullptr));
    first->finalize();
}

} // namespace
