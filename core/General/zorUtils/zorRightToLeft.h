// Hebrew and Arabic in lines drawn from left to right. A page shows a
// right-to-left stretch of a line (its letters, with the blanks, signs and
// numbers between its words) turned round, the numbers in it reading from
// left to right; turning the stretch again gives the order a reader reads.
// Both ways are the same turn: records in reading order are turned to be
// drawn, and the lines of a page are turned to be read.
#ifndef ZOR_RIGHT_TO_LEFT_H
#define ZOR_RIGHT_TO_LEFT_H

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zorRightToLeft
{

// A digit, European or Arabic-Indic.
inline bool isDigit(char32_t u)
{
    return (u >= '0' && u <= '9') || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9);
}

// A letter (or a sign of its own) of a right-to-left script.
inline bool isLetter(char32_t u)
{
    return !isDigit(u) &&
           ((u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF));
}

// A mark set over or under a Hebrew or Arabic letter (a point, a vowel).
inline bool isMark(char32_t u)
{
    return (u >= 0x0591 && u <= 0x05BD) || u == 0x05BF || u == 0x05C1 || u == 0x05C2 || u == 0x05C4 ||
           u == 0x05C5 || u == 0x05C7 || (u >= 0x0610 && u <= 0x061A) || (u >= 0x064B && u <= 0x065F) ||
           u == 0x0670 || (u >= 0x06D6 && u <= 0x06DC) || (u >= 0x06DF && u <= 0x06E4) || u == 0x06E7 ||
           u == 0x06E8 || (u >= 0x06EA && u <= 0x06ED);
}

// What may stand between the words of a right-to-left stretch and turns
// with them: blanks, numbers and the signs of sentences and numbers, and
// the quotes that Hebrew writes inside its words with the ASCII keys
// (gershayim and geresh: צה"ל, ש"ח, צ'יפס).
inline bool turnsWith(char32_t u)
{
    return u == ' ' || isDigit(u) || u == '.' || u == ',' || u == ':' || u == ';' || u == '!' || u == '?' ||
           u == '"' || u == '\'' ||
           u == '-' || u == '%' || u == '/' || u == 0x060C || u == 0x061B || u == 0x061F || u == 0x066B ||
           u == 0x066C;
}

// The order of n letters with each stretch from a right-to-left letter to
// the last one before a letter of another script turned round and the
// numbers in it turned back: order[i] is the index of the letter that goes
// to place i. False, and order untouched, when nothing turns.
template <typename Letter> bool turnedOrder(const Letter* letters, size_t n, std::vector<size_t>& order)
{
    bool turned = false;
    for (size_t i = 0; i < n;) {
        if (!isLetter(static_cast<char32_t>(letters[i]))) {
            ++i;
            continue;
        }
        size_t end = i + 1, last = i;
        for (; end < n && (isLetter(static_cast<char32_t>(letters[end])) ||
                           turnsWith(static_cast<char32_t>(letters[end])));
             ++end)
            if (isLetter(static_cast<char32_t>(letters[end])))
                last = end;
        if (last > i) {
            if (!turned) {
                order.resize(n);
                for (size_t k = 0; k < n; ++k)
                    order[k] = k;
                turned = true;
            }
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(last) + 1);
            // Numbers read from left to right.
            for (size_t d = i; d <= last;) {
                if (!isDigit(static_cast<char32_t>(letters[order[d]]))) {
                    ++d;
                    continue;
                }
                size_t e = d + 1;
                while (e <= last && (isDigit(static_cast<char32_t>(letters[order[e]])) ||
                                     ((letters[order[e]] == '.' || letters[order[e]] == ',') && e + 1 <= last &&
                                      isDigit(static_cast<char32_t>(letters[order[e + 1]])))))
                    ++e;
                std::reverse(order.begin() + static_cast<std::ptrdiff_t>(d), order.begin() + static_cast<std::ptrdiff_t>(e));
                d = e;
            }
        }
        i = last + 1;
    }
    return turned;
}

// Puts the values in that order.
template <typename Values> void putInOrder(Values& values, const std::vector<size_t>& order)
{
    Values turned(values);
    for (size_t k = 0; k < order.size() && k < values.size(); ++k)
        turned[k] = values[order[k]];
    values.swap(turned);
}

} // namespace zorRightToLeft

#endif
