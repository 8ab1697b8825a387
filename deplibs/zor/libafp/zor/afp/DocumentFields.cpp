/*
 * Turns the leaf fields of documents and page groups into bytes. A write refuses a missing stream
 * before it sends anything, copies the field's constant template into a local buffer and patches
 * the name, length or data there, so the template can serve the next field. The introducer goes to
 * the stream ahead of the buffer, and the triplets, where a field has them, follow it. The order
 * of these calls is therefore the order of the bytes in the output.
 */
#include "DocumentFields.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DataPool.h"
#include "DataStream.h"
#include "Logger.h"
#include "SFITemplates.h"
#include "Triplet.h"
#include "ZorDLinkedList.h"

namespace zor {
namespace afp {

EndDocument::EndDocument(const char* name)
{
    setName(name);
    // The total starts at the bare field, and write puts whatever total is current into the length
    // bytes.
    setTotalLength(sizeof SFI_EDT);
}

int EndDocument::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    if (stream == nullptr)
        return -1;
    unsigned char bytes[sizeof SFI_EDT];
    std::memcpy(bytes, SFI_EDT, sizeof bytes);
    _ao_logDebugInfo("zor::afp::EndDocument::write");
    writeIntroducer(stream, flags);
    _ao_logInfo("End Document");
    putName(bytes + 8);
    // The template's own length is replaced here because triplets may follow the fixed part.
    // InvokeMediumMap never patches its length, as it writes nothing behind the name.
    put16(bytes, getTotalLength());
    int result = stream->write(bytes, sizeof bytes);
    if (hasTriplets())
        result = writeTriplets(stream, flags);
    return result;
}

InvokeMediumMap::InvokeMediumMap(const char* name) { setName(name); }

int InvokeMediumMap::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::InvokeMediumMap::write");
    if (stream == nullptr) {
        _ao_logDebugInfo("\tStream = (NULL)");
        return -1;
    }
    unsigned char bytes[sizeof SFI_IMM];
    std::memcpy(bytes, SFI_IMM, sizeof bytes);
    putName(bytes + 8);
    writeIntroducer(stream, flags);
    _ao_logInfoVA("Invoke Medium Map : %s", getName() != nullptr ? getName() : "");
    return stream->write(bytes, sizeof bytes);
}

NoOperation::NoOperation(const unsigned char* data, unsigned long length) { setData(data, length); }

int NoOperation::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::NoOperation::write");
    if (stream == nullptr || getData() == nullptr || getDataLength() == 0) {
        _ao_logDebugInfo("Stream or Data = (NULL)");
        return -1;
    }
    int result = -1;
    // One buffer serves all the chunks: the template's bytes stay at the front while length and
    // data are overwritten on each pass.
    std::vector<unsigned char> field(sizeof SFI_NOP + MAX_DATA);
    std::memcpy(field.data(), SFI_NOP, sizeof SFI_NOP);
    // 20,000 bytes give three fields with 8,192, 8,192 and 3,616 data bytes. Each has its own
    // introducer.
    for (uint64_t at = 0; at < getDataLength(); at += MAX_DATA) {
        unsigned int n = (unsigned int)std::min<uint64_t>(MAX_DATA, getDataLength() - at);
        put16(field.data(), sizeof SFI_NOP + n);
        unsigned char* chunk = field.data() + sizeof SFI_NOP;
        std::memcpy(chunk, getData() + at, n);
        // The info line shows the text as given, cut to what a log line holds.
        if (_ao_logTakes(LOG_INFO))
            _ao_logInfoVA("NoOperation : %s", std::string((const char*)chunk, std::min(n, 1024u)).c_str());
        // Runs on the copy in the buffer and after the log line. The held data stays as it was
        // given, so writing the field again translates it once more from the original bytes.
        if (translate)
            DataPool::getSingleton()->getTranslationTable()->asciiToEBCDIC(reinterpret_cast<char*>(chunk), (int)n);
        writeIntroducer(stream, flags);
        result = stream->write(field.data(), (int)(sizeof SFI_NOP + n));
    }
    return result;
}

TagLogicalElement::TagLogicalElement(const char* name, const char* value, int level, int sequence)
    : levelNumber(level), sequenceNumber(sequence)
{
    setTotalLength(sizeof SFI_TLE);
    // Name first, then value: write sends the triplets from the list built here. Translation is
    // off for both because the texts arrive in EBCDIC, and a second conversion would garble them.
    FQNTriplet* fqn = new FQNTriplet(0x0B, name);
    fqn->setEBCDICTranslationEncoding(false);
    addTriplet(fqn);
    AVTriplet* av = new AVTriplet(value);
    av->setEBCDICTranslationEncoding(false);
    addTriplet(av);
}

int TagLogicalElement::write(DataStream* stream, unsigned short flags, DNode<WritableContext>*)
{
    _ao_logDebugInfo("zor::afp::TagLogicalElement::write");
    if (stream == nullptr || getTripletList() == nullptr) {
        _ao_logDebugInfo("Stream or pLstWritableContext = NULL");
        return -1;
    }
    writeIntroducer(stream, flags);
    _ao_logInfo("Tag Logical Element");
    unsigned char bytes[sizeof SFI_TLE];
    std::memcpy(bytes, SFI_TLE, sizeof bytes);
    put16(bytes, getTotalLength());
    int result = stream->write(bytes, sizeof bytes);
    int last = writeTriplets(stream, flags);
    return last == -1 ? result : last;
}

} // namespace afp
} // namespace zor
