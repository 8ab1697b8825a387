// zorParser: the root of every parser class (AFP structured-field parsers,
// resource parsers, the document parsers of every input format). It holds the
// run's log and, as a class-wide static, the one input stream through which
// the parsers read. zorDocumentParser and zorAFPParser derive from it
// virtually, so that a parser deriving from both has one log member.
#ifndef ZORPARSER_H
#define ZORPARSER_H

class zorLogStream;
class zorIOStream;

class zorParser {
public:
    zorParser();
    virtual ~zorParser();
    zorParser(const zorParser&) = delete;
    zorParser& operator=(const zorParser&) = delete;

    virtual void* open() = 0;
    // The parser's kind code.
    virtual int getType() = 0;

    // The shared input stream; created and deleted by zorDocumentParser.
    static zorIOStream* pmIOStream;

protected:
    zorLogStream* pmLogStream; // the run's log, not owned
};

#endif
