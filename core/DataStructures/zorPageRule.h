// zorPageRule: one page rule of line data (how a record starts a new page).
// The spool file type keeps a list of them; nothing fills it yet.
#ifndef ZORPAGERULE_H
#define ZORPAGERULE_H

class zorPageRule {
public:
    zorPageRule() {}
    virtual ~zorPageRule() {}

    zorPageRule(const zorPageRule&) = delete;
    zorPageRule& operator=(const zorPageRule&) = delete;
};

#endif
