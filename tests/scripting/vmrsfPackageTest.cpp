// The script packages as a script sees them: argument counts, refused
// callbacks, script objects, conversions and the model operations.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "vmrTestSupport.h"
#include "vmrsfState.h"
#include "MetainfoComment.h"
#include "zorDocument.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorNOP.h"
#include "zorPERLEngine.h"
#include "zorVelmora.h"

namespace {

// A script whose sub probe evaluates a Perl expression with $c bound to the
// object handed in, and writes what came of it to a trace: the value (or
// "undef"), "die:" and the message, and "warn:" and each warning, without the
// script's file and line the interpreter appends.
class vmrsfPackageTest : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        std::string file = path("probe.pm");
        std::ofstream(file)
            << "BEGIN { vmr::Config::bootstrap('vmr::Config'); vmr::Kernel->bootstrap; vmr::NOP->bootstrap; vmr::Comment->bootstrap; vmr::Index->bootstrap }\n"
               "sub clean { my $m = shift; $m =~ s/ at \\(eval \\d+\\) line \\d+\\.\\n\\z//; "
               "$m =~ s/ at .* line \\d+\\.\\n\\z//; $m }\n"
               "sub probe { my ($c, $code) = @_; my $out = '';\n"
               "  local $SIG{__WARN__} = sub { $out .= 'warn:' . clean($_[0]) . ';' };\n"
               "  my $r = eval $code; $out .= $@ ne '' ? 'die:' . clean($@) : defined $r ? $r : 'undef';\n"
               "  open(my $f, '>', '" << path("trace") << "') or die; print $f $out; close $f; return 1 }\n";
        engine.setFilename(file.c_str());
        engine.initialize();
        ASSERT_EQ(0, engine.parse());
    }
    void TearDown() override
    {
        vmrsf_setProcessLevel(VMRSF_PHASE_NONE);
        engine.finalize();
        vmrTempDirTest::TearDown();
    }
    // Runs the expression in a callback with the object as $c.
    std::string probe(int phase, const std::string& code, zorInterpreterParameter::eParamType type, void* object)
    {
        zorInterpreterParameter self(type);
        self.setObjectValue(object);
        zorInterpreterParameter text(zorInterpreterParameter::PARAM_STRING);
        text.setValue(code.c_str());
        zorLinkedList<zorInterpreterParameter> parameters(false);
        parameters.add(&self);
        parameters.add(&text);
        vmrsf_setProcessLevel(phase);
        engine.callMethod("probe", &parameters);
        vmrsf_setProcessLevel(VMRSF_PHASE_NONE);
        std::ifstream in(path("trace"));
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    zorPERLEngine engine;
};

struct Case {
    int phase;
    const char* code;
    const char* result;
};

