#include "Detection.h"

#include "registrar/DriverLibrary.h"
#include "workstation/CodePage.h"
#include "workstation/IniText.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The field of GetFldStr that holds the registrar's serial number.
constexpr int kSerialNumberField = 5;

// The caller's buffer for GetFldStr; the text in it is at most one byte
// shorter, so that it always ends within the buffer.
constexpr std::size_t kFieldBufferSize = 111;
constexpr std::size_t kFieldTextLimit = kFieldBufferSize - 1;

Detection failed(Detection detection, DetectionOutcome outcome, int code = 0)
{
    detection.outcome = outcome;
    detection.code = code;
    detection.serial.clear();
    return detection;
}

} // namespace

Detection DetectRegistrar(const std::vector<std::string>& ports, const std::string& exeDir,
                          const std::string& password, const PortAttempt& trying)
{
    Detection detection;
    const DriverLibrary driver(exeDir, kDriverLibraryName);
    if (!driver.isLoaded())
        return failed(detection, DetectionOutcome::LibraryNotFound);

    const OpenDllCall openDll = driver.openDll();
    if (!openDll)
        return failed(detection, DetectionOutcome::NoOpenDll);

    const std::string passwordText = utf8ToCp1251(password);
    int answer = -1;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (trying)
            trying(i);
        const std::string portText = utf8ToCp1251(driverPortName(ports[i]));
        answer = openDll("", passwordText.c_str(), portText.c_str(), 0);
        detection.answers.push_back(answer);
        if (answer == 0) {
            detection.portIndex = static_cast<int>(i);
            break;
        }
    }
    if (answer != 0)
        return failed(detection, DetectionOutcome::NoAnswer);

    const GetSerialNumCall getSerialNum = driver.getSerialNum();
    if (!getSerialNum)
        return failed(detection, DetectionOutcome::NoGetSerialNum);
    const int error = getSerialNum();
    if (error != 0)
        return failed(detection, DetectionOutcome::GetSerialNumError, error);

    // The serial number is the text at the pointer the library returns: the
    // buffer when the library filled it, or a text of the library's own. At
    // most kFieldTextLimit characters are read either way, and nothing is
    // released here but the buffer, which is ours and goes with this scope.
    // A null pointer, a text that is empty once its blanks are trimmed, or
    // one with a control character inside (a tab, a line break, an escape:
    // nothing ККМ № would show, yet the database would store) is the call's
    // failure: there is no serial number to bind.
    std::array<char, kFieldBufferSize> field{};
    const GetFldStrCall getFldStr = driver.getFldStr();
    const char* const text = getFldStr ? getFldStr(kSerialNumberField, field.data()) : nullptr;
    const std::string_view serial =
        text ? std::string_view(text, ::strnlen(text, kFieldTextLimit)) : std::string_view();
    const std::string_view trimmed = trimBlanks(serial);
    const bool control = std::any_of(trimmed.begin(), trimmed.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    if (trimmed.empty() || control)
        return failed(detection, DetectionOutcome::NoSerialNumber);

    detection.serial = cp1251ToUtf8(serial);
    detection.outcome = DetectionOutcome::Connected;
    return detection;
}
