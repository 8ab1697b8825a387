// _zorFloatPoint: a position in the units of the content that holds it.
#ifndef ZORFLOATPOINT_H
#define ZORFLOATPOINT_H

struct _zorFloatPoint {
    float x;
    float y;
};

#endif
