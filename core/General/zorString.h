#ifndef ZORSTRING_H
#define ZORSTRING_H

// zorString: the library's owned text. An object owns one exactly-sized,
// zero-terminated byte buffer (no spare capacity: each growth is one new
// allocation). The static helpers work on plain zero-terminated texts and
// accept null wherever a text is expected.
//
// Texts are byte strings; no operation knows multi-byte encodings, so EBCDIC
// and binary bytes pass through unchanged. Case changes touch only A-Z/a-z.
//
// Allocation failures and negative sizes throw a pointer to a constant text
// (const char*), which the catcher does not free.
//
// Ownership: helpers that make a new text return an array the caller frees
// with delete[]; replaceAll returns a new zorString the caller deletes;
// searches return pointers into the searched text.

class zorString
{
public:
    // --- construction and lifetime
    zorString();
    explicit zorString(int n);
    zorString(const char* text);
    zorString(const char* text, int n);
    zorString(zorString* other);
    zorString(zorString* a, zorString* b);
    ~zorString();

    zorString(const zorString&) = delete;
    zorString& operator=(const zorString&) = delete;

    // --- buffer and access
    void resize(int n);
    void clear();
    int getLength() const { return length; }
    char* getValue() const { return value; }
    int getOffset() const { return offset; }
    char getChar(int i) const;
    void setChar(int i, char c);
    void setValue(const char* text);
    zorString* setNULLValue();
    bool isEmpty() const;
    int toInt() const;

    // --- appending, inserting and replacing in the object
    zorString* append(char c);
    zorString* append(const char* text);
    zorString* append(const char* text, int n);
    zorString* append(zorString* other);
    zorString* append(int value, const char* format);
    zorString* appendHex(const char* bytes, int n);
    zorString* insert(int pos, const char* text);
    zorString* insert(int pos, const char* bytes, int n);
    zorString* insert(int pos, char c);
    zorString* insert(int pos, zorString* other);
    zorString* del(int pos, int count);
    zorString* copyString(const char* text, int n);
    zorString* copyString(zorString* other, int n);
    char* replace(const char* pattern, const char* replacement);
    char* enclose(char c);
    zorString* upperCase();
    zorString* lowerCase();

    // --- member forms of the static helpers, applied to the object's text
    bool compare(const char* b, bool ignoreCase, int n = 0) const;
    bool compare(zorString* other, bool ignoreCase, int n = 0) const;
    char* subString(const char* pattern, bool caseSensitive) const;
    char* subString(zorString* other, bool caseSensitive) const;
    char* searchChar(char c, bool first) const;
    bool endsWith(const char* suffix) const;
    bool endsWith(zorString* other) const;
    int indexOf(char c) const;
    int lastIndexOf(char c) const;
    bool isLike(const char* pattern, char many, char one, bool ignoreCase) const;
    char* extractString(int from, int to) const;
    char* extractString(int from) const;
    void stripSpaces();
    void stripLeadingSpaces();
    void stripTrailingSpaces();
    bool isHexString() const;
    bool isEnclosed(char c) const;

    // --- static helpers that work in place (return their first argument)
    static char* copyString(char* dst, const char* src, int n);
    static char* append(char* dst, const char* src, int n);
    static char* append(char* text, int value, bool hex);
    static char* appendHex(char* buf, int at, const char* bytes, int n);
    static char* upperCase(char* text);
    static char* lowerCase(char* text);
    static char upperCase(char& c);
    static char lowerCase(char& c);
    static char* stripLeadingSpaces(char* text);
    static char* stripTrailingSpaces(char* text);
    static char* stripSpaces(char* text);
    static int replaceWhiteSpaceChars(unsigned char* buf, int n, unsigned char c);

    // --- static queries
    static int strLength(const char* text);
    // Blank, tab, line feed, vertical tab, form feed or carriage return: what
    // the strip helpers remove, and what the option model trims from both
    // ends of every value it takes.
    static bool isWhiteSpace(char c);
    static bool compare(const char* a, const char* b, bool ignoreCase, int n = 0);
    static bool endsWith(const char* text, const char* suffix);
    static bool startsWith(const char* text, const char* prefix);
    static bool isLike(const char* text, const char* pattern, char many, char one, bool ignoreCase);
    static int indexOf(const char* text, char c);
    static int lastIndexOf(const char* text, char c);
    static char* searchChar(char* text, char c, bool first);
    static const char* searchChar(const char* text, char c, bool first);
    static char* subString(char* text, const char* pattern, bool caseSensitive);
    static const char* subString(const char* text, const char* pattern, bool caseSensitive);
    static char* findAnyChar(char* text, const char* set);
    static const char* findAnyChar(const char* text, const char* set);
    static int getCharCount(const char* text, char c);
    static bool isHexString(const char* text);
    static bool isEnclosed(const char* text, char c);
    static int getLeadingSpaceCount(const char* text);
    static int getTrailingSpaceCount(const char* text);
    static int toInt(const char* text);

    // --- static helpers that make new texts (caller frees with delete[])
    static char* extractString(const char* text, int from, int to);
    static char* extractString(const char* text, int from);
    static char* replace(const char* text, const char* pattern, const char* replacement);
    static char* enclose(const char* text, char c);
    static char* fillString(int n, int c);
    static int tokenizeToArray(const char* text, const char* delimiters, char**& tokens);
    static int splTokenizeArray(const char* text, const char* separator, char**& tokens);
    static zorString* replaceAll(const char* text, const char* pattern, const char* replacement);

private:
    int length;   // bytes before the final zero; the buffer holds length + 1
    char* value;  // owned buffer, null for an object made from null text
    int offset;   // bytes in use (see appendHex)
};

// Names and argument lists of another platform's runtime library, kept for
// code written against it.
char* strupr(char* text);
char* _strupr(char* text);
void _itoa(int value, char* buf, int radix);

#endif
