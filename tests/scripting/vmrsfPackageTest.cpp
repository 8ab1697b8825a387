// The script packages as a script sees them: argument counts, refused
// callbacks, script objects, conversions and the model operations.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "vmrScriptProbe.h"
#include "vmrTestSupport.h"
#include "vmrsfState.h"
#include "MetainfoComment.h"
#include "MetainfoTag.h"
#include "zorContainerObject.h"
#include "zorContentBlock.h"
#include "zorDocumentWriter.h"
#include "zorDocument.h"
#include "zorGlobalDSPool.h"
#include "zorGlobalRes.h"
#include "zorIndexEntries.h"
#include "zorIni.h"
#include "zorNOP.h"
#include "zorMediumMap.h"
#include "zorPERLEngine.h"
#include "zorResOverlay.h"
#include "zorResPSEG.h"
#include "zorUserData.h"
#include "zorVelmora.h"
#include "velmora.h"

namespace {

// Each case runs one expression through the probe script (every package
// booted) with the object handed in as $c.
class vmrsfPackageTest : public vmrScriptProbe
{
};

using Case = vmrProbeCase;

// Drives the Config package with one settings object that all rows share. A row's text is the
// snippet's value, with "undef" for an undefined one; a die is reported as "die:" and its message,
// a warning as "warn:" and its text in front of the value. Expected messages are compared whole,
// so a change of wording in a package must be repeated here.
TEST_F(vmrsfPackageTest, ConfigReadsAndSetsTheRunsOptions)
{
    // This object must outlive the table: the options that early rows set are read by later rows
    // and once more in C++ after the loop.
    zorIni settings;
    // Row order matters. The first row sets ScriptArgument to "a b", and the row that sets an
    // unknown option expects to find it still there; the second row sets OutputFilePath, which the
    // third reads back in another callback. The setAutoSplit rows follow Perl's truth rules: the
    // string '0.0' is true and gives "on", the empty string is false and gives "off". The name
    // 'scriptprocedure' is refused in any case of letters, and the message spells it
    // ScriptProcedure.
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
        // The rows share one source line for their check, so without this trace a failure would
        // not tell which snippet it belongs to.
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_CONFIG, &settings));
    }
    // Looks at the object itself, past the script layer. The last row tried to set ScriptArgument
    // to "z" through a blessed array; had that call reached the settings in spite of its warning,
    // the value here would be "z".
    EXPECT_STREQ("a b", settings.getScriptArgs());
}

// Shows that the test of THIS goes by the object behind the reference and not by the package name
// alone. Both references here are blessed as Config: one holds the address of something that was
// never a settings object, the other the address of one that has been deleted.
TEST_F(vmrsfPackageTest, AnObjectOfAnotherKindOrGoneIsRefused)
{
    // An int handed over under the Config parameter type. The snippet gets a $c that looks right,
    // and the refusal has to come from the address, which belongs to no settings object.
    int notSettings = 0;
    EXPECT_EQ("warn:vmr::Config::getScriptArgs() -- THIS is not a blessed SV reference;undef",
              probe(VMRSF_PHASE_INITIALIZE, "$c->getScriptArgs", zorInterpreterParameter::PARAM_CONFIG, &notSettings));
    // Made on the heap so that the test can end its life between two probes while the script still
    // holds the reference.
    auto* settings = new zorIni();
    settings->setAttribute("ScriptArgument", "kept", false);
    // Storing $c in the package variable $main::kept carries it over to the next probe call, since
    // a "my" variable would end with its snippet. That the getter answers "kept" here shows the
    // reference was good before the delete.
    EXPECT_EQ("kept", probe(VMRSF_PHASE_INITIALIZE, "$main::kept = $c; $c->getScriptArgs",
                            zorInterpreterParameter::PARAM_CONFIG, settings));
    // From here on $main::kept holds the address of freed memory. The call below must be refused
    // by looking the address up, without reading what it points to.
    delete settings;
    // This snippet does not use $c, so the probe gets a null int; the stale reference comes from
    // $main::kept alone.
    EXPECT_EQ("warn:vmr::Config::getScriptArgs() -- THIS is not a blessed SV reference;undef",
              probe(VMRSF_PHASE_INITIALIZE, "$main::kept->getScriptArgs", zorInterpreterParameter::PARAM_INT, nullptr));
}

// Reads a fresh kernel object first and the same object with values set afterwards. The order
// cannot be turned round, because the table expects no spool file name, no error message and exit
// status 0.
TEST_F(vmrsfPackageTest, KernelReadsTheStateOfTheRun)
{
    zorVelmora kernel;
    // The row on getVersionAll splits the text into lines, takes the first that starts with
    // "Script Library" and wants it to end in V2.2, so a new version of the script library means a
    // change here. The row on getVersion calls the method once as a method and once as a plain
    // function, which must give the same text.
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
    // Set only now, after the rows that need them empty. The three values then come back through
    // three different getters in one snippet, and the negative exit status must keep its sign.
    kernel.setInputFilename("in.afp");
    kernel.setExitStatus(-23);
    kernel.setLastErrorMessage("E023: broken");
    EXPECT_EQ("in.afp|-23|E023: broken",
              probe(VMRSF_PHASE_FINALIZE, "join '|', $c->getSpoolFilename, $c->getExitStatus, $c->getLastErrorMessage",
                    zorInterpreterParameter::PARAM_KERNEL, &kernel));
}

// A NOP holds its value as text and as EBCDIC, and setting either form must renew the other. The
// bytes C1 C2 C3 are the letters ABC in EBCDIC, so each row can set one form and read the other.
TEST_F(vmrsfPackageTest, NOPKeepsTextAndEBCDICInStep)
{
    // Each row makes its own NOP, so the rows do not depend on each other. The length given to
    // setEBCDICValue is an upper limit: of three bytes a length of 2 keeps "AB", and of one byte a
    // length of 99 keeps "A" with length 1. A negative length dies instead of being cut to zero.
    // After a clear the text joins as nothing, the length is 0 and the EBCDIC form is undefined.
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
    // The snippets make their own objects and never touch $c; the probe still wants a parameter,
    // and this int fills that place.
    int unused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }
}