TEST_F(vmrsfPackageTest, ConfigReadsAndSetsTheRunsOptions)
{
    zorIni settings;
    const Case cases[] = {
        {VMRSF_PHASE_INITIALIZE, "$c->setAttribute('ScriptArgument', 'a b'); $c->getScriptArgs", "a b"},
        {VMRSF_PHASE_INITIALIZE_DOC, "$c->setAttribute('OutputFilePath', 'out'); $c->getOutputFilePath", "out"},
        {VMRSF_PHASE_INITIALIZE, "$c->getAttribute('OutputFilePath')", "out"},
        {VMRSF_PHASE_FINALIZE, "defined $c->getIndexFilePath ? 'set' : 'unset'", "unset"},
        {VMRSF_PHASE_FINALIZE, "$c->getAttribute('NoSuchOption')", "undef"},
        {VMRSF_PHASE_INITIALIZE, "$c->setAttribute('NoSuchOption', 'x'); $c->getScriptArgs", "a b"},
        {VMRSF_PHASE_FINALIZE, "$c->getLogicalLocationAsString('nowhere')", "undef"},
        {VMRSF_PHASE_INITIALIZE, "$c->setAutoSplit('0.0'); $c->getAttribute('AutoSplit')", "on"},
        {VMRSF_PHASE_INITIALIZE, "$c->setAutoSplit(''); $c->getAttribute('AutoSplit')", "off"},
        // Refused names and callbacks, wrong counts.
        {VMRSF_PHASE_INITIALIZE, "$c->setAttribute('scriptprocedure', 'x.pm')",
         "die:Error! \"Config->setAttribute\" call is invalid for attrubute \"ScriptProcedure\""},
        {VMRSF_PHASE_FINALIZE_PAGE, "$c->setAutoSplit(1)",
         "die:Error! \"Config->setAutoSplit\" call is invalid in finalizePage"},
        {VMRSF_PHASE_FINALIZE, "$c->setAttribute('a', 'b')",
         "die:Error! \"Config->setAttribute\" call is invalid in finalize"},
        {VMRSF_PHASE_NONE, "$c->setAutoSplit(1)", "undef"},
        {VMRSF_PHASE_INITIALIZE, "$c->setAttribute('a')",
         "die:Usage: vmr::Config::setAttribute(THIS, pcAttributeNamePar, pcAttributeValuePar)"},
        // The count wins over the phase, the phase over THIS.
        {VMRSF_PHASE_FINALIZE, "vmr::Config::setAutoSplit()", "die:Usage: vmr::Config::setAutoSplit(THIS, bAutoSplitPar)"},
        {VMRSF_PHASE_FINALIZE, "vmr::Config::setAutoSplit('abc', 1)",
         "die:Error! \"Config->setAutoSplit\" call is invalid in finalize"},
        // Bad THIS: a plain text, an unblessed reference, a forged address,
        // a blessed array.
        {VMRSF_PHASE_INITIALIZE, "vmr::Config::getAttribute('abc', 'AutoSplit')",
         "warn:vmr::Config::getAttribute() -- THIS is not a blessed SV reference;undef"},
        {VMRSF_PHASE_INITIALIZE, "vmr::Config::getScriptArgs(\\1)",
         "warn:vmr::Config::getScriptArgs() -- THIS is not a blessed SV reference;undef"},
        {VMRSF_PHASE_INITIALIZE, "vmr::Config::getScriptArgs(bless \\(my $x = 0x41414141), 'vmr::Config')",
         "warn:vmr::Config::getScriptArgs() -- THIS is not a blessed SV reference;undef"},
        {VMRSF_PHASE_INITIALIZE, "vmr::Config::setAttribute(bless([], 'vmr::Config'), 'ScriptArgument', 'z')",
         "warn:vmr::Config::setAttribute() -- THIS is not a blessed SV reference;undef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_CONFIG, &settings));
    }
    EXPECT_STREQ("a b", settings.getScriptArgs());
}

TEST_F(vmrsfPackageTest, AnObjectOfAnotherKindOrGoneIsRefused)
{
    int notSettings = 0;
    EXPECT_EQ("warn:vmr::Config::getScriptArgs() -- THIS is not a blessed SV reference;undef",
              probe(VMRSF_PHASE_INITIALIZE, "$c->getScriptArgs", zorInterpreterParameter::PARAM_CONFIG, &notSettings));
    auto* settings = new zorIni();
    settings->setAttribute("ScriptArgument", "kept", false);
    EXPECT_EQ("kept", probe(VMRSF_PHASE_INITIALIZE, "$main::kept = $c; $c->getScriptArgs",
                            zorInterpreterParameter::PARAM_CONFIG, settings));
    delete settings;
    EXPECT_EQ("warn:vmr::Config::getScriptArgs() -- THIS is not a blessed SV reference;undef",
              probe(VMRSF_PHASE_INITIALIZE, "$main::kept->getScriptArgs", zorInterpreterParameter::PARAM_INT, nullptr));
}

TEST_F(vmrsfPackageTest, KernelReadsTheStateOfTheRun)
{
    zorVelmora kernel;
    const Case cases[] = {
        {VMRSF_PHASE_INITIALIZE, "defined $c->getSpoolFilename ? 'named' : 'none'", "none"},
        {VMRSF_PHASE_INITIALIZE, "$c->getLastErrorMessage", "undef"},
        {VMRSF_PHASE_NONE, "$c->getExitStatus", "0"},
        {VMRSF_PHASE_FINALIZE, "(grep { /^Script Library/ } split /\\n/, $c->getVersionAll)[0] =~ /V2\\.2$/ ? 'ok' : 'no'",
         "ok"},
        {VMRSF_PHASE_FINALIZE, "$c->getVersion eq vmr::Kernel::getVersion($c) ? 'same' : 'differs'", "same"},
        {VMRSF_PHASE_FINALIZE, "$c->getExitStatus(1)", "die:Usage: vmr::Kernel::getExitStatus(THIS)"},
        {VMRSF_PHASE_FINALIZE, "vmr::Kernel::getVersionAll(undef)",
         "warn:vmr::Kernel::getVersionAll() -- THIS is not a blessed SV reference;undef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_KERNEL, &kernel));
    }
    kernel.setInputFilename("in.afp");
    kernel.setExitStatus(-23);
    kernel.setLastErrorMessage("E023: broken");
    EXPECT_EQ("in.afp|-23|E023: broken",
              probe(VMRSF_PHASE_FINALIZE, "join '|', $c->getSpoolFilename, $c->getExitStatus, $c->getLastErrorMessage",
                    zorInterpreterParameter::PARAM_KERNEL, &kernel));
}

TEST_F(vmrsfPackageTest, NOPKeepsTextAndEBCDICInStep)
{
    const Case cases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::NOP->new; join '|', map { defined $_ ? $_ : 'u' } "
                                      "$n->getValue, $n->getLength, $n->getEBCDICValue",
         "u|0|u"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::NOP->new; $n->setValue('ABC'); "
                                      "join '|', $n->getValue, $n->getLength, unpack('H*', $n->getEBCDICValue)",
         "ABC|3|c1c2c3"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::NOP->new; $n->setEBCDICValue(\"\\xC1\\xC2\\xC3\", 3); "
                                      "join '|', $n->getValue, $n->getLength",
         "ABC|3"},
        // A shorter length keeps the first bytes; a longer one stops at the
        // end of the string.
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::NOP->new; $n->setEBCDICValue(\"\\xC1\\xC2\\xC3\", 2); $n->getValue",
         "AB"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::NOP->new; $n->setEBCDICValue(\"\\xC1\", 99); "
                                      "join '|', $n->getValue, $n->getLength",
         "A|1"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::NOP->new; $n->setEBCDICValue('x', -1)",
         "die:vmr::NOP::setEBCDICValue() -- negative length -1"},
        // An empty value clears both forms.
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::NOP->new; $n->setValue('ABC'); $n->setValue(''); "
                                      "join '|', $n->getValue, $n->getLength, defined $n->getEBCDICValue ? 'b' : 'u'",
         "|0|u"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::NOP->new; $n->setValue('ABC'); $n->setEBCDICValue('', 0); "
                                      "join '|', $n->getValue, $n->getLength",
         "|0"},
        {VMRSF_PHASE_INITIALIZE, "vmr::NOP->new->setEBCDICValue('a', 1)",
         "die:Error! \"NOP->setEBCDICValue\" call is invalid in initialize"},
        {VMRSF_PHASE_INITIALIZE_DOC, "vmr::NOP->new->getEBCDICValue",
         "die:Error! \"NOP->getEBCDICValue\" call is invalid in initializeDoc"},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::NOP->new", "die:Error! \"NOP->new\" call is invalid in finalizeDoc"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "vmr::NOP->new->getValue(1)", "die:Usage: vmr::NOP::getValue(THIS)"},
    };
    int unused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }
}

