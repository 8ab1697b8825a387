// zorHTMLVisitor: the script visitor under the output format HTML (visitor
// type "html"): the output script writes the HTML. Its pages always start at
// the top-left, whatever the script would answer.
#ifndef ZORHTMLVISITOR_H
#define ZORHTMLVISITOR_H

#include "zorScriptVisitor.h"

class zorHTMLVisitor : public zorScriptVisitor {
public:
    zorHTMLVisitor();
    // Top-left, without asking the script and without a log line.
    void setCoordinateSystemAxisOrigin() override;
};

#endif
