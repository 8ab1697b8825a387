// zorTriplet: one MO:DCA triplet as cut from a structured field's data:
// length T (counting itself and the identifier), identifier, and the T - 2
// data bytes with a big-endian cursor of their own.
//
//   offset 0  length T
//   offset 1  identifier
//   offset 2  T - 2 data bytes
//
// Setters that take a byte array copy it and delete the caller's array;
// getTripletData returns the record's own bytes.
#ifndef ZORTRIPLET_H
#define ZORTRIPLET_H

class zorBufferStream;

class zorTriplet
{
public:
    // Identifiers the triplet decoder knows (0x21 stands twice).
    static const unsigned char abyTripletIDs[48];

    zorTriplet();
    // From raw triplet bytes (length, identifier, data); the raw bytes stay
    // the caller's and the second argument has no effect.
    zorTriplet(unsigned char* raw, unsigned char unused);
    // (length, identifier, data): the data array is adopted.
    zorTriplet(unsigned char length, unsigned char id, unsigned char* data);
    ~zorTriplet();

    zorTriplet(const zorTriplet&) = delete;
    zorTriplet& operator=(const zorTriplet&) = delete;

    unsigned char getTripletLength() const { return length; }
    void setTripletLength(unsigned char value) { length = value; }
    unsigned char getTripletID() const { return id; }
    void setTripletID(unsigned char value) { id = value; }
    // Replaces the data by a copy of n bytes, cursor at 0, and deletes the
    // given array; null or n of 0 or less empties it.
    void setTripletData(unsigned char* data, int n);
    // The data bytes; error 59 without data area.
    unsigned char* getTripletData();
    int getTripletDataLength() const;
    void setTripletDataLength(unsigned char n);
    void clear();
    bool isValidTriplet() const;

    // Cursor reads over the data (error 59 without data area). Reading
    // beyond the data is error 43, a fault of the triplet, never the end of
    // the input.
    unsigned char getByte();
    unsigned short getShort();
    unsigned int getInt();
    long getLong();
    unsigned char* getBytes(int n);
    unsigned char* getBytes() { return nullptr; }
    void getChars(char* buffer, int n);
    void skipBytes(int n);
    long getAvailableBytes();

    // Used by the structured field when it cuts a triplet: copies n data
    // bytes in place, reusing the area.
    void assign(unsigned char length, unsigned char id, const unsigned char* data, int n);

private:
    // The data area; error 59 when there is none.
    zorBufferStream* area()
    {
        if (data == nullptr)
            throwNoData();
        return data;
    }
    [[noreturn]] static void throwNoData();

    unsigned char length;
    unsigned char id;
    zorBufferStream* data;
};

#endif
