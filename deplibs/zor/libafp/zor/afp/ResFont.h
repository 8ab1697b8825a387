// zor::ResFont: a font resource of the AFP writer library (the coded font,
// character set and code page written into an AFP output).
#ifndef ZOR_RESFONT_H
#define ZOR_RESFONT_H

namespace zor {

class ResFont {
public:
    ResFont();
    virtual ~ResFont();
    ResFont(const ResFont&) = delete;
    ResFont& operator=(const ResFont&) = delete;
};

} // namespace zor

#endif
