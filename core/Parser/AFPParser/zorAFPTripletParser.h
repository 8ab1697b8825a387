// zorAFPTripletParser: turns the triplets of an input structured field into
// triplets of the AFP writer library, so that fields read from a page
// definition can be kept and written again. Eight kinds are converted
// (FQN, ERLI, RLI, POCP, RUA, ROI, PCC, MD); any other triplet ends the
// conversion of the field's triplets.
#ifndef ZORAFPTRIPLETPARSER_H
#define ZORAFPTRIPLETPARSER_H

#include "zorAFPParser.h"

namespace zor {
template <class T> class DLinkedList;
namespace afp {
class Triplet;
}
}

class zorAFPTripletParser : public zorAFPParser {
public:
    zorAFPTripletParser();
    ~zorAFPTripletParser() override;

    // The next triplet at the field's read position as a new writer-library
    // triplet (the caller's), or null: at the end of the data, for a length
    // byte of 1, and for a kind not converted. A length that passes the
    // field is cut to what is left. The read position ends after the
    // triplet, except after a kind not converted that ends the conversion
    // (Color Specification is left unread).
    zor::afp::Triplet* fetchTriplet(zorStructuredField* field);
    // Both are fetchTriplet: the field's read position carries the walk.
    zor::afp::Triplet* fetchFirst(zorStructuredField* field) { return fetchTriplet(field); }
    zor::afp::Triplet* fetchNext(zorStructuredField* field) { return fetchTriplet(field); }
    // Every triplet up to the first null, in a list that does not own them
    // (the caller owns list and triplets); null when there is none.
    zor::DLinkedList<zor::afp::Triplet>* parse(zorStructuredField* field);

private:
    class Content;
    zor::afp::Triplet* processFullyQualifiedNameTriplet(Content& in);
    zor::afp::Triplet* processExtendedResourceLocalIdentifierTriplet(Content& in);
    zor::afp::Triplet* processResourceLocalIdentifierTriplet(Content& in);
    zor::afp::Triplet* processPageOverlayConditionalProcessingTriplet(Content& in);
    zor::afp::Triplet* processResourceUsageTriplet(Content& in);
    zor::afp::Triplet* processResourceObjectIncludeTriplet(Content& in);
    zor::afp::Triplet* processPageCountControlTriplet(Content& in);
    zor::afp::Triplet* processMarginDefinitionTriplet(Content& in);
};

#endif
