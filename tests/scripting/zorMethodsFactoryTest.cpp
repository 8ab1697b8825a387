// The callback factories and the executors: which sub each callback calls,
// with which arguments, in which phase, what an answer turns into, and how
// an executor runs a real script file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "vmrTestSupport.h"
#include "vmrsfState.h"
#include "zorDocument.h"
#include "zorIni.h"
#include "zorPtocaPage.h"
#include "zorSFMethodsFactory.h"
#include "zorScriptExecutor.h"
#include "zorVisitorMethodsFactory.h"

namespace {

// Records each call: the sub, the phase of the moment and the argument
// types; answers what the test chose.
class RecordingEngine : public zorInterpreterEngine {
public:
    // Stays empty until a call arrives, which is how a test shows that a factory stopped before
    // reaching the engine.
    std::string sub;
    // Starts at -1 so that no call at all cannot pass for one made in VMRSF_PHASE_NONE, which is
    // 0.
    int phase = -1;
    std::vector<int> types;
    // Gets one entry per argument, so its indexes match those of types.
    std::vector<const void*> objects;
    // Holds binary arguments as their raw bytes and long ones as decimal text, in argument order;
    // other types add nothing, so its indexes need not match those of types.
    std::vector<std::string> bytes;
    int answer = 0;
    bool throwing = false;

