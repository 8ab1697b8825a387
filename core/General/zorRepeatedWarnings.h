#ifndef ZORREPEATEDWARNINGS_H
#define ZORREPEATEDWARNINGS_H

// zorRepeatedWarnings: a numbered warning that a loop raises again and again
// (per letter, per form field, per structured field, per picture, per page)
// is written in full the first few times of a conversion; past them, and
// whenever its text is one already written, it is only counted, so that no
// input fills the console or the log. When the conversion ends, one line for
// each number counted so gives the count and the last text. The texts
// written in full are bounded in bytes per conversion too. Outside a
// conversion (a reader used on its own) every warning is written.
//
// The counts are the calling thread's: conversions side by side do not see
// each other's.

class zorRepeatedWarnings
{
public:
    // Texts of one number written in full before the rest are only
    // counted: enough to show what kind of damage it is and where it starts.
    static const int TEXTS_WRITTEN = 3;
    // Bytes of warning text a conversion writes in full, whatever their
    // numbers: past them every warning is only counted. 256 KiB holds the
    // first texts of every number many times over, and keeps a damaged
    // input's share of a service's error log far below a megabyte.
    static constexpr unsigned long BYTES_WRITTEN = 256UL * 1024;

    // The warning's number and its whole text: true when it is counted
    // instead of written.
    static bool fold(int code, const char* text);
    // A conversion begins: its warnings are counted from here.
    static void begin();
    // It ends: writes "Wnnn: N more warning(s) Wnnn not written; the
    // last: ..." for each number counted (console and log, as the warnings
    // themselves) and forgets them.
    static void end();
};

#endif