// Takes the middle one of three NOPs out, so that both neighbours have to be linked to each other.
// Removing the first or the last would test only one side of the list.
TEST_F(vmrsfPackageTest, NOPRemoveTakesItOutOfItsDocument)
{
    zorDocument document;
    // The addresses are kept in an array because the second one is needed to build a script
    // reference by hand. After the remove below nops[1] must not be used any more.
    zorNOP* nops[3] = {new zorNOP("one"), new zorNOP("two"), new zorNOP("three")};
    for (zorNOP* nop : nops)
        document.addNOP(nop);
    // Builds the script's view of an object that C++ made: a blessed reference to a scalar that
    // holds the object's address as a decimal number. The number has to be the address of this
    // very object, or the test of THIS refuses it.
    std::string handle = "bless(\\(my $x = " + std::to_string(reinterpret_cast<uintptr_t>(nops[1])) + "), 'vmr::NOP')";
    // The reference goes into $main::two so that a later probe can use it again after the NOP is
    // gone. The remove itself gives no value, hence "undef"; a refusal would show up as a warning
    // in front of it.
    EXPECT_EQ("undef", probe(VMRSF_PHASE_INITIALIZE_PAGE, "$main::two = " + handle + "; $main::two->remove",
                             zorInterpreterParameter::PARAM_INT, nullptr));
    std::string left;
    // Walks the document's own list instead of asking a script, so the result shows the model and
    // not what the script layer believes. Each value gets a semicolon, which makes a lost, doubled
    // or swapped NOP visible in the one string compared below.
    for (zorNode<zorNOP>* n = document.getNOPList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
        left += n->getInfo()->getValue() + std::string(";");
    EXPECT_EQ("one;three;", left);
    // The removed NOP is gone: its handle is refused.
    EXPECT_EQ("warn:vmr::NOP::getValue() -- THIS is not a blessed SV reference;undef",
              probe(VMRSF_PHASE_INITIALIZE_PAGE, "$main::two->getValue", zorInterpreterParameter::PARAM_INT, nullptr));
}

// Comments follow the same two-form rule as NOPs, with one difference: after an empty text
// getValue answers undef, so the row expects "u|0|u", the same as a comment just made.
TEST_F(vmrsfPackageTest, CommentKeepsTextAndEBCDIC)
{
    // Rows make their own comments. The row with setEBCDICValue gives three bytes and the length
    // 2, and all three getters must agree on the cut: text "AB", length 2, bytes c1c2. Calling
    // remove on a comment that belongs to no document must do no harm, which the value 'kept'
    // after it shows. The last row hands a live script object of another kind to a NOP method and
    // expects a refusal.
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

// Removes the first of two comments by its own reference. With the second one left at the head of
// the list, a remove that took the newest comment, or the one a walk last stood on, would be
// noticed.
TEST_F(vmrsfPackageTest, CommentRemoveDeletesThisComment)
{
    zorDocument document;
    auto* first = new de::tovi::ips::metainfo::Comment("one");
    auto* second = new de::tovi::ips::metainfo::Comment("two");
    document.addComment(first);
    document.addComment(second);
    // Only the first comment gets a reference. Its address is read while the object still lives;
    // the pointer is not used after the remove.
    std::string handle = "bless(\\(my $x = " + std::to_string(reinterpret_cast<uintptr_t>(first)) + "), 'vmr::Comment')";
    EXPECT_EQ("undef", probe(VMRSF_PHASE_INITIALIZE_PAGE, handle + "->remove", zorInterpreterParameter::PARAM_INT, nullptr));
    auto* list = document.getCommentList();
    ASSERT_NE(nullptr, list);
    // These assertions stop the test before the lines below follow a null list or node, so an
    // empty list is reported as a failure and not as a crash.
    ASSERT_NE(nullptr, list->getFirst());
    EXPECT_STREQ("two", list->getFirst()->getInfo()->getValue());
    // With "two" at the head and nothing after it, exactly one comment is left.
    EXPECT_EQ(nullptr, list->getFirst()->getNextNode());
}

// Index entries keep a name and a value, each as text and EBCDIC with a length. The rows check
// that the pairs stay in step and that the EBCDIC getters of the name answer in finalizePage but
// are refused in initializePage, where the setter is already allowed.
TEST_F(vmrsfPackageTest, IndexEntriesKeepNamesAndValuesInStep)
{
    // A new entry has no texts, sequence and level number 0 and object type 1. The value C1 00 C2
    // has a zero byte in the middle and must come back as three bytes, so the length has to travel
    // with the data and cannot be found by looking for the end of a string. The level given as the
    // string '3' reads back as the number 3.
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

// Removes an entry that the model made, not the script. The reference is built from the address of
// an element inside the index's own list.
TEST_F(vmrsfPackageTest, IndexRemoveTakesTheEntryOutOfItsIndex)
{
    // The object name given here is what getIndexedObjectName must find later: an entry does not
    // get the name itself but answers with that of the index that holds it.
    zorPagePageGroupIndex index("grp", OBJECT_PAGE_GROUP);
    index.addAttribute("a", "1");
    index.addAttribute("b", "2");
    index.addAttribute("c", "3");
    // The first node is "a" and its successor "b", so this is the middle of the three entries. The
    // address must be taken before the remove, since the entry leaves the list with it.
    zorAttributeElement* middle = index.getAttributeList()->getFirst()->getNextNodePtr()->getInfo();
    std::string handle = "bless(\\(my $x = " + std::to_string(reinterpret_cast<uintptr_t>(middle)) + "), 'vmr::Index')";
    // Asked before the remove, while the entry still has its index; an entry made by a script and
    // held by none answers undef to the same call, as the test above shows.
    EXPECT_EQ("grp", probe(VMRSF_PHASE_INITIALIZE_PAGE, handle + "->getIndexedObjectName",
                           zorInterpreterParameter::PARAM_INT, nullptr));
    EXPECT_EQ("undef", probe(VMRSF_PHASE_INITIALIZE_PAGE, handle + "->remove", zorInterpreterParameter::PARAM_INT, nullptr));
    std::string left;
    for (zorNode<zorAttributeElement>* n = index.getAttributeList()->getFirst(); n != nullptr; n = n->getNextNodePtr())
        left += n->getInfo()->getAttributeName() + std::string(";");
    // Both neighbours are still there and in their old order, so the list was joined again across
    // the gap.
    EXPECT_EQ("a;c;", left);
}

// Runs the Document package against one document that collects what the rows add. It covers names,
// the walk through the lists, the callbacks in which a method is allowed and the rule that an
// object has one holder.
TEST_F(vmrsfPackageTest, DocumentNamesReadsAndAdditions)
{
    zorDocument document;
    // Set before the table because a row reads it back. The script asks for 'moddate' in small
    // letters and gets the value, while 'ModificationDate' is not a name the document knows and
    // gives undef.
    document.addProperty(zorDocument::PROP_MODDATE, "D:2026");
    // Rows build on each other, so keep their order. The simple file name is the output file name
    // cut at its last dot: out/doc.1.pdf gives out/doc.1, out.d/report gives out, and report has
    // no dot and stays whole. The row that hands getFirstComment back to addComment needs the
    // comments c1 and c2 added by an earlier row; with an empty list it would be refused for
    // another reason. Outside any callback the phase message ends after "in ".
    const Case cases[] = {
        {VMRSF_PHASE_INITIALIZE_DOC, "$c->setOutputFilename('out/doc.1.pdf'); "
                                     "join '|', $c->getOutputFilename, $c->getSimpleFilename",
         "out/doc.1.pdf|out/doc.1"},
        {VMRSF_PHASE_VELMORA, "$c->setOutputFilename('out.d/report'); $c->getSimpleFilename", "out"},
        {VMRSF_PHASE_NONE, "$c->setOutputFilename('report'); $c->getSimpleFilename", "report"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$c->setName('inv'); $c->setSimpleResourceGroupName('rg'); "
                                      "join '|', $c->getName, $c->getSimpleResourceGroupName, $c->getId",
         "inv|rg|0"},
        {VMRSF_PHASE_FINALIZE_PAGE, "join '|', map { defined $_ ? $_ : 'u' } $c->getProperty('moddate'), "
                                    "$c->getProperty('ModificationDate'), $c->getMetaDataStream",
         "D:2026|u|u"},
        // Size, pages and output buffer are there once the document is written.
        {VMRSF_PHASE_FINALIZE_DOC, "join '|', map { defined $_ ? $_ : 'u' } $c->getSize, $c->getPageCount, "
                                   "$c->getOutputBuffer, $c->getOutputBufferLength, $c->getFirstPage",
         "0|0|u|0|u"},
        {VMRSF_PHASE_INITIALIZE_DOC, "$c->getSize", "die:Error! \"Document->getSize\" call is invalid in initializeDoc"},
        {VMRSF_PHASE_NONE, "vmr::Document::getSize(undef)", "die:Error! \"Document->getSize\" call is invalid in "},
        {VMRSF_PHASE_INITIALIZE, "$c->getName", "die:Error! \"Document->getName\" call is invalid in initialize"},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::Document::addNOP($c, 1)",
         "die:Error! \"Document->addNOP\" call is invalid in finalizeDoc"},
        {VMRSF_PHASE_INITIALIZE_DOC, "$c->addBookmark", "die:Usage: vmr::Document::addBookmark(THIS, pcNamePar, pcValuePar = NULL)"},
        // User data: added with 1, found by id without regard to case, walked
        // round: first, second, undef, first again.
        {VMRSF_PHASE_INITIALIZE_DOC, "my @r; for my $id ('KEY', 'two') { my $u = vmr::UserData->new; $u->setId($id); "
                                     "push @r, $c->addUserData($u) } "
                                     "push @r, map { defined $_ ? $_->getId : 'u' } $c->getNextUserData, "
                                     "$c->getNextUserData, $c->getNextUserData, $c->getNextUserData, "
                                     "$c->getUserData('Key'), $c->getUserData('none'); join '|', @r",
         "1|1|KEY|two|u|KEY|KEY|u"},
        {VMRSF_PHASE_INITIALIZE_DOC, "my $n = vmr::NOP->new; $n->setValue('x'); join '|', $c->addNOP($n), "
                                     "$c->addBookmark('Part', 'A'), $n->getValue",
         "0|0|x"},
        // Comments walk round like user data.
        {VMRSF_PHASE_INITIALIZE_DOC, "for my $v ('c1', 'c2') { my $m = vmr::Comment->new; $m->setValue($v); "
                                     "$c->addComment($m) } join '|', map { defined $_ ? $_->getValue : 'u' } "
                                     "$c->getNextComment, $c->getNextComment, $c->getNextComment, $c->getNextComment",
         "c1|c2|u|c1"},
        {VMRSF_PHASE_INITIALIZE_DOC, "my $b = vmr::Bookmark->new; $b->setTitle('t'); $c->addBookmarkN($b); "
                                     "$c->getFirstBookmark->getTitle",
         "t"},
        // An object handed over once cannot be handed over again, nor one
        // the document gave out.
        {VMRSF_PHASE_INITIALIZE_DOC, "my $u = vmr::UserData->new; $c->addUserData($u); $c->addUserData($u)",
         "warn:vmr::Document::addUserData() -- pmUserDataPar already has a holder;undef"},
        {VMRSF_PHASE_INITIALIZE_DOC, "$c->addComment($c->getFirstComment)",
         "warn:vmr::Document::addComment() -- pmCommentPar already has a holder;undef"},
        {VMRSF_PHASE_INITIALIZE_DOC, "$c->addNOP(vmr::Comment->new)",
         "warn:vmr::Document::addNOP() -- pmNOPPar is not a blessed SV reference;undef"},
        {VMRSF_PHASE_INITIALIZE_DOC, "$c->addPage(vmr::NOP->new, 1)",
         "warn:vmr::Document::addPage() -- pmPagePar is not a blessed SV reference;undef"},
        {VMRSF_PHASE_INITIALIZE_DOC, "$c->addAttachment('a.txt', 'd'); 'ok'", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_DOCUMENT, &document));
    }
    // The table's last row only answers "ok", so the attachment list is checked here for having
    // been made at all.
    ASSERT_NE(nullptr, document.getAttachmentsList());
    ASSERT_NE(nullptr, document.getNOPList());
    // Three rows name addNOP, but only one adds: the call in finalizeDoc is refused by its phase,
    // and the one with a comment by the kind of object. A count of 1 shows that neither refused
    // call left anything behind.
    EXPECT_EQ(1, document.getNOPList()->getCount());
}

// The same rule for documents as for the settings: a reference that outlives its object is
// refused.
TEST_F(vmrsfPackageTest, ADocumentGoneIsRefused)
{
    auto* document = new zorDocument();
    // The document has no name yet, so "undef" is the right answer here and comes without a
    // warning. That missing warning is what tells this living document from the deleted one below.
    EXPECT_EQ("undef", probe(VMRSF_PHASE_INITIALIZE_DOC, "$main::doc = $c; $c->getName",
                             zorInterpreterParameter::PARAM_DOCUMENT, document));
    delete document;
    EXPECT_EQ("warn:vmr::Document::getName() -- THIS is not a blessed SV reference;undef",
              probe(VMRSF_PHASE_INITIALIZE_DOC, "$main::doc->getName", zorInterpreterParameter::PARAM_INT, nullptr));
}

// Checks the user data object alone first, then follows two of them through a document and the
// default writer to the disk, to see which of them become files.
TEST_F(vmrsfPackageTest, UserDataIsStoredBesideTheDocument)
{
    // A length only limits what is shown of the data and does not cut it. In the row with 'ab',
    // the length 9 is brought down to 2; the length 1 then shows "a", and the length 5 shows "ab"
    // again with length 2, since the bytes were still held. The data 00 01 00 02 must survive its
    // zero bytes. An empty id stays an empty string and does not turn into undef.
    const Case cases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $u = vmr::UserData->new; join '|', map { defined $_ ? $_ : 'u' } "
                                      "$u->getId, $u->getData, $u->getDataLength",
         "u|u|0"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $u = vmr::UserData->new; $u->setData('abcdef', 3); "
                                      "join '|', $u->getData, $u->getDataLength",
         "abc|3"},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::UserData::setData('x', 'ab', 1)",
         "die:Error! \"UserData->setData\" call is invalid in finalizeDoc"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $u = vmr::UserData->new; $u->setData(\"\\0\\1\\0\\2\", 4); "
                                      "unpack('H*', $u->getData)",
         "00010002"},
        // Length 0 leaves no data and the length 0; a length is never longer
        // than the string, nor than the data held.
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $u = vmr::UserData->new; $u->setData('abc', 3); $u->setData('abc', 0); "
                                      "join '|', defined $u->getData ? 'd' : 'u', $u->getDataLength",
         "u|0"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $u = vmr::UserData->new; $u->setData('ab', 9); $u->setDataLength(1); "
                                      "my $a = $u->getData; $u->setDataLength(5); join '|', $a, $u->getData, $u->getDataLength",
         "a|ab|2"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "vmr::UserData->new->setData('ab', -1)",
         "die:vmr::UserData::setData() -- negative length -1"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $u = vmr::UserData->new; $u->setId(''); $u->getId", ""},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::UserData->new", "die:Error! \"UserData->new\" call is invalid in finalizeDoc"},
        {VMRSF_PHASE_FINALIZE, "vmr::UserData::setDataLength('x', 1)",
         "die:Error! \"UserData->setDataLength\" call is invalid in finalize"},
    };
    int unused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }

    // Added to a document the default writer stores as out/doc1.pdf: the
    // item with data becomes out/doc1_inv.dat, the one without none.
    zorDocument document;
    // The first item holds four bytes with a zero byte as the third, so that a writer which stops
    // at the end of a C string would store only "ab". The second has an id but no data. Each
    // addUserData answers 1.
    EXPECT_EQ("1|1", probe(VMRSF_PHASE_INITIALIZE_DOC,
                           "my $u = vmr::UserData->new; $u->setId('inv'); $u->setData(\"ab\\0c\", 4); "
                           "my $e = vmr::UserData->new; $e->setId('empty'); "
                           "join '|', $c->addUserData($u), $c->addUserData($e)",
                           zorInterpreterParameter::PARAM_DOCUMENT, &document));
    // The output file name below lies in this folder. As an assertion it ends the test early on
    // failure, and it stands before the static name is set so that an early end leaves no name
    // behind for other tests.
    ASSERT_EQ(0, mkdir(path("out").c_str(), 0700));
    // A static member that the writer reads for the name to build on: the ending .pdf goes, then
    // an underscore, the id and .dat are added. It stays set for the whole process until it is
    // cleared at the end of this test.
    zorVelmora::sCheckInOutputFilename = path("out/doc1.pdf");
    // The braces set all other fields of the C record to zero, so the writer finds nothing in it
    // but the user data list.
    vmrDocument record = {};
    record.userDataList = document.createCUserDataList();
    EXPECT_EQ(0, _defaultDocumentWriterMem(&record));
    // The C list was made for this record alone and has to be given back through its own function.
    // Only the files are looked at after this, never the list.
    zorDocument::freeCList(record.userDataList);
    // The length 4 is given because a std::string made from the bare literal would end at the zero
    // byte and compare only "ab".
    EXPECT_EQ(std::string("ab\0c", 4), vmrReadFile(path("out/doc1_inv.dat")));
    EXPECT_NE(0, access(path("out/doc1_empty.dat").c_str(), F_OK));
    // Puts the shared static back to empty, or a later test in this process would write beside
    // this test's file name.
    zorVelmora::sCheckInOutputFilename.clear();
}

