#include "SerialPorts.h"

#include <cctype>

namespace {

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool naturalLess(const std::string& left, const std::string& right)
{
    std::size_t i = 0, j = 0;
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            // Compare the digit runs by value: skip leading zeros, then the
            // longer run is the larger number, else the first differing digit.
            std::size_t leftStart = i, rightStart = j;
            while (leftStart < left.size() && left[leftStart] == '0')
                ++leftStart;
            while (rightStart < right.size() && right[rightStart] == '0')
                ++rightStart;
            std::size_t leftEnd = leftStart, rightEnd = rightStart;
            while (leftEnd < left.size() && isDigit(left[leftEnd]))
                ++leftEnd;
            while (rightEnd < right.size() && isDigit(right[rightEnd]))
                ++rightEnd;
            const std::size_t leftDigits = leftEnd - leftStart, rightDigits = rightEnd - rightStart;
            if (leftDigits != rightDigits)
                return leftDigits < rightDigits;
            const int byDigits =
                left.compare(leftStart, leftDigits, right, rightStart, rightDigits);
            if (byDigits != 0)
                return byDigits < 0;
            // Equal values: fewer leading zeros first, so the order stays strict.
            if (leftStart - i != rightStart - j)
                return leftStart - i < rightStart - j;
            i = leftEnd;
            j = rightEnd;
        } else {
            if (left[i] != right[j])
                return static_cast<unsigned char>(left[i]) < static_cast<unsigned char>(right[j]);
            ++i;
            ++j;
        }
    }
    return left.size() - i < right.size() - j;
}