    int getType() override { return ENGINE_PERL; }
    int initialize() override { return 0; }
    int parse() override { return 0; }
    int finalize() override { return 0; }
    // The phase has to be read here, inside the call, because the factory is back at
    // VMRSF_PHASE_NONE by the time it returns. The lists are cleared first, so they describe the
    // latest call alone.
    int callMethod(const char* name, zorLinkedList<zorInterpreterParameter>* parameters) override
    {
        sub = name;
        phase = vmrsf_getProcessLevel();
        types.clear();
        objects.clear();
        bytes.clear();
        // A sub without arguments may come with no list at all; that and an empty list both leave
        // types empty.
        if (parameters != nullptr)
            for (zorNode<zorInterpreterParameter>* n = parameters->getFirst(); n != nullptr; n = n->getNextNodePtr()) {
                zorInterpreterParameter* p = n->getInfo();
                types.push_back(p->getType());
                objects.push_back(p->getObjectValue());
                if (p->getType() == zorInterpreterParameter::PARAM_BINARY)
                    bytes.emplace_back(reinterpret_cast<const char*>(p->getBinaryValue()), p->getBinaryValueLength());
                if (p->getType() == zorInterpreterParameter::PARAM_LONG)
                    bytes.push_back(std::to_string(p->getLongValue()));
            }
        // Thrown as a pointer made with new, so a handler has to catch a zorException pointer. The
        // recording above is already done by then.
        if (throwing)
            throw new zorException(__FILE__, __LINE__, zorException::SCRIPTING_ERROR, zorException::SEVERITY_ERROR,
                                   true, -999, "broken");
        return answer;
    }
};

class zorMethodsFactoryTest : public vmrTempDirTest {};

// Runs one table over both factories. Each row goes through three rounds against the same engine:
// a plain answer that must come back unchanged, a negative answer, and an exception from inside
// the call.
TEST_F(zorMethodsFactoryTest, EachCallbackCallsItsSubInItsPhase)
{
    zorSFMethodsFactory sf;
    zorVisitorMethodsFactory visitor;
    RecordingEngine engine;
    sf.setInterpreterEngine(&engine);
    visitor.setInterpreterEngine(&engine);
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    zorPtocaPage page;
    const unsigned char line[] = {'a', 'b', 'c'};
    typedef zorInterpreterParameter P;
    // initializePage, finalizeDoc and finalize appear once for each factory. For initializePage
    // the expected message also tells the two apart, as the one from sf speaks of a MODCA page.
    struct Case {
        const char* sub;
        int phase;
        std::vector<int> types;
        const char* message;
        // The lambdas capture by reference, so the factories, the document, the page and the line
        // must stay alive while the table is in use.
        std::function<int()> call;
    } cases[] = {
        {"initializeDoc", VMRSF_PHASE_INITIALIZE_DOC, {P::PARAM_DOCUMENT}, "Unable to execute initializeDoc function",
         [&] { return sf.initializeDoc(&doc); }},
        {"isNewPage", VMRSF_PHASE_IS_NEW_PAGE, {P::PARAM_BINARY, P::PARAM_LONG},
         "Unable to execute isNewPage with line data function", [&] { return sf.isNewPage(line, 3); }},
        {"initializePage", VMRSF_PHASE_INITIALIZE_PAGE, {P::PARAM_PAGE},
         "Unable to execute initializePage with MODCA page function", [&] { return sf.initializePage(&page); }},
        {"velmora", VMRSF_PHASE_VELMORA, {}, "Unable to execute velmora function", [&] { return sf.velmora(); }},
        {"finalizePage", VMRSF_PHASE_FINALIZE_PAGE, {}, "Unable to execute finalizePage function",
         [&] { return sf.finalizePage(); }},
        {"finalizeDoc", VMRSF_PHASE_FINALIZE_DOC, {}, "Unable to execute finalizeDoc function",
         [&] { return sf.finalizeDoc(); }},
        {"finalize", VMRSF_PHASE_FINALIZE, {}, "Unable to execute finalize function", [&] { return sf.finalize(); }},
        {"getPresentationOrigin", VMRSF_PHASE_GET_PRESENTATION_ORIGIN, {},
         "Unable to execute getPresentationOrigin function", [&] { return visitor.getPresentationOrigin(); }},
        {"initializePage", VMRSF_PHASE_INITIALIZE_PAGE, {P::PARAM_PAGE}, "Unable to execute initializePage function",
         [&] { return visitor.initializePage(&page); }},
        {"finalizeDoc", VMRSF_PHASE_FINALIZE_DOC, {}, "Unable to execute finalizeDoc function",
         [&] { return visitor.finalizeDoc(); }},
        {"finalize", VMRSF_PHASE_FINALIZE, {}, "Unable to execute finalize function",
         [&] { return visitor.finalize(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " " + c.message);
        // The row before left the answer at -1 and throwing switched on, so both are set again.
        engine.answer = 3;
        engine.throwing = false;
        EXPECT_EQ(3, c.call());
        EXPECT_EQ(c.sub, engine.sub);
        EXPECT_EQ(c.phase, engine.phase);
        EXPECT_EQ(c.types, engine.types);
        EXPECT_EQ(VMRSF_PHASE_NONE, vmrsf_getProcessLevel());
        // A negative answer fails the run with the callback's own message.
        engine.answer = -1;
        EXPECT_EQ(std::string("E088: Scripting Facility Error (rc=-1): ") + c.message,
                  vmrMessageOf(vmrThrown([&] { c.call(); })));
        // A script error thrown from inside the call leaves no phase behind.
        engine.throwing = true;
        // The answer is still -1, but the engine throws before returning it, so the error seen
        // here is the engine's own.
        EXPECT_EQ(88, vmrCodeOf(vmrThrown([&] { c.call(); })));
        EXPECT_EQ(VMRSF_PHASE_NONE, vmrsf_getProcessLevel());
    }
    // Pages reach the script as pages, the line as its bytes and length.
    engine.throwing = false;
    // The loop ends with -1 as the answer, which would make the next two calls throw.
    engine.answer = 0;
    sf.initializePage(&page);
    // The page is converted to zorPage before it becomes a void pointer, because a base class part
    // can lie at another address than the whole object. Comparing with the address of the
    // zorPtocaPage itself could then fail.
    EXPECT_EQ(static_cast<const void*>(static_cast<zorPage*>(&page)), engine.objects[0]);
    sf.isNewPage(line, 3);
    EXPECT_EQ((std::vector<std::string>{"abc", "3"}), engine.bytes);
}

// A missing argument gives a plain -1 as return value, unlike a -1 answered by a script, which is
// thrown as an error.
TEST_F(zorMethodsFactoryTest, MissingArgumentsCallNothingAndNoEngineAnswersZero)
{
    zorSFMethodsFactory sf;
    RecordingEngine engine;
    sf.setInterpreterEngine(&engine);
    const unsigned char line[] = {'a'};
    EXPECT_EQ(-1, sf.initialize(nullptr, nullptr));
    EXPECT_EQ(-1, sf.initializeDoc(nullptr));
    EXPECT_EQ(-1, sf.initializePage(static_cast<zorPtocaPage*>(nullptr)));
    EXPECT_EQ(-1, sf.isNewPage(nullptr, 1));
    // A length of 0 counts as a missing line even though the pointer is valid.
    EXPECT_EQ(-1, sf.isNewPage(line, 0));
    EXPECT_EQ("", engine.sub);
    // Without a script the parsers go on as without a factory: pages append.
    zorSFMethodsFactory none;
    EXPECT_EQ(0, none.velmora());
    EXPECT_EQ(0, none.isNewPage(line, 1));
}

class zorScriptExecutorTest : public vmrTempDirTest {
protected:
    // Writes the script file with the sub t in front of the body. The order matters: Perl runs a
    // BEGIN block while it is still compiling, so a t defined further down would not exist yet. t
    // appends its arguments joined by commas and closes the file each time, so t('velmora', 0)
    // leaves "velmora,0;" in the trace.
    std::string script(const std::string& body)
    {
        std::string file = path("script.pm");
        // The stream is closed when the function returns, so the text is complete on disk before
        // the caller parses it.
        std::ofstream out(file);
        out << "sub t { open(my $f, '>>', '" << path("trace")
            << "') or die; print $f join(',', @_), ';'; close $f; }\n"
            << body;
        return file;
    }
    std::string trace() { return vmrReadFile(path("trace")); }
};

TEST_F(zorScriptExecutorTest, RunsTheScriptsSubsAndEndsItWhenDeleted)
{
    zorPtocaPage page;
    zorDocument doc("DOC", zorDocument::DOC_PAGEWISE);
    const unsigned char line[] = {'x', 'y'};
    // The subs answer with different numbers so that results can be told apart. finalizePage
    // returns an empty list and finalizeDoc is left out, which sets up the two failures below.
    std::string file = script("BEGIN { t('B') }\nEND { t('E') }\n"
                              "sub initializeDoc { t('initializeDoc', ref($_[0])); 0 }\n"
                              "sub initializePage { t('initializePage', ref($_[0])); 0 }\n"
                              "sub isNewPage { t('isNewPage', @_); 4 }\n"
                              "sub velmora { t('velmora', scalar(@_)); 2 }\n"
                              "sub finalizePage { return; }\n");
    {
        // The inner scope destroys the executor before the trace is read, since the END block runs
        // only then.
        zorSFExecutor executor;
        EXPECT_EQ(1, executor.getType());
        // Without an engine the script is refused and not run, so the trace holds a single B from
        // the later parse.
        EXPECT_EQ(-1, executor.parseScript(file.c_str()));
        ASSERT_EQ(0, executor.createScriptEngineAndMethodsFactory());
        EXPECT_EQ(-1, executor.parseScript(nullptr));
        ASSERT_EQ(0, executor.parseScript(file.c_str()));
        zorSFMethodsFactory* f = executor.getSFMethodsFactory();
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(executor.getScriptEngine(), f->getInterpreterEngine());
        EXPECT_EQ(0, f->initializeDoc(&doc));
        EXPECT_EQ(0, f->initializePage(&page));
        EXPECT_EQ(4, f->isNewPage(line, 2));
        EXPECT_EQ(2, f->velmora());
        EXPECT_EQ("E088: Scripting Facility Error (rc=-1): Unable to execute finalizePage function",
                  vmrMessageOf(vmrThrown([&] { f->finalizePage(); })));
        // A missing sub disables the script: later calls run nothing.
        EXPECT_EQ(0u, vmrMessageOf(vmrThrown([&] { f->finalizeDoc(); }))
                          .find("E088: Scripting Facility Error (rc=-999): Undefined subroutine &main::finalizeDoc"));
        // The script's velmora would answer 2 and add a second entry to the trace; neither happens
        // once the script is disabled.
        EXPECT_EQ(65535, f->velmora());
        EXPECT_EQ(VMRSF_PHASE_NONE, vmrsf_getProcessLevel());
    }
    // B comes from parsing and E from the executor's end. finalizePage leaves no entry because its
    // sub does not call t.
    EXPECT_EQ("B;initializeDoc,vmr::Document;initializePage,vmr::Page;isNewPage,xy,2;velmora,0;E;", trace());

    zorVisitorExecutor writer;
    EXPECT_EQ(2, writer.getType());
    ASSERT_EQ(0, writer.createScriptEngineAndMethodsFactory());
    // A file that cannot be parsed is thrown as an error with rc -998, whereas a null name or a
    // missing engine gives a returned -1.
    EXPECT_EQ("E088: Scripting Facility Error (rc=-998): Unable to parse the file nosuch.pm",
              vmrMessageOf(vmrThrown([&] { writer.parseScript("nosuch.pm"); })));
}

TEST_F(zorScriptExecutorTest, PackagesBootWithTheirVersion)
{
    // boot hands on the version it is given, plain gives none, and declared sets the package's own
    // VERSION variable first. barcode calls a bootstrap that does not exist, although vmr::Barcode
    // is a type name.
    std::string file = script("sub boot { return vmr::Page::bootstrap('vmr::Page', $_[0]) ? 1 : 0 }\n"
                              "sub plain { return vmr::Kernel::bootstrap('vmr::Kernel') ? 1 : 0 }\n"
                              "sub declared { $vmr::Text::VERSION = '1.0'; return vmr::Text::bootstrap('vmr::Text') }\n"
                              "sub barcode { return vmr::Barcode::bootstrap('vmr::Barcode') }\n");
    zorSFExecutor executor;
    executor.createScriptEngineAndMethodsFactory();
    executor.parseScript(file.c_str());
    zorInterpreterEngine* engine = executor.getScriptEngine();
    zorInterpreterParameter version(zorInterpreterParameter::PARAM_STRING);
    zorLinkedList<zorInterpreterParameter> arguments(false);
    // The list refers to version itself, so setting a new value later changes what the next call
    // passes without building the list again.
    arguments.add(&version);
    version.setValue("0.01");
    EXPECT_EQ(1, engine->callMethod("boot", &arguments));
    EXPECT_EQ(1, engine->callMethod("plain", nullptr));
    struct Case {
        const char* sub;
        const char* version;
        const char* text;
    } cases[] = {
        {"boot", "0.02", "vmr::Page object version 0.01 does not match bootstrap parameter 0.02"},
        // Versions compare as texts.
        {"boot", "0.010", "vmr::Page object version 0.01 does not match bootstrap parameter 0.010"},
        {"declared", nullptr, "vmr::Text object version 0.01 does not match $vmr::Text::VERSION 1.0"},
        {"barcode", nullptr, "Undefined subroutine &vmr::Barcode::bootstrap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        // Each failure disables its script: a fresh one per case.
        zorSFExecutor fresh;
        fresh.createScriptEngineAndMethodsFactory();
        fresh.parseScript(file.c_str());
        // In the rows without a version the list is not passed, so the null set here does not
        // reach the script.
        version.setValue(c.version);
        std::string message = vmrMessageOf(
            vmrThrown([&] { fresh.getScriptEngine()->callMethod(c.sub, c.version != nullptr ? &arguments : nullptr); }));
        // The text is searched for within the message, which carries the error code and rc in
        // front of it.
        EXPECT_NE(std::string::npos, message.find(c.text)) << message;
    }
}

} // namespace