// Checks bookmark defaults and attributes, the walk through children, removal in the middle of a
// walk, and the refusals that keep the bookmarks a tree.
TEST_F(vmrsfPackageTest, BookmarksFormTreesAndRemoveThemselves)
{
    // A Perl fragment that leaves $p as a parent with the children c1, c2 and c3. It declares $p
    // with "my", so it has to stand in the same snippet as the code that uses it.
    const std::string three = "my $p = vmr::Bookmark->new; for my $t ('c1', 'c2', 'c3') { my $b = vmr::Bookmark->new; "
                              "$b->setTitle($t); $p->addChild($b) } ";
    // Put in front of a list of bookmarks, this gives their titles joined by bars, with "u" where
    // the walk answered undef.
    const std::string titles = "join '|', map { defined $_ ? $_->getTitle : 'u' } ";
    // The code is a std::string here because some rows are put together at run time from the two
    // fragments above; the plain case type of the other tests is used with literals only.
    struct TextCase {
        int phase;
        std::string code;
        const char* result;
    };
    // In the remove row getFirstChild gives c1 and getNextChild c2, so the walk stands on c2 when
    // c1 is taken out. The next step gives c3, a new getFirstChild gives c2 and the step after it
    // c3. In the loop row the bookmark $a holds $b, and adding $a under $b would close a circle; a
    // bookmark added to itself gets the same message. The colour 0xFF0000 reads back in decimal as
    // 16711680, and a false flag joins as an empty string.
    const TextCase cases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $b = vmr::Bookmark->new; join '|', map { defined $_ ? $_ : 'u' } "
                                      "$b->getTitle, $b->getLevelNumber, $b->getTargetType, $b->getTargetName, "
                                      "$b->getColor, $b->isBoldFont, $b->isItalicFont, $b->getFirstChild",
         "u|0|2|u|0|||u"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $b = vmr::Bookmark->new; $b->setTargetType(258); $b->setLevelNumber(2); "
                                      "$b->setColor(0xFF0000); $b->setBoldFont(1); $b->setTargetName('7'); "
                                      "join '|', $b->getTargetType, $b->getLevelNumber, $b->getColor, "
                                      "$b->isBoldFont, $b->isItalicFont, $b->getTargetName",
         "2|2|16711680|1||7"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $b = vmr::Bookmark->new; $b->setTitle(undef); $b->getTitle", ""},
        {VMRSF_PHASE_INITIALIZE_PAGE, three + titles + "map { $p->getNextChild } 1 .. 5", "c1|c2|c3|u|c1"},
        // remove takes THIS out of its parent wherever the parent's walk
        // stands; the walk goes on with what followed.
        {VMRSF_PHASE_INITIALIZE_PAGE, three + "my $one = $p->getFirstChild; my $two = $p->getNextChild; "
                                      "$one->remove; " + titles + "$p->getNextChild, $p->getFirstChild, $p->getNextChild",
         "c3|c2|c3"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $b = vmr::Bookmark->new; $b->setTitle('kept'); $b->remove; $b->getTitle",
         "kept"},
        // Hand-overs that would make two owners or a loop are refused.
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $a = vmr::Bookmark->new; my $b = vmr::Bookmark->new; $a->addChild($b); "
                                      "$b->addChild($a)",
         "warn:vmr::Bookmark::addChild() -- pmChildPar holds THIS;undef"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $a = vmr::Bookmark->new; $a->addChild($a)",
         "warn:vmr::Bookmark::addChild() -- pmChildPar holds THIS;undef"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $a = vmr::Bookmark->new; my $b = vmr::Bookmark->new; $a->addChild($b); "
                                      "vmr::Bookmark->new->addChild($b)",
         "warn:vmr::Bookmark::addChild() -- pmChildPar already has a holder;undef"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "vmr::Bookmark->new->addChild(vmr::Comment->new)",
         "warn:vmr::Bookmark::addChild() -- pmChildPar is not a blessed SV reference;undef"},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::Bookmark->new", "die:Error! \"Bookmar->new\" call is invalid in finalizeDoc"},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::Bookmark::setTitle(1, 2)",
         "die:Error! \"Bookmar->setTitle\" call is invalid in finalizeDoc"},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::Bookmark::addChild(1, 2)",
         "die:Error! \"Bookmark->addChild\" call is invalid in finalizeDoc"},
    };
    int unused = 0;
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }
}

// Here the holder is a document and not another bookmark, which remove must also be able to find.
TEST_F(vmrsfPackageTest, BookmarkRemoveTakesItOutOfItsDocument)
{
    zorDocument document;
    // Both titles are read before the remove, because $b may not be asked for its title once it
    // has left the document. The last value then shows that "b" has moved up to be the first
    // bookmark, giving "a|b|b".
    EXPECT_EQ("a|b|b", probe(VMRSF_PHASE_INITIALIZE_DOC,
                             "for my $t ('a', 'b') { my $b = vmr::Bookmark->new; $b->setTitle($t); $c->addBookmarkN($b) } "
                             "my $b = $c->getFirstBookmark; my $n = $c->getNextBookmark; "
                             "my @r = ($b->getTitle, $n->getTitle); $b->remove; "
                             "join '|', @r, $c->getFirstBookmark->getTitle",
                             zorInterpreterParameter::PARAM_DOCUMENT, &document));
    ASSERT_NE(nullptr, document.getMetainfoTagList());
    // The document keeps its bookmarks in the metainfo tag list. Two were added and one removed,
    // so one is left.
    EXPECT_EQ(1, document.getMetainfoTagList()->getCount());
}

