// zorGlobalZFM: the process-wide store of font-metric records (held by the registry).
#ifndef ZORGLOBALZFM_H
#define ZORGLOBALZFM_H

class zorGlobalZFM {
public:
    zorGlobalZFM();
    ~zorGlobalZFM();
    zorGlobalZFM(const zorGlobalZFM&) = delete;
    zorGlobalZFM& operator=(const zorGlobalZFM&) = delete;
};

#endif
