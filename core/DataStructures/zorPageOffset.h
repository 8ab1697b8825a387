// zorPageOffset: the offset that the print file's form definition gives to
// every page (one instance in the registry); outputs take it as a page's
// offset unless the page sets its own.
#ifndef ZORPAGEOFFSET_H
#define ZORPAGEOFFSET_H

class zorPageOffset {
public:
    zorPageOffset() : xOffset(0), yOffset(0) {}
    ~zorPageOffset() {}
    zorPageOffset(const zorPageOffset&) = delete;
    zorPageOffset& operator=(const zorPageOffset&) = delete;

    void setPageOffset(int x, int y)
    {
        xOffset = x;
        yOffset = y;
    }
    void getPageOffset(int& x, int& y) const
    {
        x = xOffset;
        y = yOffset;
    }
    void setXOffset(int x) { xOffset = x; }
    int getXOffset() const { return xOffset; }
    void setYOffset(int y) { yOffset = y; }
    int getYOffset() const { return yOffset; }
    void initialize() { xOffset = yOffset = 0; }

private:
    int xOffset;
    int yOffset;
};

#endif