// A script may make objects and never give them to anything. The test holds five such objects and
// one that was handed over, and checks that the clean-up takes the five and leaves the one.
TEST_F(vmrsfPackageTest, ObjectsNeverHandedOverAreFreedAtTheEnd)
{
    zorDocument document;
    // The references go into the package array @main::left so that they can still be tried after
    // the clean-up. The bookmark $p also has a child, which no variable holds: it has a holder,
    // but one that is itself held by nobody.
    EXPECT_EQ("5", probe(VMRSF_PHASE_INITIALIZE_DOC,
                         "my $kept = vmr::NOP->new; $kept->setValue('kept'); $c->addNOP($kept); "
                         "my $p = vmr::Bookmark->new; $p->addChild(vmr::Bookmark->new); "
                         "@main::left = ($p, vmr::NOP->new, vmr::Comment->new, vmr::Index->new, vmr::UserData->new); "
                         "scalar @main::left",
                         zorInterpreterParameter::PARAM_DOCUMENT, &document));
    // Must run between the two probes. Everything the script made and did not hand over ends here,
    // so each reference in @main::left now names an object that is gone.
    vmrsf_freeUnowned();
    // Each call is refused with a warning, which the empty handler swallows so that the result is
    // the bare count. A living NOP, comment or user data object would answer its length as a
    // defined 0, so a count of 0 shows that those are gone.
    EXPECT_EQ("0", probe(VMRSF_PHASE_INITIALIZE_DOC,
                         "local $SIG{__WARN__} = sub {}; scalar grep { defined } "
                         "$main::left[0]->getTitle, $main::left[1]->getLength, $main::left[2]->getLength, "
                         "$main::left[3]->getName, $main::left[4]->getDataLength",
                         zorInterpreterParameter::PARAM_DOCUMENT, &document));
    ASSERT_NE(nullptr, document.getNOPList());
    // The NOP was handed to the document before the clean-up and belongs to it. Reading its value
    // here would touch freed memory if the clean-up had counted it among the loose objects.
    EXPECT_STREQ("kept", document.getNOPList()->getFirst()->getInfo()->getValue());
}

