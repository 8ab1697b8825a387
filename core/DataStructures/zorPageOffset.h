// zorPageOffset: the process-wide page offset table (held by the registry).
#ifndef ZORPAGEOFFSET_H
#define ZORPAGEOFFSET_H

class zorPageOffset {
public:
    zorPageOffset();
    ~zorPageOffset();
    zorPageOffset(const zorPageOffset&) = delete;
    zorPageOffset& operator=(const zorPageOffset&) = delete;
};

#endif
