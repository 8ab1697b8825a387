// The structured-field and triplet records as parsers fill and read them: a
// field's data, extension and header set from the input, then a sequence of
// cursor reads, moves, triplet cuts and copies that the input chooses.
#include <memory>
#include <vector>

#include "vmrFuzz.h"
#include "zorSFIBlock.h"
#include "zorTriplet.h"

namespace
{
// A new[] array holding the bytes, as the setters that adopt and delete
// their argument expect.
unsigned char* newArray(const std::vector<unsigned char>& bytes)
{
    // An empty vector still gets a one-byte array, while the caller passes size 0 beside it. That
    // byte is left unset, so the length, not the pointer, tells whether there is data.
    unsigned char* out = new unsigned char[bytes.empty() ? 1 : bytes.size()];
    if (!bytes.empty())
        memcpy(out, bytes.data(), bytes.size());
    return out;
}

// Nothing here deletes t, and nothing may: the default case below passes the address of a local
// object.
void useTriplet(FuzzedDataProvider& in, zorTriplet* t)
{
    (void)t->isValidTriplet();
    (void)t->getTripletLength();
    (void)t->getTripletID();
    int reads = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < reads; i++)
    {
        vmrFuzz::step([&] {
            switch (in.ConsumeIntegralInRange(0, 6))
            {
            case 0: (void)t->getByte(); break;
            case 1: (void)t->getShort(); break;
            case 2: (void)t->getInt(); break;
            case 3: (void)t->getLong(); break;
            // The counts run from negative through zero to 300, above the 255 that a one-byte
            // triplet length can express. The result is deleted here, so it has to be a new[]
            // array or null.
            case 4: delete[] t->getBytes(in.ConsumeIntegralInRange(-2, 300)); break;
            case 5:
            {
                char buffer[300];
                t->getChars(buffer, in.ConsumeIntegralInRange(0, (int)sizeof buffer));
                break;
            }
            default: t->skipBytes(in.ConsumeIntegralInRange(-2, 300)); break;
            }
        });
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    vmrFuzz::run([&] {
        zorStructuredField sf;
        // The declared length is drawn without regard to the data drawn below, so the header may
        // claim 65535 bytes for a field given 10.
        sf.setSFLength(in.ConsumeIntegral<uint16_t>());
        sf.setSFTypeID(in.ConsumeIntegral<uint16_t>());
        sf.setFlag(in.ConsumeIntegral<uint8_t>());
        sf.setSeqNo(in.ConsumeIntegral<int16_t>());
        // At most 254 bytes are drawn, so the cast of the size to unsigned char below loses
        // nothing.
        std::vector<unsigned char> ext = in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange(0, 254));
        if (in.ConsumeBool())
            sf.setExtData(newArray(ext), (unsigned char)ext.size());
        std::vector<unsigned char> bytes = in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange(0, 2048));
        if (in.ConsumeBool())
            sf.setSFData(newArray(bytes), (unsigned short)bytes.size());
        // The copy stands outside the loop, so a second store meets a record that is already
        // filled.
        zorStructuredField copy;
        // The choice of a case takes a byte while any is left, so every round shortens the input
        // and the loop ends.
        while (in.remaining_bytes() > 0)
        {
            vmrFuzz::step([&] {
                switch (in.ConsumeIntegralInRange(0, 14))
                {
                case 0: (void)sf.getByte(); break;
                case 1: (void)sf.getShort(); break;
                case 2: (void)sf.getSignedShort(); break;
                case 3: (void)sf.getInt(); break;
                case 4: (void)sf.getLong(); break;
                case 5: delete[] sf.getBytes(in.ConsumeIntegralInRange(-2, 3000)); break;
                case 6:
                {
                    char buffer[64];
                    (void)sf.getChars(buffer, in.ConsumeIntegralInRange(0, (int)sizeof buffer));
                    break;
                }
                case 7: sf.skipBytes(in.ConsumeIntegralInRange(-2, 3000)); break;
                // The index may reach 3000 although at most 2048 data bytes are set, so positions
                // behind the data are tried too.
                case 8: sf.setSFDataIndex(in.ConsumeIntegralInRange(0u, 3000u)); break;
                case 9:
                    if (zorTriplet* t = sf.getTriplet())
                        useTriplet(in, t);
                    break;
                case 10: copy.storeSFIBlock(&sf); break;
                case 11: sf.setSFDataLength(in.ConsumeIntegralInRange(0u, 3000u)); break;
                case 12: sf.setExtLength(in.ConsumeIntegral<uint8_t>()); break;
                case 13: (void)sf.getAvailableBytes(); (void)sf.getLastDataFileOffset(); break;
                default:
                {
                    // A triplet from raw bytes, its length byte first, as the
                    // parsers build them from stored data.
                    std::vector<unsigned char> raw = in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange(2, 255));
                    // ConsumeBytes returns fewer bytes than asked for when the input runs out, so
                    // the minimum of 2 has to be checked again.
                    if (raw.size() < 2)
                        break;
                    // The length byte is set to the real size: if 200 bytes are asked for and 50
                    // are left, it becomes 50. raw is declared before t and so outlives it.
                    raw[0] = (unsigned char)raw.size();
                    zorTriplet t(raw.data(), 0);
                    useTriplet(in, &t);
                    break;
                }
                }
            });
        }
        // This triplet is asked for after the source has moved on, and only if the copy holds
        // data; without a store it is still as constructed.
        if (copy.getSFDataLength() > 0)
            copy.getTriplet();
    });
    return 0;
}