// The methods of the packages as their usage texts, refused callbacks ("*":
// all but finalizeDoc, none included; "none": no callback running) and, where it differs, the short
// package name of the phase message. A script made from the table calls
// every method in every callback: a wrong count gives the usage text, a
// refused callback the phase message, anything else reaches the test of
// THIS (or makes the object, for new). The packages hold these methods and
// no others.
const char kMethodTable[] = R"(Usage: vmr::Config::setAutoSplit(THIS, bAutoSplitPar)|finalizePage finalizeDoc finalize|
Usage: vmr::Config::getIndexFilePath(THIS)||
Usage: vmr::Config::getOutputFilePath(THIS)||
Usage: vmr::Config::getScriptArgs(THIS)||
Usage: vmr::Config::getLogicalLocationAsString(THIS, pcLogicalLocationNamePar)||
Usage: vmr::Config::setAttribute(THIS, pcAttributeNamePar, pcAttributeValuePar)|finalizePage finalizeDoc finalize|
Usage: vmr::Config::getAttribute(THIS, pcAttributeNamePar)||
Usage: vmr::Kernel::getSpoolFilename(THIS)||
Usage: vmr::Kernel::getIndexFilename(THIS)||
Usage: vmr::Kernel::getResourceFilename(THIS)||
Usage: vmr::Kernel::getVersion(THIS)||
Usage: vmr::Kernel::getVersionAll(THIS)||
Usage: vmr::Kernel::getExitStatus(THIS)||
Usage: vmr::Kernel::getLastErrorMessage(THIS)||
Usage: vmr::NOP::new(CLASS)|finalizeDoc finalize|
Usage: vmr::NOP::setValue(THIS, pcValuePar)|finalizeDoc finalize|
Usage: vmr::NOP::setEBCDICValue(THIS, pcEBCDICValuePar, lLengthPar)|initialize finalizeDoc finalize|
Usage: vmr::NOP::getValue(THIS)|finalize|
Usage: vmr::NOP::getLength(THIS)|finalize|
Usage: vmr::NOP::getEBCDICValue(THIS)|initialize initializeDoc finalize|
Usage: vmr::NOP::remove(THIS)|finalizeDoc finalize|
Usage: vmr::Comment::new(CLASS)|finalizeDoc finalize|
Usage: vmr::Comment::setValue(THIS, pcValuePar)|finalizeDoc finalize|
Usage: vmr::Comment::setEBCDICValue(THIS, pbyEBCDICValuePar, lLengthPar)|initialize finalizeDoc finalize|
Usage: vmr::Comment::getValue(THIS)|finalize|
Usage: vmr::Comment::getLength(THIS)|finalize|
Usage: vmr::Comment::getEBCDICValue(THIS)|initialize initializeDoc finalize|
Usage: vmr::Comment::remove(THIS)|finalizeDoc finalize|
Usage: vmr::Index::new(CLASS)|finalizeDoc finalize|
Usage: vmr::Index::setName(THIS, pcNamePar)|finalizeDoc finalize|
Usage: vmr::Index::setEBCDICName(THIS, pcEBCDICNamePar, lLengthPar)|initialize finalizeDoc finalize|
Usage: vmr::Index::setValue(THIS, pcValuePar)|finalizeDoc finalize|
Usage: vmr::Index::setEBCDICValue(THIS, pcEBCDICValuePar, lLengthPar)|initialize finalizeDoc finalize|
Usage: vmr::Index::setSequenceNumber(THIS, lSequenceNumberPar)|finalizeDoc finalize|
Usage: vmr::Index::setLevelNumber(THIS, lLevelNumberPar)|finalizeDoc finalize|
Usage: vmr::Index::getName(THIS)|finalize|
Usage: vmr::Index::getEBCDICName(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Index::getNameLength(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Index::getValue(THIS)|finalize|
Usage: vmr::Index::getEBCDICValue(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Index::getValueLength(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Index::getIndexedObjectName(THIS)|finalize|
Usage: vmr::Index::getSequenceNumber(THIS)|finalize|
Usage: vmr::Index::getLevelNumber(THIS)|finalize|
Usage: vmr::Index::getIndexedObjectType(THIS)|finalize|
Usage: vmr::Index::remove(THIS)|finalizeDoc finalize|
Usage: vmr::Document::setName(THIS, pcNamePar)|initialize finalizeDoc finalize|
Usage: vmr::Document::setOutputFilename(THIS, pcOutputFilenamePar)|initialize finalizeDoc finalize|
Usage: vmr::Document::setSimpleResourceGroupName(THIS, pcSimpleResourceGroupNamePar)|initialize finalizeDoc finalize|
Usage: vmr::Document::getName(THIS)|initialize finalize|
Usage: vmr::Document::getSize(THIS)|*|
Usage: vmr::Document::getSimpleFilename(THIS)|initialize finalize|
Usage: vmr::Document::getOutputFilename(THIS)|initialize finalize|
Usage: vmr::Document::getSimpleResourceGroupName(THIS)|initialize finalize|
Usage: vmr::Document::getFirstBookmark(THIS)|initialize finalize|
Usage: vmr::Document::getNextBookmark(THIS)|initialize finalize|
Usage: vmr::Document::getPID(THIS)|initialize finalize|
Usage: vmr::Document::getId(THIS)|initialize finalize|
Usage: vmr::Document::getPageCount(THIS)|*|
Usage: vmr::Document::getProperty(THIS, pcPropertyNamePar)|initialize finalize|
Usage: vmr::Document::getMetaDataStream(THIS)|initialize finalize|
Usage: vmr::Document::getFirstIndex(THIS)|initialize finalize|
Usage: vmr::Document::getNextIndex(THIS)|initialize finalize|
Usage: vmr::Document::getFirstUserData(THIS)|initialize finalize|
Usage: vmr::Document::getNextUserData(THIS)|initialize finalize|
Usage: vmr::Document::getUserData(THIS, pcIdPar)|initialize finalize|
Usage: vmr::Document::getFirstPage(THIS)|*|
Usage: vmr::Document::getNextPage(THIS)|*|
Usage: vmr::Document::addIndex(THIS, pmIndexPar)|initialize finalizeDoc finalize|
Usage: vmr::Document::addUserData(THIS, pmUserDataPar)|initialize finalizeDoc finalize|
Usage: vmr::Document::addBookmark(THIS, pcNamePar, pcValuePar = NULL)|initialize finalizeDoc finalize|
Usage: vmr::Document::addNOP(THIS, pmNOPPar)|initialize finalizeDoc finalize|
Usage: vmr::Document::getOutputBuffer(THIS)|*|
Usage: vmr::Document::getOutputBufferLength(THIS)|*|
Usage: vmr::Document::addPage(THIS, pmPagePar, uiPageIdPar)|initialize finalizeDoc finalize|
Usage: vmr::Document::addBookmarkN(THIS, pmBookmarkPar)|initialize finalizeDoc finalize|
Usage: vmr::Document::addComment(THIS, pmCommentPar)|initialize finalizeDoc finalize|
Usage: vmr::Document::getFirstComment(THIS)|initialize finalize|
Usage: vmr::Document::getNextComment(THIS)|initialize finalize|
Usage: vmr::Document::addAttachment(THIS, pcFilenamePar, pcDescriptionPar, pcRelationshipPar = NULL, pcMIMETypePar = NULL)|initialize finalizeDoc finalize|
Usage: vmr::Bookmark::new(CLASS)|finalizeDoc finalize|Bookmar
Usage: vmr::Bookmark::setTitle(THIS, pcTitlePar)|finalizeDoc finalize|Bookmar
Usage: vmr::Bookmark::setLevelNumber(THIS, iLevelNumberPar)|finalizeDoc finalize|Bookmar
Usage: vmr::Bookmark::setTargetType(THIS, typePar)|finalizeDoc finalize|
Usage: vmr::Bookmark::setTargetName(THIS, pcTargetNamePar)|finalizeDoc finalize|
Usage: vmr::Bookmark::setColor(THIS, lColorPar)|finalizeDoc finalize|
Usage: vmr::Bookmark::setBoldFont(THIS, bBoldPar)|finalizeDoc finalize|
Usage: vmr::Bookmark::setItalicFont(THIS, bItalicPar)|finalizeDoc finalize|
Usage: vmr::Bookmark::getTitle(THIS)|finalize|
Usage: vmr::Bookmark::getLevelNumber(THIS)|finalize|
Usage: vmr::Bookmark::getTargetType(THIS)|finalize|
Usage: vmr::Bookmark::getTargetName(THIS)|finalize|
Usage: vmr::Bookmark::getFirstChild(THIS)|finalize|
Usage: vmr::Bookmark::getNextChild(THIS)|finalize|
Usage: vmr::Bookmark::getColor(THIS)|finalize|
Usage: vmr::Bookmark::isBoldFont(THIS)|finalize|
Usage: vmr::Bookmark::isItalicFont(THIS)|finalize|
Usage: vmr::Bookmark::addChild(THIS, pmChildPar)|finalizeDoc finalize|
Usage: vmr::Bookmark::remove(THIS)|finalizeDoc finalize|
Usage: vmr::UserData::new(CLASS)|finalizeDoc finalize|
Usage: vmr::UserData::setId(THIS, pcIdPar)|finalizeDoc finalize|
Usage: vmr::UserData::setData(THIS, pbyDataPar, ulDataLenPar)|finalizeDoc finalize|
Usage: vmr::UserData::setDataLength(THIS, ulDataLenPar)|finalizeDoc finalize|
Usage: vmr::UserData::getId(THIS)|finalize|
Usage: vmr::UserData::getData(THIS)|finalize|
Usage: vmr::UserData::getDataLength(THIS)|finalize|
Usage: vmr::Resource::getName(THIS)|none initialize initializeDoc isNewPage getPresentationOrigin finalizeDoc finalize|
Usage: vmr::Resource::getFilename(THIS)|initialize initializeDoc finalize|
Usage: vmr::Resource::getType(THIS)|none initialize initializeDoc isNewPage getPresentationOrigin finalizeDoc finalize|
Usage: vmr::PSEG::getName(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::PSEG::getFilename(THIS)|initialize initializeDoc finalize|
Usage: vmr::PSEG::getIncludedXPosition(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::PSEG::getIncludedYPosition(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::PSEG::getFirstImage(THIS)|finalize|
Usage: vmr::PSEG::getNextImage(THIS)|finalize|
Usage: vmr::PSEG::getFirstVector(THIS)|finalize|
Usage: vmr::PSEG::getNextVector(THIS)|finalize|
Usage: vmr::PSEG::getSequenceId(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::MediumMap::getName(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::MediumMap::getWidth(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::MediumMap::getHeight(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::MediumMap::getResolution(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::MediumMap::getDuplexControl(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::MediumMap::getNupControl(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::MediumMap::getFormdefName(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::MediumMap::getFormdefFilename(THIS)|initialize initializeDoc finalize|
Usage: vmr::Overlay::getName(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getFilename(THIS)|initialize initializeDoc finalize|
Usage: vmr::Overlay::getWidth(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getHeight(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getResolution(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getFirstOverlay(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getNextOverlay(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getFirstPageSegment(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getNextPageSegment(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getFirstLine(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getNextLine(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getFirstText(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getNextText(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getFirstImage(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getNextImage(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getFirstVector(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getNextVector(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getIncludedXPosition(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getIncludedYPosition(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Overlay::getFirstContainer(THIS)|finalize|
Usage: vmr::Overlay::getNextContainer(THIS)|finalize|
Usage: vmr::Overlay::getSequenceId(THIS)|initialize initializeDoc initializePage finalize|
Usage: vmr::Font::new(CLASS, iFontTypePar = -1, pcNamePar = NULL, pcCodePageNamePar = NULL)|finalizeDoc finalize|
Usage: vmr::Font::setName(THIS, pcNamePar)|finalizeDoc finalize|
Usage: vmr::Font::setCodedFontName(THIS, pcCodedFontNamePar)|finalizeDoc finalize|
Usage: vmr::Font::setCharacterSetName(THIS, pcCharSetNamePar)|finalizeDoc finalize|
Usage: vmr::Font::setCodePageName(THIS, pcCodePageNamePar)|finalizeDoc finalize|
Usage: vmr::Font::setFamilyName(THIS, pcFamilyNamePar)|finalizeDoc finalize|
Usage: vmr::Font::setEncoding(THIS, pcEncodingPar)|finalizeDoc finalize|
Usage: vmr::Font::setHeight(THIS, fHeightPar)|finalizeDoc finalize|
Usage: vmr::Font::setWidth(THIS, iWidthPar)|finalizeDoc finalize|
Usage: vmr::Font::setBold(THIS, bBoldPar)|finalizeDoc finalize|
Usage: vmr::Font::setLight(THIS, bLightPar)|finalizeDoc finalize|
Usage: vmr::Font::setItalic(THIS, bItalicPar)|finalizeDoc finalize|
Usage: vmr::Font::setUnderline(THIS, bUnderlinePar)|finalizeDoc finalize|
Usage: vmr::Font::setStrikeover(THIS, bStrikeoverPar)|finalizeDoc finalize|
Usage: vmr::Font::getName(THIS)|finalize|
Usage: vmr::Font::getCodedFontName(THIS)|finalize|
Usage: vmr::Font::getCharacterSetName(THIS)|finalize|
Usage: vmr::Font::getCodePageName(THIS)|finalize|
Usage: vmr::Font::getCodedFontFilename(THIS)|initialize initializeDoc finalize|
Usage: vmr::Font::getCharSetFilename(THIS)|initialize initializeDoc finalize|
Usage: vmr::Font::getCodePageFilename(THIS)|initialize initializeDoc finalize|
Usage: vmr::Font::getTypefaceName(THIS)|none initialize initializeDoc isNewPage initializePage getPresentationOrigin writeLine writeImage writeVector writeBarcode finalize|
Usage: vmr::Font::getEncoding(THIS)|finalize|
Usage: vmr::Font::getHeight(THIS)|finalize|
Usage: vmr::Font::getWidth(THIS)|finalize|
Usage: vmr::Font::isLight(THIS)|finalize|
Usage: vmr::Font::isBold(THIS)|finalize|
Usage: vmr::Font::isItalic(THIS)|finalize|
Usage: vmr::Font::isUnderline(THIS)|finalize|
Usage: vmr::Font::isStrikeover(THIS)|finalize|
Usage: vmr::Image::setXPos(THIS, fXPosPar)|finalizeDoc finalize|
Usage: vmr::Image::setYPos(THIS, fYPosPar)|finalizeDoc finalize|
Usage: vmr::Image::setAngle(THIS, usAnglePar)|finalizeDoc finalize|
Usage: vmr::Image::setTagId(THIS, lTagIdPar)|finalizeDoc finalize|
Usage: vmr::Image::setTagClassificationId(THIS, uiTagClassificationIdPar)|finalizeDoc finalize|
Usage: vmr::Image::setAlternateText(THIS, pcAltTextPar)|finalizeDoc finalize|
Usage: vmr::Image::setActualText(THIS, pcActualTextPar)|finalizeDoc finalize|
Usage: vmr::Image::getXPos(THIS)|finalize|
Usage: vmr::Image::getYPos(THIS)|finalize|
Usage: vmr::Image::getAngle(THIS)|finalize|
Usage: vmr::Image::getName(THIS)|finalize|
Usage: vmr::Image::getData(THIS)|finalize|
Usage: vmr::Image::getDataLength(THIS)|finalize|
Usage: vmr::Image::getCompression(THIS)|finalize|
Usage: vmr::Image::getBitsPerPixel(THIS)|finalize|
Usage: vmr::Image::getSamplesPerPixel(THIS)|finalize|
Usage: vmr::Image::getWidth(THIS)|finalize|
Usage: vmr::Image::getHeight(THIS)|finalize|
Usage: vmr::Image::getPresentationWidth(THIS)|finalize|
Usage: vmr::Image::getPresentationHeight(THIS)|finalize|
Usage: vmr::Image::getUniqueColorsCount(THIS, iMaxColorsPar = -1)|finalize|
Usage: vmr::Image::getResolution(THIS)|finalize|
Usage: vmr::Image::getXResolution(THIS)|finalize|
Usage: vmr::Image::getYResolution(THIS)|finalize|
Usage: vmr::Image::getMappingOption(THIS)|finalize|
Usage: vmr::Image::getFormat(THIS)|finalize|
Usage: vmr::Image::getFullName(THIS)|finalize|
Usage: vmr::Image::getFunctionSetId(THIS)|finalize|
Usage: vmr::Image::getUniqueName(THIS)|finalize|
Usage: vmr::Image::getMD5Id(THIS)|finalize|
Usage: vmr::Image::isInline(THIS)|finalizeDoc finalize|
Usage: vmr::Image::getSequenceId(THIS)|finalizeDoc finalize|
Usage: vmr::Image::getTagId(THIS)|finalizeDoc finalize|
Usage: vmr::Image::getTagClassificationId(THIS)|finalizeDoc finalize|
Usage: vmr::Image::getAlternateText(THIS)|finalizeDoc finalize|
Usage: vmr::Image::getActualText(THIS)|finalizeDoc finalize|
Usage: vmr::Image::remove(THIS)|finalizeDoc finalize|
Usage: vmr::Image::saveAs(THIS, pcFilenamePar, pcFormatPar, svParamsPar = NULL)|finalizeDoc finalize|
Usage: vmr::Container::setXPos(THIS, fXPosPar)|finalizeDoc finalize|
Usage: vmr::Container::setYPos(THIS, fYPosPar)|finalizeDoc finalize|
Usage: vmr::Container::setAngle(THIS, usAnglePar)|finalizeDoc finalize|
Usage: vmr::Container::setTagId(THIS, lTagIdPar)|finalizeDoc finalize|
Usage: vmr::Container::setTagClassificationId(THIS, uiTagClassificationIdPar)|finalizeDoc finalize|
Usage: vmr::Container::setAlternateText(THIS, pcAltTextPar)|finalizeDoc finalize|
Usage: vmr::Container::setActualText(THIS, pcActualTextPar)|finalizeDoc finalize|
Usage: vmr::Container::getXPos(THIS)|finalize|
Usage: vmr::Container::getYPos(THIS)|finalize|
Usage: vmr::Container::getIncludedXPosition(THIS)|finalize|
Usage: vmr::Container::getIncludedYPosition(THIS)|finalize|
Usage: vmr::Container::getAngle(THIS)|finalize|
Usage: vmr::Container::getName(THIS)|finalize|
Usage: vmr::Container::getFilename(THIS)|finalize|
Usage: vmr::Container::getData(THIS)|finalize|
Usage: vmr::Container::getDataLength(THIS)|finalize|
Usage: vmr::Container::getObjectType(THIS)|finalize|
Usage: vmr::Container::getObjectTypeName(THIS)|finalize|
Usage: vmr::Container::getCompression(THIS)|finalize|
Usage: vmr::Container::getBitsPerPixel(THIS)|finalize|
Usage: vmr::Container::getSamplesPerPixel(THIS)|finalize|
Usage: vmr::Container::getWidth(THIS)|finalize|
Usage: vmr::Container::getHeight(THIS)|finalize|
Usage: vmr::Container::getPresentationWidth(THIS)|finalize|
Usage: vmr::Container::getPresentationHeight(THIS)|finalize|
Usage: vmr::Container::getResolution(THIS)|finalize|
Usage: vmr::Container::getXResolution(THIS)|finalize|
Usage: vmr::Container::getYResolution(THIS)|finalize|
Usage: vmr::Container::getMappingOption(THIS)|finalize|
Usage: vmr::Container::getUniqueName(THIS)|finalize|
Usage: vmr::Container::getAlternateText(THIS)|finalizeDoc finalize|
Usage: vmr::Container::getActualText(THIS)|finalizeDoc finalize|
Usage: vmr::Container::getSequenceId(THIS)|finalizeDoc finalize|
Usage: vmr::Container::getTagId(THIS)|finalizeDoc finalize|
Usage: vmr::Container::getTagClassificationId(THIS)|finalizeDoc finalize|
Usage: vmr::Container::remove(THIS)|finalizeDoc finalize|
Usage: vmr::ContentBlock::new(CLASS)|finalizeDoc finalize|
Usage: vmr::ContentBlock::setId(THIS, pcIdPar)|finalizeDoc finalize|
Usage: vmr::ContentBlock::setType(THIS, eTypePar)|finalizeDoc finalize|
Usage: vmr::ContentBlock::getId(THIS)|finalizeDoc finalize|
Usage: vmr::ContentBlock::getType(THIS)|finalizeDoc finalize|
Usage: vmr::ContentBlock::addObject(THIS, pObjectPar, ulUniqueObjIdPar)|finalizeDoc finalize|
Usage: vmr::ContentBlock::addProperty(THIS, pcPropertyPar, pcValuePar)|finalizeDoc finalize|
Usage: vmr::ContentBlock::getProperty(THIS, pcPropertyPar)|finalizeDoc finalize|
Usage: vmr::ContentBlock::hasProperty(THIS, pcPropertyPar)|finalizeDoc finalize|
Usage: vmr::ContentBlock::addAbbreviation(THIS, pcAbbreviationPar, pcExpansionPar)|finalizeDoc finalize|
Usage: vmr::ContentBlock::getExpansion(THIS, pcAbbreviationPar)|finalizeDoc finalize|
Usage: vmr::ContentBlock::hasAbbreviation(THIS, pcAbbreviationPar)|finalizeDoc finalize|)";

// Turns the table above into calls: one Perl program reads the rows and tries each method in the
// callback it is told, and C++ runs that program once for each callback. A new method needs a row
// in the table and a change of the row count expected below.
TEST_F(vmrsfPackageTest, EveryMethodChecksCountPhaseAndThisAsTheTableSays)
{
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the Perl program opens it.
    std::ofstream(path("methods.txt")) << kMethodTable;
    // Parameters without "=" give the smallest count, all of them the largest. For
    // addBookmark(THIS, pcNamePar, pcValuePar = NULL) these are 2 and 3, so calls with 1 and 4
    // arguments must give the usage text. Then follows one call with the right count and 'abc' as
    // THIS. The callback names must stand in the order of the phase constants, as the phase number
    // is the index into them. At the end the subs defined in each package, bootstrap apart, must
    // be just those the table lists, so an unlisted method fails too.
    const std::string checker =
        "my @names = ('', qw(initialize initializeDoc isNewPage initializePage velmora getPresentationOrigin writeText "
        "writeLine writeImage writeVector writeBarcode finalizePage finalizeDoc finalize));\n"
        "my $phase = $names[$main::phase]; my (@bad, %seen);\n"
        "open(my $t, '<', '" + path("methods.txt") + "') or die; my @rows = grep { /\\S/ } <$t>; close $t;\n"
        "for my $row (@rows) { chomp $row;\n"
        "  my ($usage, $refused, $short) = split /\\|/, $row, -1;\n"
        "  my ($full, $params) = $usage =~ /^Usage: (\\S+?)\\((.*)\\)$/ or die $row;\n"
        "  my ($pkg, $m) = $full =~ /^vmr::(\\w+)::(\\w+)$/; $seen{$pkg}{$m} = 1;\n"
        "  my @p = split /, /, $params; my $min = grep { !/=/ } @p;\n"
        "  my %no = map { $_ => 1 } $refused eq '*' ? grep { $_ ne 'finalizeDoc' } @names : map { $_ eq 'none' ? '' : $_ } split / /, $refused;\n"
        "  my $sub = \\&{$full}; my @w; local $SIG{__WARN__} = sub { push @w, clean($_[0]) };\n"
        "  for my $n ($min - 1, @p + 1) { next if $n < 0; eval { $sub->(('abc') x $n) };\n"
        "    push @bad, \"$full($n): $@\" unless clean($@) eq $usage }\n"
        "  @w = (); my $r = eval { $sub->($m eq 'new' ? 'vmr::Probe' : 'abc', (1) x ($min - 1)) }; my $e = clean($@);\n"
        "  my $msg = 'Error! \"' . ($short || $pkg) . \"->$m\\\" call is invalid in $phase\";\n"
        "  if ($no{$phase}) { push @bad, \"$full: $e\" unless $e eq $msg && !@w }\n"
        "  elsif ($m eq 'new') { push @bad, \"$full: $e\" unless ref($r) eq 'vmr::Probe' && $e eq '' }\n"
        "  else { push @bad, \"$full: $e @w\" unless $e eq '' && !defined $r && @w == 1 &&\n"
        "    $w[0] =~ /^\\Q$full\\E\\(\\) -- \\w+ is not a blessed SV reference$/ } }\n"
        "for my $pkg (sort keys %seen) { no strict 'refs';\n"
        "  my @subs = sort grep { $_ ne 'bootstrap' && defined &{\"vmr::${pkg}::$_\"} } keys %{\"vmr::${pkg}::\"};\n"
        "  my @want = sort keys %{$seen{$pkg}};\n"
        "  push @bad, \"$pkg: @subs\" unless \"@subs\" eq \"@want\" }\n"
        "scalar(@rows) . ' ' . join(';', @bad)";
    int unused = 0;
    // Starts at "no callback", whose name is empty in phase messages and "none" in the table, and
    // runs up to and including finalize.
    for (int phase = VMRSF_PHASE_NONE; phase <= VMRSF_PHASE_FINALIZE; ++phase) {
        SCOPED_TRACE(phase);
        // The answer is the number of rows, a space and the list of all mismatches, so the text
        // after the space must be empty. The count guards against a table that was read only in
        // part: with no rows at all there would be no mismatches either. On failure the text names
        // each method that differs.
        EXPECT_EQ("264 ", probe(phase, "$main::phase = " + std::to_string(phase) + "; " + checker,
                                zorInterpreterParameter::PARAM_INT, &unused));
    }
}

// A script object of a model object the script could not make itself.
std::string handleOf(const void* object, const char* package)
{
    // The do block makes a new scalar each time it is evaluated, so the handles do not share one,
    // and the whole can stand in front of "->" inside a longer expression. The script gets only
    // the number: the C++ object has to stay alive for as long as the handle is used.
    return "bless(do { my $v = " + std::to_string(reinterpret_cast<uintptr_t>(object)) + "; \\$v }, '" + package + "')";
}

// Reads page segments, overlays and medium maps in pixels, millimetres and inches, then tries the
// callbacks in which the packages refuse to answer. The C++ objects are set up by hand, with sizes
// chosen so that cutting and rounding give different results.
TEST_F(vmrsfPackageTest, ResourcesReadInTheScriptsUnit)
{
    zorResPSEG segment("S1CODEQR");
    segment.setFileName("S1CODEQR.psg");
    // The position is converted at 240 units per inch: 1440 units are 6 inches, or 152.4 mm, which
    // the script sees as 152. In pixels the number is passed on as it is, and 70000 checks that it
    // is not squeezed into 16 bits.
    segment.setIncludePos({1440, 70000});
    segment.setSequenceId(3);
    zorResOverlay overlay("O100C00M");
    overlay.setResolution(240);
    // At 240 per inch 1975 units are 8.23 inches or 209.02 mm, and the height of 2806 units is
    // 11.69 inches or 296.97 mm. The expected 209 and 296 and the expected 8 and 11 show that
    // fractions are cut off and not rounded.
    overlay.setWidth(1975);
    overlay.setHeight(2806);
    overlay.setIncludePos({1200, 0});
    zorMediumMap map("MM1");
    map.setXmBase(0);
    // With base 0 the units count for ten inches: 2400 are 240 per inch across, and the 1440 set
    // below are 144 per inch down. The width of 2040 is then 8.5 inches, seen as 8, or as 215 in
    // millimetres. The two directions differ on purpose: a height read with the X units would come
    // out as 6 inches instead of 10.
    map.setXmUnits(2400);
    map.setXmSize(2040);
    map.setYmBase(0);
    map.setYmUnits(1440);
    map.setYmSize(1440);
    zorMediumMap centimetres("MM2");
    centimetres.setXmBase(1);
    // With base 1 the units count for ten centimetres. The resolution expected below is 238: 945
    // units give 94 whole units per centimetre, and 94 times 2.54 is 238.76, cut to 238.
    centimetres.setXmUnits(945);
    // Left without base, units or size. Its resolution and width must both come out as 0, so the
    // conversion has to cope with units of zero.
    zorMediumMap none("MM3");
    const std::string s = handleOf(&segment, "vmr::PSEG"), o = handleOf(&overlay, "vmr::Overlay"),
                      m = handleOf(&map, "vmr::MediumMap");
    // The unit belongs to the row because the same object is read several times in different
    // units, and the package has no argument for it.
    struct UnitCase {
        int unit;
        const char* code;
        const char* result;
    } cases[] = {
        {VMRSF_UNIT_PIXEL, "join '|', $s->getName, $s->getFilename, $s->getIncludedXPosition, "
                           "$s->getIncludedYPosition, $s->getSequenceId, vmr::Resource::getType($s)",
         "S1CODEQR|S1CODEQR.psg|1440|70000|3|2"},
        {VMRSF_UNIT_MM, "$s->getIncludedXPosition", "152"},
        {VMRSF_UNIT_INCH, "$s->getIncludedXPosition", "6"},
        {VMRSF_UNIT_PIXEL, "join '|', $o->getName, $o->getWidth, $o->getHeight, $o->getResolution, "
                           "vmr::Resource::getType($o), map { defined $_ ? $_ : 'u' } $o->getFirstText, "
                           "$o->getNextOverlay, $o->getFirstPageSegment",
         "O100C00M|1975|2806|240|1|u|u|u"},
        {VMRSF_UNIT_MM, "join '|', $o->getWidth, $o->getHeight, $o->getIncludedXPosition", "209|296|127"},
        {VMRSF_UNIT_INCH, "join '|', $o->getWidth, $o->getHeight, $o->getIncludedXPosition", "8|11|5"},
        {VMRSF_UNIT_PIXEL, "join '|', $m->getName, $m->getResolution, $m->getWidth, $m->getHeight, "
                           "$m->getDuplexControl, $m->getNupControl, map { defined $_ ? $_ : 'u' } "
                           "$m->getFormdefName, $m->getFormdefFilename",
         "MM1|240|2040|1440|0|0|u|u"},
        {VMRSF_UNIT_MM, "$m->getWidth", "215"},
        // The Y extent is read in Y units: 1440 at 144 per inch.
        {VMRSF_UNIT_INCH, "join '|', $m->getWidth, $m->getHeight", "8|10"},
        // A segment is no overlay, nor a medium map.
        {VMRSF_UNIT_PIXEL, "vmr::Overlay::getName($s)", "warn:vmr::Overlay::getName() -- THIS is not a blessed SV reference;undef"},
        {VMRSF_UNIT_PIXEL, "vmr::MediumMap::getName($o)",
         "warn:vmr::MediumMap::getName() -- THIS is not a blessed SV reference;undef"},
    };
    int unused = 0;
    // Goes in front of each snippet, because "my" variables do not last from one probe to the
    // next. The handles are bound afresh each time but name the same three C++ objects.
    const std::string bind = "my ($s, $o, $m) = (" + s + ", " + o + ", " + m + "); ";
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.code);
        // The unit holds until it is set again, so every row sets its own and does not rely on the
        // row before it.
        vmrsf_setUnitBase(c.unit);
        // The whole table runs in the velmora callback, as these getters are refused in the
        // callbacks that set up the document and the page.
        EXPECT_EQ(c.result, probe(VMRSF_PHASE_VELMORA, bind + c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }
    // Back to pixels, so that the rows below and the tests that run later do not inherit the unit
    // of the last row.
    vmrsf_setUnitBase(VMRSF_UNIT_PIXEL);
    // For one object the methods differ: in initializePage the file name of a segment may be asked
    // for but its name may not. The Resource package has its own list of refused callbacks, apart
    // from those of PSEG and Overlay, and takes both kinds of object. A missing file name is undef
    // and no warning, as the row on $o shows.
    const Case phases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, "$s->getName", "die:Error! \"PSEG->getName\" call is invalid in initializePage"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$s->getFilename", "S1CODEQR.psg"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$o->getName", "die:Error! \"Overlay->getName\" call is invalid in initializePage"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "defined $o->getFirstContainer ? 'c' : 'u'", "u"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$m->getWidth", "die:Error! \"MediumMap->getWidth\" call is invalid in initializePage"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "defined $m->getFormdefFilename ? 'f' : 'u'", "u"},
        {VMRSF_PHASE_IS_NEW_PAGE, "vmr::Resource::getName($s)",
         "die:Error! \"Resource->getName\" call is invalid in isNewPage"},
        {VMRSF_PHASE_NONE, "vmr::Resource::getFilename($o)", "undef"},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::Resource::getFilename($s)", "S1CODEQR.psg"},
        {VMRSF_PHASE_VELMORA, "vmr::Resource::getName(vmr::NOP->new)",
         "warn:vmr::Resource::getName() -- THIS is not a blessed SV reference;undef"},
    };
    for (const Case& c : phases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, bind + c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }
    EXPECT_EQ("238|0|0", probe(VMRSF_PHASE_VELMORA,
                               "join '|', " + handleOf(&centimetres, "vmr::MediumMap") + "->getResolution, " +
                                   handleOf(&none, "vmr::MediumMap") + "->getResolution, " +
                                   handleOf(&none, "vmr::MediumMap") + "->getWidth",
                               zorInterpreterParameter::PARAM_INT, &unused));
}

// Fonts made by scripts are kept in two lists of the resource pool, one for those made in
// initialize and one for the document. The table checks the attributes; the part after it checks
// ids and the end of a document's fonts.
TEST_F(vmrsfPackageTest, ScriptFontsLiveInThePoolsScriptLists)
{
    int unused = 0;
    // Only a type other than -1 uses the name given to new: type -1 ignores 'X0GT10', and type 0
    // or 2 without a name makes no font and answers undef. The height is kept as a whole number,
    // so 12.5 reads back as 12, and -3 is accepted. Any true value sets a flag, such as 'x' for
    // italic. The font in $main::f is made in one row and read in the next, where getTypefaceName
    // is allowed.
    const Case cases[] = {
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $f = vmr::Font->new; join '|', map { defined $_ ? $_ : 'u' } $f->getName, "
                                      "$f->getCodedFontName, $f->getCharacterSetName, $f->getCodePageName, "
                                      "$f->getEncoding, $f->getHeight, $f->getWidth, $f->isBold, $f->isLight, "
                                      "$f->isItalic, $f->isUnderline, $f->isStrikeover",
         "u|u|u|u|ANSI|0|-1|||||"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $f = vmr::Font->new(-1, 'X0GT10'); defined $f->getName ? 'named' : 'u'", "u"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "my $f = vmr::Font->new; $f->setHeight(12.5); my $a = $f->getHeight; "
                                      "$f->setHeight(-3); $f->setWidth(7); $f->setBold(1); $f->setItalic('x'); "
                                      "join '|', $a, $f->getHeight, $f->getWidth, $f->isBold, $f->isItalic, $f->isLight",
         "12|-3|7|1|1|"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "defined vmr::Font->new(2) ? 'font' : 'u'", "u"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "defined vmr::Font->new(0) ? 'font' : 'u'", "u"},
        {VMRSF_PHASE_INITIALIZE_PAGE, "$main::f = vmr::Font->new(0, 'Helvetica'); $main::f->getTypefaceName",
         "die:Error! \"Font->getTypefaceName\" call is invalid in initializePage"},
        {VMRSF_PHASE_VELMORA, "$main::f->getTypefaceName", "Helvetica"},
        {VMRSF_PHASE_VELMORA, "my $f = vmr::Font->new; $f->setCodedFontName('X0GT10'); "
                              "defined $f->getCodedFontFilename ? 'file' : 'u'",
         "u"},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::Font->new", "die:Error! \"Font->new\" call is invalid in finalizeDoc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }

    // Ids: 1000 and the global list's count in initialize, 500 and the
    // document list's count elsewhere; a document's fonts go after it and
    // their references are refused.
    zorGlobalRes* pool = zorGlobalDSPool::getSingleton()->getGlobalRes();
    // A script object is a reference to a scalar with the address in it, so $$f hands the address
    // to C++ as decimal text.
    std::string id = probe(VMRSF_PHASE_INITIALIZE, "my $f = vmr::Font->new; $$f",
                           zorInterpreterParameter::PARAM_INT, &unused);
    auto* global = reinterpret_cast<zorRes*>(static_cast<uintptr_t>(std::stoull(id)));
    ASSERT_NE(nullptr, pool->getSFGlobalList());
    // The count is read after the font was added and so includes it. It is taken from the list and
    // not written as a number, because other fonts may already stand in the global list.
    EXPECT_EQ(1000 + pool->getSFGlobalList()->getCount(), global->getId());
    // Empties the document list first, since the rows above have already put fonts into it. The
    // next font is then the first, with the id 500 + 1.
    pool->resetSFDocumentList();
    id = probe(VMRSF_PHASE_INITIALIZE_DOC, "$main::d = vmr::Font->new; $main::d->setEncoding('E'); ${$main::d}",
               zorInterpreterParameter::PARAM_INT, &unused);
    // The object is read through its address while the list still holds it; after the reset on the
    // next line that would be freed memory.
    EXPECT_EQ(501, reinterpret_cast<zorRes*>(static_cast<uintptr_t>(std::stoull(id)))->getId());
    // Stands for the end of a document: its fonts go, while the script's $main::d still names one
    // of them.
    pool->resetSFDocumentList();
    EXPECT_EQ("warn:vmr::Font::getEncoding() -- THIS is not a blessed SV reference;undef",
              probe(VMRSF_PHASE_INITIALIZE_PAGE, "$main::d->getEncoding", zorInterpreterParameter::PARAM_INT, &unused));
}

// Checks two containers: one with a real JPEG in memory and one whose data was moved to a file.
// The first shows the reading of the picture and of positions and sizes, the second is moved and
// turned by the script and then looked at from C++.
TEST_F(vmrsfPackageTest, ContainerReadsMovesAndDescribesItsPicture)
{
    zorContainerObject jpeg;
    jpeg.setObjectType(13);
    jpeg.setName("LOGO");
    // The expected 725 bytes, 32 by 16 pels, 24 bits and 3 samples all come from this picture, so
    // another file would need other numbers in the table.
    const std::string bytes = vmrReadFile(std::string(VMR_TEST_DATA_DIR) + "/images/rgb32x16.jpg");
    auto* data = new unsigned char[bytes.size()];
    memcpy(data, bytes.data(), bytes.size());
    jpeg.setData(data, static_cast<int64_t>(bytes.size()));
    jpeg.setUnitsPerInch(1440);
    // At 1440 units per inch this is one inch, 25.4 mm. Positions pass through single precision
    // and are printed with all their digits, which is why the table expects 25.3999996185303.
    jpeg.setAbsoluteXPos(1440);
    jpeg.setIncludePos(720, 100000);
    // Six times the overlay's size at six times its 240 units per inch, so the same extent on
    // paper: 209 by 296 mm, cut and not rounded. Sizes are whole numbers in the script, unlike
    // positions.
    jpeg.setSize(1975 * 6, 2806 * 6);
    // A handle built from the address of an object is accepted only after the object has been made
    // known to the script layer, so this comes before the first probe that uses it.
    jpeg.showToScripts();
    zorContainerObject kept;
    // No file of this name is needed: the container only remembers the path. The script then gets
    // no data and the length 0 but the file name, the type name Unknown and no unique name.
    kept.moveDataToFile("/kept/chart.eps");
    kept.setUnitsPerInch(240);
    kept.setAbsoluteXPos(720);
    kept.showToScripts();
    int unused = 0;
    const std::string bind = "my ($j, $k) = (" + handleOf(&jpeg, "vmr::Container") + ", " +
                             handleOf(&kept, "vmr::Container") + "); ";
    // Rows on $k change it, so their order counts: the row that reads 76.2 mm, which is 720 units
    // at 240 per inch, has to come before the one that calls setXPos. A classification id of -1
    // reads back as 4294967295, because it is kept as an unsigned 32-bit number. With no rotation
    // set the angle reads as 360.
    struct UnitCase {
        int unit;
        const char* code;
        const char* result;
    } cases[] = {
        {VMRSF_UNIT_PIXEL, "join '|', $j->getName, $j->getObjectType, $j->getObjectTypeName, $j->getDataLength, "
                           "length $j->getData, $j->getMappingOption, $j->getTagId, $j->getTagClassificationId, "
                           "$j->getAngle, defined $j->getFilename ? 'f' : 'u', $j->getIncludedYPosition",
         "LOGO|13|JPEG|725|725|32|-1|0|360|u|100000"},
        {VMRSF_UNIT_PIXEL, "join '|', $j->getWidth, $j->getHeight, $j->getBitsPerPixel, $j->getSamplesPerPixel, "
                           "$j->getCompression >= 0 ? 'c' : 'n'",
         "32|16|24|3|c"},
        {VMRSF_UNIT_MM, "join '|', $j->getXPos, $k->getXPos, $j->getIncludedXPosition", "25.3999996185303|76.1999969482422|12.6999998092651"},
        {VMRSF_UNIT_MM, "join '|', $j->getPresentationWidth, $j->getPresentationHeight", "209|296"},
        {VMRSF_UNIT_INCH, "$j->getPresentationWidth", "8"},
        {VMRSF_UNIT_MM, "$k->setXPos(25.4); $k->setAngle(90); $k->getAngle", "90"},
        // No data in memory; the file is no picture the library can open yet.
        {VMRSF_UNIT_PIXEL, "join '|', defined $k->getData ? 'd' : 'u', $k->getDataLength, $k->getFilename, "
                           "$k->getObjectTypeName, defined $k->getUniqueName ? 'n' : 'u'",
         "u|0|/kept/chart.eps|Unknown|u"},
        {VMRSF_UNIT_PIXEL, "$k->setTagId(7); $k->setTagClassificationId(-1); $k->setActualText('chart'); "
                           "join '|', $k->getTagId, $k->getTagClassificationId, $k->getActualText",
         "7|4294967295|chart"},
        {VMRSF_UNIT_PIXEL, "vmr::Container::getName(vmr::NOP->new)",
         "warn:vmr::Container::getName() -- THIS is not a blessed SV reference;undef"},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.code);
        vmrsf_setUnitBase(c.unit);
        EXPECT_EQ(c.result, probe(VMRSF_PHASE_VELMORA, bind + c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }
    vmrsf_setUnitBase(VMRSF_UNIT_PIXEL);
    // The script set 25.4 while the unit was millimetres. That is one inch, so 240 of this
    // container's units, and the stored position does not change when the script's unit goes back
    // to pixels.
    EXPECT_EQ(240.0f, kept.getAbsoluteXPos());
    EXPECT_EQ(270, kept.getIAxisRot());
    EXPECT_EQ(0, kept.getBAxisRot());
    EXPECT_EQ("die:Error! \"Container->getTagId\" call is invalid in finalizeDoc",
              probe(VMRSF_PHASE_FINALIZE_DOC, bind + "$j->getTagId", zorInterpreterParameter::PARAM_INT, &unused));
    EXPECT_EQ("undef", probe(VMRSF_PHASE_VELMORA, bind + "$j->remove", zorInterpreterParameter::PARAM_INT, &unused));
    // Removing a container only marks it. The object lives on the stack of this test and must
    // still be there to be asked.
    EXPECT_TRUE(jpeg.isRemoved());
}

// A content block keeps a type, an id, two sets of name and value pairs and a list of objects. The
// table checks the first parts through the script, and the end of the test reads the object list
// in C++.
TEST_F(vmrsfPackageTest, ContentBlockKeepsTypeIdPairsAndObjects)
{
    zorContainerObject box;
    // Set before the object is added, because addObject takes the tag id along into its record;
    // the script passes only the unique id.
    box.setTagId(4);
    box.showToScripts();
    int unused = 0;
    // Each snippet gets a new block in $b, so unlike the documents above the rows do not see each
    // other's properties. The container in $o is the same in all of them.
    const std::string bind = "my $o = " + handleOf(&box, "vmr::Container") + "; my $b = vmr::ContentBlock->new; ";
    // Names are compared without regard to case, and the first value stays: 'Level' is 1 and
    // 'LEVEL' cannot make it 2. Properties and abbreviations are kept apart, so 'Fig' is no
    // property and 'Level' has no expansion. A type of -1 reads back as 4294967295. The object to
    // add is tested like THIS: one of a wrong kind or a made-up address is refused by a warning.
    const Case cases[] = {
        {VMRSF_PHASE_VELMORA, "join '|', ref $b, $b->getType, defined $b->getId ? 'i' : 'u'", "vmr::ContentBlock|0|u"},
        {VMRSF_PHASE_VELMORA, "$b->setType(-1); $b->setId('B1'); $b->getType . '|' . $b->getId", "4294967295|B1"},
        {VMRSF_PHASE_VELMORA, "$b->addProperty('Level', 1); $b->addAbbreviation('Fig', 'Figure'); "
                              "$b->addProperty('LEVEL', 2); $b->addAbbreviation('FIG', 'Fig.'); "
                              "join '|', $b->getProperty('level'), $b->getExpansion('fig'), "
                              "map { $_ ? 1 : 0 } $b->hasProperty('Width'), $b->hasProperty('Fig'), "
                              "$b->hasAbbreviation('Level'), defined $b->getExpansion('Level') ? 1 : 0",
         "1|Figure|0|0|0|0"},
        {VMRSF_PHASE_VELMORA, "vmr::ContentBlock->new(1)", "die:Usage: vmr::ContentBlock::new(CLASS)"},
        {VMRSF_PHASE_VELMORA, "$b->addObject(vmr::NOP->new, 1)",
         "warn:vmr::ContentBlock::addObject() -- pObjectPar is not a blessed SV reference;undef"},
        {VMRSF_PHASE_VELMORA, "$b->addObject(\\(my $x = 12345), 1)",
         "warn:vmr::ContentBlock::addObject() -- pObjectPar is not a blessed SV reference;undef"},
        {VMRSF_PHASE_FINALIZE_DOC, "vmr::ContentBlock->new",
         "die:Error! \"ContentBlock->new\" call is invalid in finalizeDoc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.result, probe(c.phase, bind + c.code, zorInterpreterParameter::PARAM_INT, &unused));
    }
    // The object is recorded with the tag id it has now.
    EXPECT_EQ("undef", probe(VMRSF_PHASE_VELMORA, bind + "$b->addObject($o, 9); $main::kept = $b; undef",
                             zorInterpreterParameter::PARAM_INT, &unused));
    auto* block = reinterpret_cast<zorContentBlock*>(
        std::stoull(probe(VMRSF_PHASE_VELMORA, "${$main::kept}", zorInterpreterParameter::PARAM_INT, &unused)));
    ASSERT_NE(nullptr, block->getObjectList());
    // The record is read through the list's first node, which is the only one: the block was made
    // in the probe above and got one object.
    const TaggedObject* record = block->getObjectList()->getFirst()->getInfo();
    EXPECT_EQ(&box, record->object);
    EXPECT_EQ(4, record->tagId);
    EXPECT_EQ(9u, record->uniqueObjectId);
}

} // namespace