TEST_F(vmrsfPackageTest, NOPRemoveTakesItOutOfItsDocument)
{
    zorDocument document;
    zorNOP* nops[3] = {new zorNOP("one"), new zorNOP("two"), new zorNOP("three")};
    for (zorNOP* nop : nops)
        document.addNOP(nop);
    std::string handle = "bless(\\(my $x = " + std::to_string(reinterpret_cast<uintptr_t>(nops[1])) + "), 'vmr::NOP')";
    EXPECT_EQ("undef", probe(VMRSF_PHASE_INITIALIZE_PAGE, "$main::two = " + handle + "; $main::two->remove",
                             zorInterpreterParameter::PARAM_INT, nullptr));
    std::string left;
    for (zorNode<zorNOP>* n = document.getNOPList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
        left += n->getInfo()->getValue() + std::string(";");
    EXPECT_EQ("one;three;", left);
    // The removed NOP is gone: its handle is refused.
    EXPECT_EQ("warn:vmr::NOP::getValue() -- THIS is not a blessed SV reference;undef",
              probe(VMRSF_PHASE_INITIALIZE_PAGE, "$main::two->getValue", zorInterpreterParameter::PARAM_INT, nullptr));
}

TEST_F(vmrsfPackageTest, CommentKeepsTextAndEBCDIC)
{
    const Case cases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::Comment->new; join '|', map { defined $_ ? $_ : 'u' } "
                                      "$n->getValue, $n->getLength, $n->getEBCDICValue",
         "u|0|u"},
        {VMRSF_PHASE_INITIALIZE, "my $n = vmr::Comment->new; $n->setValue('ABC'); "
                                 "join '|', $n->getValue, $n->getLength",
         "ABC|3"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::Comment->new; $n->setEBCDICValue(\"\\xC1\\xC2\\xC3\", 2); "
                                      "join '|', $n->getValue, $n->getLength, unpack('H*', $n->getEBCDICValue)",
         "AB|2|c1c2"},
        // An empty text clears both forms.
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $n = vmr::Comment->new; $n->setValue('ABC'); $n->setValue(''); "
                                      "join '|', map { defined $_ ? $_ : 'u' } $n->getValue, $n->getLength, "
                                      "$n->getEBCDICValue",
         "u|0|u"},
        {VMRSF_PHASE_INITIALIZE_DOC, "vmr::Comment->new->getEBCDICValue",
         "die:Error! \"Comment->getEBCDICValue\" call is invalid in initializeDoc"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "vmr::Comment->new->remove; 'kept'", "kept"},
        // A comment given where a NOP is taken.
        {VMRSF_PHASE_INITIALIZE_PAGE, "vmr::NOP::getValue(vmr::Comment->new)",
         "warn:vmr::NOP::getValue() -- THIS is not a blessed SV reference;undef"},
    };
    int unused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }
}

