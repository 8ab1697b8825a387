// The converters of the font library: a converter turns one representation
// into another by handing it to the builder of the wanted type. Every
// conversion makes and deletes its own builder, which receives the
// converter's quiet flag, log stream and (for fonts) output font name. An
// unsupported type gives null; builder failures reach the caller.
#ifndef ZORFONTCONVERTER_H
#define ZORFONTCONVERTER_H

#include "zorRepresentation.h"

class zorCodePage;
class zorCodePageBuilder;
class zorFontBuilder;
class zorLogStream;

class zorConverter {
public:
    zorConverter() : logStream(nullptr), quiet(true) {}
    virtual ~zorConverter() {}
    zorConverter(const zorConverter&) = delete;
    zorConverter& operator=(const zorConverter&) = delete;

    // A new representation of the wanted type (owned by the caller), or null.
    virtual zorRepresentation* convert(zorRepresentation* input, ZOR_REP_TYPE type) = 0;

    void setLogStream(zorLogStream* log) { logStream = log; }
    zorLogStream* getLogStream() const { return logStream; }
    void setQuiet(bool q) { quiet = q; }
    bool isQuiet() const { return quiet; }

protected:
    zorLogStream* logStream;
    bool quiet;
};

class zorFontConverter : public zorConverter {
public:
    zorFontConverter();
    ~zorFontConverter() override;

    // Keeps a copy; null clears.
    void setOPFontName(const char* name);
    char* getOPFontName() const { return opFontName; }

    // A new builder for the type: 2 PFM, 3 PFB, 4 Type 3, 7 AFP character
    // set; null for any other.
    zorFontBuilder* getFontBuilder(ZOR_REP_TYPE type);
    zorRepresentation* convert(zorRepresentation* input, ZOR_REP_TYPE type) override;

private:
    // Held while a conversion runs; a builder that threw stays here until
    // the converter goes.
    zorFontBuilder* builder;
    char* opFontName;
};

// Code pages go to AFP code pages (type 8) only.
class zorCodePageConverter : public zorConverter {
public:
    zorCodePageConverter() {}
    ~zorCodePageConverter() override {}

    // A new zorAFPCPBuilder for type 8, else null.
    zorCodePageBuilder* getCodePageBuilder(ZOR_REP_TYPE type);
    // The code page builder makes nothing from a representation: null.
    zorRepresentation* convert(zorRepresentation* input, ZOR_REP_TYPE type) override;
    // The AFP code page representation of a code page of the input, or null.
    zorRepresentation* convert(zorCodePage* page, ZOR_REP_TYPE type);
};

#endif
