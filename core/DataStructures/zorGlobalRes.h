// zorGlobalRes: the process-wide resource pool (one per run, held by the registry).
#ifndef ZORGLOBALRES_H
#define ZORGLOBALRES_H

class zorGlobalRes {
public:
    zorGlobalRes();
    ~zorGlobalRes();
    zorGlobalRes(const zorGlobalRes&) = delete;
    zorGlobalRes& operator=(const zorGlobalRes&) = delete;
};

#endif
