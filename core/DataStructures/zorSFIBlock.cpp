/*
 * Holds one structured field, its header values and two byte areas for extension and data, and
 * decodes the data through a cursor. The setters and prepare calls make an area on first use, and
 * clear() empties it without deleting it, so one record can be refilled field after field. The
 * cursor belongs to the data stream: typed reads, skipBytes() and getTriplet() all move it, so the
 * order of calls decides what each one sees. Typed reads go through area(), which throws when no
 * data area exists.
 */
#include "zorSFIBlock.h"

#include <bitset>
#include <cstring>

#include "zorBufferStream.h"
#include "zorException.h"
#include "zorTriplet.h"

const unsigned char zorStructuredField::byMODCAByte = 0xD3;

const unsigned char zorStructuredField::abySFTypeCodes[17] = {
    0xAA, 0x8C, 0xA0, 0xA2, 0xA6, 0xA7, 0xA8, 0xA9, 0xAB,
    0xAC, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB4, 0xEE,
};

// The print file category (X'A5', Begin and End Print File) closes the
// list: a print file that wraps its documents is valid MO:DCA.
const unsigned char zorStructuredField::abySFCategoryCodes[37] = {
    0xCA, 0xE3, 0xE7, 0x5F, 0x6B, 0x77, 0x7B, 0x87, 0x89, 0x88, 0x8A, 0x90,
    0x92, 0x9B, 0xA7, 0xA8, 0xAD, 0xAF, 0xBB, 0xC3, 0xC4, 0xC5, 0xCB, 0xCE,
    0xC6, 0xC7, 0xC9, 0xCC, 0xCD, 0xD8, 0xDF, 0xEA, 0xEB, 0xEE, 0xFB, 0xEC,
    0xA5,
};

zorStructuredField::zorStructuredField()
    : length(0),
      id(0),
      flag(0),
      seqNo(0),
      extension(nullptr),
      data(nullptr),
      offsetInFile(0),
      triplet(nullptr),
      readWithIntroducer(false)
{
}

// The triplet record goes too, so a pointer from getTriplet() must not outlive its field.
zorStructuredField::~zorStructuredField()
{
    delete extension;
    delete data;
    delete triplet;
}

// The array is deleted after the copy, so it must come from new[] and must not be the pointer that
// getExtensionData() returned, which the record still owns.
void zorStructuredField::setExtData(unsigned char* bytes, unsigned char count)
{
    zorBufferStream::copyInto(extension, bytes, count);
    delete[] bytes;
}

unsigned char zorStructuredField::getExtLength() const
{
    return extension != nullptr ? (unsigned char)extension->getDataLen() : 0;
}

// An area that exists but is empty also gives null, so after clear() a caller sees the same as for
// a field that never had an extension.
unsigned char* zorStructuredField::getExtensionData() const
{
    return extension != nullptr && extension->getDataLen() > 0 ? extension->getData() : nullptr;
}

void zorStructuredField::setExtLength(unsigned char count)
{
    // Never above the bytes held.
    if ((long)count < zorBufferStream::ensure(extension)->getDataLen())
        extension->setDataLen(count);
}

unsigned char* zorStructuredField::prepareExtData(unsigned char count)
{
    return zorBufferStream::ensure(extension)->prepareData(count);
}

// count is 16 bits wide; longer data has to be filled in through prepareSFData().
void zorStructuredField::setSFData(unsigned char* bytes, unsigned short count)
{
    zorBufferStream::copyInto(data, bytes, count);
    delete[] bytes;
}

unsigned char* zorStructuredField::prepareSFData(unsigned int count)
{
    return zorBufferStream::ensure(data)->prepareData((long)count);
}

unsigned char* zorStructuredField::getSFData() const
{
    return data != nullptr && data->getDataLen() > 0 ? data->getData() : nullptr;
}

unsigned int zorStructuredField::getSFDataLength() const
{
    return data != nullptr ? (unsigned int)data->getDataLen() : 0;
}

void zorStructuredField::setSFDataLength(unsigned int count)
{
    // Never above the bytes held.
    if ((long)count < zorBufferStream::ensure(data)->getDataLen())
        data->setDataLen((long)count);
}

unsigned int zorStructuredField::getSFDataIndex()
{
    return (unsigned int)area()->getOffset();
}

// Makes the data area when there is none, unlike getSFDataIndex(), which throws in that case.
void zorStructuredField::setSFDataIndex(unsigned int index)
{
    zorBufferStream::ensure(data)->setOffset((long)index);
}

// The data of a field without extension starts 8 bytes after its length: with the field at 1000
// and the cursor at 12 the answer is 1020.
long zorStructuredField::getLastDataFileOffset()
{
    return area()->getOffset() + offsetInFile + 8;
}

// The area objects stay, so a cursor read after clear() no longer meets the missing-area error 63.
void zorStructuredField::clear()
{
    length = 0;
    id = 0;
    flag = 0;
    seqNo = 0;
    readWithIntroducer = false;
    if (extension != nullptr)
        extension->clearData();
    if (data != nullptr)
        data->clearData();
}

bool zorStructuredField::isValidSFType() const
{
    return isValidSFType(id);
}

