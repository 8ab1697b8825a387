// zorInterpreterParameter: one argument of a call into a script sub, a type
// code and the value of that type. It never owns what it points to: texts,
// bytes and objects stay the caller's and must live until the call returns.
#ifndef ZORINTERPRETERPARAMETER_H
#define ZORINTERPRETERPARAMETER_H

#include <cstdint>

class zorInterpreterParameter {
public:
    enum eParamType : int32_t {
        PARAM_NONE = 0,
        PARAM_INT = 1,
        PARAM_SHORT = 2,
        PARAM_CHAR = 3,
        PARAM_BOOL = 4,
        PARAM_LONG = 5,
        PARAM_FLOAT = 6,
        PARAM_DOUBLE = 7,
        PARAM_STRING = 8,
        PARAM_BINARY = 9,
        PARAM_CONFIG = 10,
        PARAM_KERNEL = 11,
        PARAM_DOCUMENT = 12,
        PARAM_PAGE = 13,
        PARAM_TEXT = 14,
        PARAM_LINE = 15,
        PARAM_IMAGE = 16,
        PARAM_VECTOR = 17,
        PARAM_BARCODE = 18
    };

    zorInterpreterParameter() {}
    explicit zorInterpreterParameter(eParamType paramType) : type(paramType) {}
    ~zorInterpreterParameter();

    void setType(eParamType paramType) { type = paramType; }
    eParamType getType() const { return type; }

    // Each setter writes its own field only; the type stays as it is.
    void setValue(int value) { intValue = value; }
    void setValue(long value) { longValue = value; }
    void setValue(float value) { floatValue = value; }
    void setValue(double value) { doubleValue = value; }
    void setValue(const char* value) { stringValue = value; }
    void setBinaryValue(const unsigned char* value, uint64_t length)
    {
        binaryValue = value;
        binaryLength = length;
    }
    void setObjectValue(void* value) { objectValue = value; }

    int getIntValue() const { return intValue; }
    int64_t getLongValue() const { return longValue; }
    float getFloatValue() const { return floatValue; }
    double getDoubleValue() const { return doubleValue; }
    const char* getStringValue() const { return stringValue; }
    const unsigned char* getBinaryValue() const { return binaryValue; }
    uint64_t getBinaryValueLength() const { return binaryLength; }
    void* getObjectValue() const { return objectValue; }

    // The script class an object of this type is blessed into: "" for the
    // plain types, null for an unknown type.
    const char* getTypeName() const;

private:
    eParamType type = PARAM_NONE;
    int32_t intValue = 0;
    int64_t longValue = 0;
    float floatValue = 0;
    double doubleValue = 0;
    const char* stringValue = nullptr;
    const unsigned char* binaryValue = nullptr;
    uint64_t binaryLength = 0;
    void* objectValue = nullptr;
};

#endif
