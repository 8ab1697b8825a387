// The bases of every builder of the font library: a builder takes a
// representation (or a code page) and returns a new representation of the
// kind it makes, owned by the caller, or none. A converter creates a builder,
// gives it its quiet flag, log stream and (for fonts) the output font name,
// builds once and deletes it.
#ifndef ZORFONTBUILDER_H
#define ZORFONTBUILDER_H

#include <cstdint>

class zorAFPCharMetrics;
class zorFontMetrics;
class zorLogStream;
class zorRepresentation;

class zorBuilder {
public:
    zorBuilder() {}
    virtual ~zorBuilder() {}
    zorBuilder(const zorBuilder&) = delete;
    zorBuilder& operator=(const zorBuilder&) = delete;
    virtual zorRepresentation* build(zorRepresentation* input) = 0;
};

// The quiet flag silences only what a builder prints on the console; its
// log lines go to the log stream (borrowed).
class zorFontBuilder : public zorBuilder {
public:
    zorFontBuilder();
    ~zorFontBuilder() override;

    void setLogStream(zorLogStream* log) { logStream = log; }
    zorLogStream* getLogStream() const { return logStream; }
    void setQuiet(bool q) { quiet = q; }
    bool isQuiet() const { return quiet; }
    // Keeps a copy; null clears.
    void setOPFontName(const char* name);
    char* getOPFontName() const { return opFontName; }

    // zorUtils::round (halves down) cut into int; values beyond int, and
    // NaN, are held at the ends so a wild font gives wild numbers rather
    // than undefined ones.
    static int roundToInt(double v);
    // The same without rounding (towards zero).
    static int truncateToInt(double v);
    // The text, or "(null)" for none.
    static const char* orNull(const char* text);
    // The AFP character metrics of a GCGID, or null (also for no GCGID).
    static zorAFPCharMetrics* afpCharMetrics(zorFontMetrics* metrics, const char* gcgid);

protected:
    // E114 ("Error while setting font. CharsetName: %s Reason: %s") for the
    // character set name ("(null)" for none) and the reason.
    [[noreturn]] static void failFontSet(const char* charSetName, const char* reason);
    // The used range of a Type 1 build: first not above last, both within one
    // byte (the GCGID array is indexed by a single-byte code point); E114 else.
    static void checkSingleByteRange(const char* charSetName, int32_t first, int32_t last);
    // Logs "\n" and the text when the log stream asks for warnings.
    void logWarning(const char* text) const;

    zorLogStream* logStream;
    bool quiet;
    char* opFontName;
};

class zorCodePageBuilder : public zorBuilder {
public:
    zorCodePageBuilder() : logStream(nullptr), quiet(false) {}

    void setLogStream(zorLogStream* log) { logStream = log; }
    zorLogStream* getLogStream() const { return logStream; }
    void setQuiet(bool q) { quiet = q; }
    bool isQuiet() const { return quiet; }

protected:
    zorLogStream* logStream;
    bool quiet;
};

#endif
