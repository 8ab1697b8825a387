// The EBCDIC and text helpers over texts and bytes from the input: code page
// translation both ways, UTF-16 and UCS-2 to Windows-1252, blanks, cuts,
// hexadecimal, key=value fields with any separator (NUL too), file-name lists,
// and encrypted passwords as settings hold them.
#include <memory>
#include <string>
#include <vector>

#include "velmora.h"
#include "vmrFuzz.h"
#include "zorString.h"
#include "zorUtils.h"

namespace
{
// A heap copy of exactly the text and its terminator, so a read past the end
// shows.
std::unique_ptr<char[]> exactCopy(const std::string& text)
{
    std::unique_ptr<char[]> out(new char[text.size() + 1]);
    memcpy(out.get(), text.c_str(), text.size() + 1);
    return out;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    vmrFuzz::run([&] {
        // Drawing the case number takes a byte of what is left, so each round makes progress even
        // when its string is empty.
        while (in.remaining_bytes() > 0)
        {
            int what = in.ConsumeIntegralInRange(0, 12);
            // The string ends after 512 characters, at the end of the input, or at a backslash
            // followed by anything but a second backslash. One input can therefore hold many
            // rounds.
            std::string raw = in.ConsumeRandomLengthString(512);
            // A C text stops at its first NUL; the raw bytes keep them.
            std::string text = raw.c_str();
            // Calls given t share one text within the round. Those given exactCopy(text) work on a
            // copy of their own, so a change they make cannot reach the next call; that copy dies
            // with the statement, so no pointer into it may be kept.
            std::unique_ptr<char[]> t = exactCopy(text);
            int len = (int)text.size();
            switch (what)
            {
            case 0:
            {
                // The raw bytes are used here, not the text, so NULs are translated too. The
                // vector has no terminator: the length passed is the only bound, and the second
                // call takes what the first left in the buffer.
                std::vector<char> bytes(raw.begin(), raw.end());
                zorUtils::XlateData(bytes.data(), (int)bytes.size());
                zorUtils::reverseXlateData((unsigned char*)bytes.data(), (int)bytes.size());
                for (char c : bytes)
                    (void)zorUtils::toAsciiChar(c);
                delete[] zorUtils::asciiToEBCDIC(t.get());
                break;
            }
            case 1:
            {
                std::vector<unsigned char> bytes(raw.begin(), raw.end());
                // Five input bytes get 12 output bytes, and an empty input still gets 2, so the
                // output buffer is never empty.
                std::vector<char> out(2 * bytes.size() + 2, 0);
                (void)zorUtils::translateUTF16BEtoCP1252(bytes.data(), (int)bytes.size(), out.data(),
                                                        (int)out.size());
                // Clearing the buffer keeps the first translation's output from showing in the
                // second's.
                std::fill(out.begin(), out.end(), 0);
                (void)zorUtils::translateUCS2toCP1252(bytes.data(), (int)bytes.size(), out.data(), (int)out.size());
                break;
            }
            case 2:
                zorUtils::stripSpaces(exactCopy(text).get());
                zorUtils::stripLeadingSpaces(exactCopy(text).get());
                zorUtils::stripTrailingSpaces(exactCopy(text).get());
                zorString::stripSpaces(exactCopy(text).get());
                zorString::upperCase(exactCopy(text).get());
                (void)zorUtils::isInt(t.get());
                (void)zorUtils::isConstantString(t.get());
                (void)zorUtils::charIndex(t.get(), in.ConsumeIntegral<char>());
                break;
            case 3:
            {
                // For "abc" start runs from -1 to 5 and end from -1 to 19, so positions before the
                // text, on its terminator and beyond it are tried, as is an end before the start.
                int start = in.ConsumeIntegralInRange(-1, len + 2);
                int end = in.ConsumeIntegralInRange(-1, len + 16);
                delete[] zorUtils::subString(t.get(), start);
                delete[] zorUtils::subString(t.get(), start, end);
                // An empty text would make the upper limit -1, below the lower one, and
                // ConsumeIntegralInRange aborts on such a range. from and to are drawn apart, so
                // to may come first.
                if (len > 0)
                {
                    int from = in.ConsumeIntegralInRange(0, len - 1);
                    int to = in.ConsumeIntegralInRange(0, len - 1);
                    delete[] zorUtils::subString(t.get(), t.get() + from, t.get() + to);
                }
                delete[] zorUtils::removeDelimiters(t.get(), in.ConsumeIntegral<char>());
                break;
            }
            case 4:
            {
                (void)zorUtils::strToHex(t.get());
                (void)zorUtils::hexToInt(t.get());
                // One byte for each character and one more: "4142" gets 5, and an empty text still
                // gets 1.
                std::vector<char> bin(text.size() + 1, 0);
                int n = zorUtils::hex2bin(t.get(), bin.data(), (int)bin.size());
                // A count equal to the buffer's size passes; a negative one is a finding too, so
                // hex2bin may not report bad digits that way.
                if (n < 0 || n > (int)bin.size())
                    abort();
                bool grouped = in.ConsumeBool();
                // Two digits for each byte, one more character for every four bytes and two to
                // spare: 8 bytes get 16 + 2 + 2 = 20. The size is not passed to bin2hex, so this
                // sum has to cover grouped output as well.
                std::vector<char> hex(2 * raw.size() + raw.size() / 4 + 2, 0);
                zorUtils::bin2hex(raw.data(), hex.data(), (int)raw.size(), grouped);
                break;
            }
            case 5:
                delete[] zorUtils::asciiToUTF8(t.get(), in.ConsumeIntegralInRange(0, len));
                break;
            case 6:
            case 7:
            {
                // Fields of a key=value line, with a separator that may be NUL.
                char separator = what == 6 ? ',' : in.ConsumeIntegral<char>();
                // Field numbers include -1 and ones beyond the last field of a short line.
                int n = in.ConsumeIntegralInRange(-1, 6);
                delete[] zorUtils::fetchValue(exactCopy(text).get(), n, separator);
                delete[] zorUtils::fetchValueWithoutKey(exactCopy(text).get(), n, separator);
                // The text can be up to 512 characters long, so a value may not fit in these 64
                // bytes; the size passed is what bounds the write.
                char buf[64];
                zorUtils::getValue(exactCopy(text).get(), n, buf, (int)sizeof buf, separator);
                zorUtils::getValueWithoutKey(exactCopy(text).get(), n, buf, (int)sizeof buf, separator);
                delete[] zorUtils::fetchKeyOfLine(exactCopy(text).get());
                (void)zorUtils::isKeyFound(exactCopy(text).get(), "Key");
                break;
            }
            case 8:
            {
                // A null or empty name list is refused with a text exception,
                // which the exported calls catch.
                if (*t.get() == 0)
                    break;
                vmrFilenameList* list = zorUtils::getFilenameList(t.get());
                // The buffer holds two bytes more than the size passed on, so a size of 0 still
                // comes with a valid address.
                int bufSize = in.ConsumeIntegralInRange(0, 600);
                std::vector<char> buf((size_t)bufSize + 2, 0);
                zorUtils::getFilenameAsString(list, buf.data(), bufSize);
                // The list goes back through its own helper, and only after its last use above.
                zorUtils::deleteFilenameList(list);
                break;
            }
            case 9:
                // The first two results are deleted, so they must be arrays of their own or null,
                // never pointers into t, which its unique_ptr frees.
                delete[] zorUtils::getFileNameOnly(t.get(), in.ConsumeBool());
                delete[] zorUtils::getPathString(t.get());
                (void)zorUtils::getFileExtension((const char*)t.get());
                (void)zorUtils::isFTPPathValid(t.get());
                (void)zorUtils::hasWildcards(t.get());
                break;
            case 10:
                zorUtils::convertPath(exactCopy(text).get());
                zorUtils::replace(exactCopy(text).get(), in.ConsumeIntegral<char>(), in.ConsumeIntegral<char>());
                (void)zorUtils::isSubString(t.get(), "Velmora");
                (void)zorUtils::areStringsEqual(t.get(), "PDF");
                break;
            case 11:
                // The result goes straight to the library's own release call, untested, so that
                // call has to accept whatever decryption returns for a malformed text.
                velmora_freePassword(velmora_decryptPassword(t.get()));
                break;
            default:
            {
                zorString s(t.get());
                // The same text is handed in again, so s has to take up to twice the 512
                // characters it may have been built with.
                s.append(t.get());
                (void)zorString::endsWith(t.get(), ".afp");
                (void)zorString::compare(t.get(), "afp", true, in.ConsumeIntegralInRange(0, 8));
                break;
            }
            }
        }
    });
    return 0;
}