TEST_F(vmrsfPackageTest, CommentRemoveDeletesThisComment)
{
    zorDocument document;
    auto* first = new de::tovi::ips::metainfo::Comment("one");
    auto* second = new de::tovi::ips::metainfo::Comment("two");
    document.addComment(first);
    document.addComment(second);
    std::string handle = "bless(\\(my $x = " + std::to_string(reinterpret_cast<uintptr_t>(first)) + "), 'vmr::Comment')";
    EXPECT_EQ("undef", probe(VMRSF_PHASE_INITIALIZE_PAGE, handle + "->remove", zorInterpreterParameter::PARAM_INT, nullptr));
    auto* list = document.getCommentList();
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, list->getFirst());
    EXPECT_STREQ("two", list->getFirst()->getInfo()->getValue());
    EXPECT_EQ(nullptr, list->getFirst()->getNextNode());
}

TEST_F(vmrsfPackageTest, IndexEntriesKeepNamesAndValuesInStep)
{
    const Case cases[] = {
        {VMRSF_PHASE_INITIALIZE_DOC, "my $i = vmr::Index->new; join '|', map { defined $_ ? $_ : 'u' } $i->getName, "
                                     "$i->getValue, $i->getIndexedObjectName, $i->getSequenceNumber, "
                                     "$i->getLevelNumber, $i->getIndexedObjectType",
         "u|u|u|0|0|1"},
        {VMRSF_PHASE_FINALIZE_PAGE, "my $i = vmr::Index->new; $i->setName('ABC'); "
                                    "join '|', unpack('H*', $i->getEBCDICName), $i->getNameLength",
         "c1c2c3|3"},
        {VMRSF_PHASE_FINALIZE_PAGE, "my $i = vmr::Index->new; $i->setEBCDICValue(\"\\xC1\\x00\\xC2\", 3); "
                                    "join '|', unpack('H*', $i->getEBCDICValue), $i->getValueLength",
         "c100c2|3"},
        {VMRSF_PHASE_FINALIZE_PAGE, "my $i = vmr::Index->new; $i->setEBCDICName(\"\\xC1\\xC2\\xC3\", 2); "
                                    "join '|', $i->getName, $i->getNameLength",
         "AB|2"},
        {VMRSF_PHASE_FINALIZE_PAGE, "my $i = vmr::Index->new; $i->setValue('x'); $i->setValue(''); "
                                    "join '|', $i->getValue, $i->getValueLength, defined $i->getEBCDICValue ? 'b' : 'u'",
         "|0|u"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $i = vmr::Index->new; $i->setName('ABC'); $i->getEBCDICName",
         "die:Error! \"Index->getEBCDICName\" call is invalid in initializePage"},
        {VMRSF_PHASE_INITIALIZE, "vmr::Index->new->setEBCDICName('a', 1)",
         "die:Error! \"Index->setEBCDICName\" call is invalid in initialize"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $i = vmr::Index->new; $i->setSequenceNumber(7); $i->setLevelNumber('3'); "
                                      "$i->getSequenceNumber . '/' . $i->getLevelNumber",
         "7/3"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "vmr::Index->new->remove; 'kept'", "kept"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "vmr::Index::getName(vmr::Comment->new)",
         "warn:vmr::Index::getName() -- THIS is not a blessed SV reference;undef"},
    };
    int unused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }
}

TEST_F(vmrsfPackageTest, IndexRemoveTakesTheEntryOutOfItsIndex)
{
    zorPagePageGroupIndex index("grp", OBJECT_PAGE_GROUP);
    index.addAttribute("a", "1");
    index.addAttribute("b", "2");
    index.addAttribute("c", "3");
    zorAttributeElement* middle = index.getAttributeList()->getFirst()->getNextNodePtr()->getInfo();
    std::string handle = "bless(\\(my $x = " + std::to_string(reinterpret_cast<uintptr_t>(middle)) + "), 'vmr::Index')";
    EXPECT_EQ("grp", probe(VMRSF_PHASE_INITIALIZE_PAGE, handle + "->getIndexedObjectName",
                           zorInterpreterParameter::PARAM_INT, nullptr));
    EXPECT_EQ("undef", probe(VMRSF_PHASE_INITIALIZE_PAGE, handle + "->remove", zorInterpreterParameter::PARAM_INT, nullptr));
    std::string left;
    for (zorNode<zorAttributeElement>* n = index.getAttributeList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
        left += n->getInfo()->getAttributeName() + std::string(";");
    EXPECT_EQ("a;c;", left);
}

} // namespace
