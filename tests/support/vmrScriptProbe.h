// A script whose sub probe evaluates a Perl expression with $c bound to the
// object handed in, and gives back what came of it: the value (or "undef"),
// "die:" and the message, and "warn:" and each warning, without the script's
// file and line the interpreter appends. Every script package is booted.
#ifndef VMRSCRIPTPROBE_H
#define VMRSCRIPTPROBE_H

#include <fstream>
#include <sstream>
#include <string>

#include "vmrTestSupport.h"
#include "vmrsfState.h"
#include "zorInterpreterParameter.h"
#include "zorPERLEngine.h"

class vmrScriptProbe : public vmrTempDirTest
{
protected:
    void SetUp() override
    {
        vmrTempDirTest::SetUp();
        std::string file = path("probe.pm");
        std::ofstream(file)
            << "BEGIN { for my $p (qw(Config Kernel NOP Comment Index Document Bookmark UserData Resource PSEG "
               "MediumMap Overlay Font Image Container ContentBlock Page Text Line Vector GraphicObject)) "
               "{ \"vmr::${p}::bootstrap\"->(\"vmr::$p\") } }\n"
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
        vmrsf_setUnitBase(VMRSF_UNIT_PIXEL);
        engine.finalize();
        vmrTempDirTest::TearDown();
    }
    // Runs the expression in a callback with the object as $c.
    std::string probe(int phase, const std::string& code,
                      zorInterpreterParameter::eParamType type = zorInterpreterParameter::PARAM_INT,
                      void* object = nullptr)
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

// One expression, the callback it runs in, and what it must give.
struct vmrProbeCase {
    int phase;
    const char* code;
    const char* result;
};

#endif
