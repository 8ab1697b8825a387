// zorTripletParser: the one process-wide decoder of the triplets that follow
// the fixed parameters of a MO:DCA or FOCA structured field.
#ifndef ZORTRIPLETPARSER_H
#define ZORTRIPLETPARSER_H

class zorTripletParser {
public:
    zorTripletParser();
    ~zorTripletParser();
    zorTripletParser(const zorTripletParser&) = delete;
    zorTripletParser& operator=(const zorTripletParser&) = delete;
};

#endif
