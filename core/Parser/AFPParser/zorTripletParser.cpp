#include "zorTripletParser.h"

zorTripletParser::zorTripletParser()
{
}

zorTripletParser::~zorTripletParser()
{
}
