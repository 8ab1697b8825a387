// The names of the Perl interpreter the scripting engine calls, found
// when first used (see zorLazyLibrary.h); the interpreter's macros expand
// to them where they are used.
#ifndef ZORLAZYPERL_H
#define ZORLAZYPERL_H

#include <EXTERN.h>
#include <perl.h>
#include <XSUB.h>

#include "zorLazyLibrary.h"

// The boot function of Perl's module loader, which the interpreter is
// given at start.
EXTERN_C void boot_DynaLoader(pTHX_ CV* cv);

// Redirects the interpreter's C names to look-ups in the Perl library. Most extension code does
// not write these names itself: Perl's macros expand to them, and because expansion happens at the
// place of use, the definitions below still take effect there. Signatures come from the installed
// Perl headers but the code from the library loaded at run time, so the two must belong to the
// same Perl build. The version variables are read from that loaded library, not from the headers.
#define PL_revision VMR_LAZY_VARIABLE(LAZY_PERL, PL_revision)
#define PL_subversion VMR_LAZY_VARIABLE(LAZY_PERL, PL_subversion)
// In a threaded Perl, dTHX finds the current interpreter through this key. The macro dereferences
// the looked-up address, so the name remains a variable whose present value is read at each use.
#define PL_thr_key VMR_LAZY_VARIABLE(LAZY_PERL, PL_thr_key)
#define PL_version VMR_LAZY_VARIABLE(LAZY_PERL, PL_version)
#define Perl_av_push VMR_LAZY_FUNCTION(LAZY_PERL, Perl_av_push)
#define Perl_call_pv VMR_LAZY_FUNCTION(LAZY_PERL, Perl_call_pv)
// Leaves by a long jump instead of returning, so destructors of C++ objects in the frames it skips
// do not run.
#define Perl_croak VMR_LAZY_FUNCTION(LAZY_PERL, Perl_croak)
#define Perl_cvgv_from_hek VMR_LAZY_FUNCTION(LAZY_PERL, Perl_cvgv_from_hek)
#define Perl_free_tmps VMR_LAZY_FUNCTION(LAZY_PERL, Perl_free_tmps)
#define Perl_get_sv VMR_LAZY_FUNCTION(LAZY_PERL, Perl_get_sv)
#define Perl_gv_add_by_type VMR_LAZY_FUNCTION(LAZY_PERL, Perl_gv_add_by_type)
#define Perl_hv_common_key_len VMR_LAZY_FUNCTION(LAZY_PERL, Perl_hv_common_key_len)
#define Perl_markstack_grow VMR_LAZY_FUNCTION(LAZY_PERL, Perl_markstack_grow)
#define Perl_mg_findext VMR_LAZY_FUNCTION(LAZY_PERL, Perl_mg_findext)
#define Perl_mg_get VMR_LAZY_FUNCTION(LAZY_PERL, Perl_mg_get)
#define Perl_newSViv VMR_LAZY_FUNCTION(LAZY_PERL, Perl_newSViv)
#define Perl_newSVnv VMR_LAZY_FUNCTION(LAZY_PERL, Perl_newSVnv)
#define Perl_newSVpv VMR_LAZY_FUNCTION(LAZY_PERL, Perl_newSVpv)
#define Perl_newSVpvn VMR_LAZY_FUNCTION(LAZY_PERL, Perl_newSVpvn)
#define Perl_newSVuv VMR_LAZY_FUNCTION(LAZY_PERL, Perl_newSVuv)
#define Perl_newXS VMR_LAZY_FUNCTION(LAZY_PERL, Perl_newXS)
// LEAVE expands to this and ENTER to Perl_push_scope; the two must stay paired, as must SAVETMPS
// and FREETMPS with Perl_savetmps and Perl_free_tmps.
#define Perl_pop_scope VMR_LAZY_FUNCTION(LAZY_PERL, Perl_pop_scope)
#define Perl_push_scope VMR_LAZY_FUNCTION(LAZY_PERL, Perl_push_scope)
#define Perl_savetmps VMR_LAZY_FUNCTION(LAZY_PERL, Perl_savetmps)
#define Perl_set_context VMR_LAZY_FUNCTION(LAZY_PERL, Perl_set_context)
#define Perl_stack_grow VMR_LAZY_FUNCTION(LAZY_PERL, Perl_stack_grow)
#define Perl_sv_2bool_flags VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_2bool_flags)
#define Perl_sv_2iv_flags VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_2iv_flags)
#define Perl_sv_2mortal VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_2mortal)
#define Perl_sv_2nv_flags VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_2nv_flags)
#define Perl_sv_2pv_flags VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_2pv_flags)
#define Perl_sv_2uv_flags VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_2uv_flags)
#define Perl_sv_isobject VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_isobject)
#define Perl_sv_magicext VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_magicext)
#define Perl_sv_newmortal VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_newmortal)
#define Perl_sv_setref_pv VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sv_setref_pv)
#define Perl_sys_init3 VMR_LAZY_FUNCTION(LAZY_PERL, Perl_sys_init3)
#define Perl_warn VMR_LAZY_FUNCTION(LAZY_PERL, Perl_warn)
// Usable as a plain function pointer, as newXS needs when the loader is registered.
#define boot_DynaLoader VMR_LAZY_FUNCTION(LAZY_PERL, boot_DynaLoader)
#define perl_alloc VMR_LAZY_FUNCTION(LAZY_PERL, perl_alloc)
#define perl_construct VMR_LAZY_FUNCTION(LAZY_PERL, perl_construct)
#define perl_destruct VMR_LAZY_FUNCTION(LAZY_PERL, perl_destruct)
#define perl_free VMR_LAZY_FUNCTION(LAZY_PERL, perl_free)
#define perl_parse VMR_LAZY_FUNCTION(LAZY_PERL, perl_parse)

#endif
