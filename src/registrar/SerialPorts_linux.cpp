#include "SerialPorts.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace {

struct DirectoryCloser
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool hasDeviceLink(const std::string& entry)
{
    struct stat st
    {};
    return ::lstat((entry + "/device").c_str(), &st) == 0;
}

// The UART type the serial driver reports; 0 means no UART was found at that
// port's address. A type that cannot be read is taken as present.
bool isPlaceholderUart(const std::string& entry)
{
    std::ifstream in(entry + "/type");
    long type = -1;
    return (in >> type) && type == 0;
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

std::vector<std::string> listSerialPorts(const std::string& ttyClassDir)
{
    std::vector<std::string> ports;
    const std::unique_ptr<DIR, DirectoryCloser> dir(::opendir(ttyClassDir.c_str()));
    if (!dir)
        return ports;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string entry = ttyClassDir + "/" + name;
        if (!hasDeviceLink(entry))
            continue;
        if (name.starts_with("ttyS") && isPlaceholderUart(entry))
            continue;
        ports.push_back(name);
    }
    std::sort(ports.begin(), ports.end(), naturalLess);
    return ports;
}
