// zorFormatter: base of the formatters that lay records out on a page.
#ifndef ZORFORMATTER_H
#define ZORFORMATTER_H

class zorFormatter {
public:
    virtual ~zorFormatter() {}
    virtual int format() = 0;
    virtual int getType() = 0;
};

#endif
