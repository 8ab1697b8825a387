// zorGlobalNOP: the process-wide store of NOP records (held by the registry).
#ifndef ZORGLOBALNOP_H
#define ZORGLOBALNOP_H

class zorGlobalNOP {
public:
    zorGlobalNOP();
    ~zorGlobalNOP();
    zorGlobalNOP(const zorGlobalNOP&) = delete;
    zorGlobalNOP& operator=(const zorGlobalNOP&) = delete;
};

#endif