bool zorStructuredField::isValidSFType(unsigned int id)
{
    // Every field read is tested: the two tables as sets of bytes, each
    // built once.
    static const std::bitset<256> types = [] {
        std::bitset<256> set;
        for (unsigned char code : abySFTypeCodes)
            set.set(code);
        return set;
    }();
    static const std::bitset<256> categories = [] {
        std::bitset<256> set;
        for (unsigned char code : abySFCategoryCodes)
            set.set(code);
        return set;
    }();
    // The bytes are tested independently of each other. 0xA8A8 passes, as 0xA8 is in both tables;
    // 0xD3A8A8 fails on the shift, because the class byte must not be part of the identifier.
    return (id >> 16) == 0 && types.test((id >> 8) & 0xFF) && categories.test(id & 0xFF);
}

// Cuts the triplet at the cursor and moves the cursor behind it, so repeated calls walk the data
// until null comes back. Null leaves the cursor in different places: unmoved with one byte or less
// left, one byte on after padding, two bytes on after a length of 1 or 2.
zorTriplet* zorStructuredField::getTriplet()
{
    if (data == nullptr)
        return nullptr;
    long left = data->getUnreadBytes();
    // A single byte cannot start a triplet; it is left unread.
    if (left <= 1)
        return nullptr;
    // One record serves the whole walk; a caller that needs a triplet after the next call must
    // copy its values first.
    if (triplet == nullptr)
        triplet = new zorTriplet();
    else
        triplet->clear();
    // Kept for the rest of the method: the error offset and the final cursor position count from
    // the length byte, not from the moved cursor.
    long start = data->getOffset();
    const unsigned char* at = data->zorBufferStream::getData() + start;
    unsigned char tripletLength = at[0];
    // A zero length byte is padding after the last triplet.
    if (tripletLength == 0)
    {
        data->zorStream::setOffset(start + 1);
        return nullptr;
    }
    unsigned char tripletId = at[1];
    left -= 2;
    data->zorStream::setOffset(start + 2);
    // A length below 3 leaves no data byte: no triplet, and the walk ends
    // with its two header bytes consumed.
    if (tripletLength <= 2)
        return nullptr;
    // The length byte counts itself and the id, and left has already lost those two. With 7 bytes
    // unread and a length of 6, 4 data bytes are needed and 5 are left, so it fits; a length of 8
    // needs 6 and throws.
    if (tripletLength - 2 > left)
    {
        throw new zorException(__FILE__, __LINE__, zorException::INVALID_TRIPLET,
                               zorException::SEVERITY_ERROR, true, (unsigned int)tripletId,
                               (int)tripletLength, left, (unsigned int)(offsetInFile + 8 + start));
    }
    triplet->assign(tripletLength, tripletId, at + 2, tripletLength - 2);
    data->zorStream::setOffset(start + tripletLength);
    return triplet;
}

// Copies header, extension, data and cursor position; the triplet record is not carried over. Null
// or the record itself changes nothing.
zorStructuredField* zorStructuredField::storeSFIBlock(zorStructuredField* source)
{
    if (source == nullptr || source == this)
        return this;
    length = source->length;
    id = source->id;
    flag = source->flag;
    seqNo = source->seqNo;
    offsetInFile = source->offsetInFile;
    readWithIntroducer = source->readWithIntroducer;
    zorBufferStream::copyInto(extension, source->getExtensionData(), source->getExtLength());
    zorBufferStream::copyInto(data, source->getSFData(), source->getSFDataLength());
    // Comes after the copy, which starts the data with the cursor at 0. The test is needed because
    // getSFDataIndex() throws when the source has no data area.
    if (source->data != nullptr)
        setSFDataIndex(source->getSFDataIndex());
    return this;
}

void zorStructuredField::throwNoData()
{
    throw new zorException(__FILE__, __LINE__, zorException::NULL_SFI_DATA, zorException::SEVERITY_ERROR, true);
}

// The record's name in error 43.
static const char* const kFieldData = "structured field";

unsigned char zorStructuredField::getByte()
{
    return area()->readByteChecked(kFieldData);
}

unsigned short zorStructuredField::getShort()
{
    return area()->readShortChecked(kFieldData);
}

// The same two bytes as getShort(), read as two's complement: 0xFFFE gives -2.
short zorStructuredField::getSignedShort()
{
    return (short)area()->readShortChecked(kFieldData);
}

unsigned int zorStructuredField::getInt()
{
    return area()->readIntChecked(kFieldData);
}

long zorStructuredField::getLong()
{
    return area()->readLongChecked(kFieldData);
}

unsigned char* zorStructuredField::getBytes(int n)
{
    // Answered before area() is asked, so a count of 0 or less raises no error even without data.
    if (n <= 0)
        return nullptr;
    return area()->readBytesChecked(n, kFieldData);
}

unsigned short zorStructuredField::getChars(char* buffer, int n)
{
    if (n <= 0)
        return 0;
    return (unsigned short)area()->readCharsChecked(buffer, n, kFieldData);
}

void zorStructuredField::skipBytes(int n)
{
    area()->skipChecked(n, kFieldData, "zorStructuredField::skipBytes");
}

long zorStructuredField::getAvailableBytes()
{
    return area()->getAvailableBytes();
}
