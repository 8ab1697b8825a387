// zorPresentationControlSequence: one PTOCA control sequence of presentation
// text: its function type, its length (counting the length and type bytes),
// its data and how much of it has been read. A sequence cut at the end of a
// text field waits here for the rest.
#ifndef ZORPRESENTATIONCONTROLSEQUENCE_H
#define ZORPRESENTATIONCONTROLSEQUENCE_H

class zorPresentationControlSequence {
public:
    zorPresentationControlSequence();
    ~zorPresentationControlSequence();
    zorPresentationControlSequence(const zorPresentationControlSequence&) = delete;
    zorPresentationControlSequence& operator=(const zorPresentationControlSequence&) = delete;

    void setFunctionType(unsigned char t) { functionType = t; }
    unsigned char getFunctionType() const { return functionType; }
    void setLength(unsigned char n) { length = n; }
    unsigned char getLength() const { return length; }
    // Takes the data over (new[]); the previous data is deleted. The read
    // position goes back to the start.
    void setData(unsigned char* data, unsigned char length);
    // Copies the data into the sequence's own room (a sequence never holds
    // more than 255 bytes), so a sequence on the stack costs no allocation;
    // the read position goes back to the start.
    void copyData(const unsigned char* data, unsigned char length);
    unsigned char* getData() const { return data; }
    unsigned char getDataLength() const { return dataLength; }
    // Bytes of the sequence read so far, length and type bytes included.
    void setBytesRead(unsigned char n) { bytesRead = n; }
    unsigned char getBytesRead() const { return bytesRead; }
    void setProcess(bool b) { processed = b; }
    bool isProcessed() const { return processed; }

    // True when every byte of the sequence has been read.
    bool isQualified() const { return length == bytesRead; }
    // The next data byte; 0 once the data is used up, so a missing
    // parameter reads as 0.
    unsigned char getByte();
    // The next two bytes, big-endian; missing bytes read as 0.
    unsigned short getShort();
    // Copies at most n unread bytes into buffer; returns how many.
    int getBytes(unsigned char* buffer, int n);
    int getAvailableBytesLength() const { return dataLength - position; }
    // Empties the sequence.
    void resetAll();

private:
    unsigned char functionType;
    unsigned char length;
    unsigned char* data;
    unsigned char dataLength;
    unsigned char bytesRead;
    int position;
    bool processed;
    unsigned char room[255];
};

#endif
