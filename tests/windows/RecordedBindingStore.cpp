/*
 * Each operation first logs the state it was given, then takes its result from the script, where a
 * flag counts as set only when its text is exactly "1". Without a script every answer is blank, so
 * both operations report failure.
 */
#include "RecordedBindingStore.h"

#include "workstation/Files.h"
#include "workstation/ProfileString.h"
#include "workstation/WideText_windows.h"

#include <cstdio>

// File names are appended directly to this path, so it must end with a separator.
RecordedBindingStore::RecordedBindingStore(std::string dir) : directory(std::move(dir)) {}

std::string RecordedBindingStore::answer(const char* section, const char* key) const
{
    // Read afresh for each answer, so edits to the script take effect while the program runs.
    const auto script = readWholeFile(directory + "recorded-store.ini");
    if (!script)
        return {};
    return findProfileString(*script, section, key).value_or("");
}

void RecordedBindingStore::record(const std::string& call, const std::string& dbPath,
                                  const alldata& data) const
{
    const std::string line = call + " dbPath=" + dbPath + " windowId=" + data.windowId +
                             " kkmSerial=" + data.kkmSerial +
                             " serialKnown=" + (data.serialKnown ? "1" : "0") +
                             " windowKnown=" + (data.windowKnown ? "1" : "0") +
                             " registratorId=" + std::to_string(data.registratorId) + "\n";
    // Append mode keeps earlier calls; if the log cannot be opened, the call goes on unrecorded.
    if (std::FILE* log = ::_wfopen(toWide(directory + "recorded-store.log").c_str(), L"ab")) {
        std::fwrite(line.data(), 1, line.size(), log);
        std::fclose(log);
    }
}

bool RecordedBindingStore::ReadWindowBinding(const std::string& dbPath, alldata& data)
{
    record("ReadWindowBinding", dbPath, data);
    if (answer("ReadWindowBinding", "Ok") != "1")
        return false;
    data.windowKnown = answer("ReadWindowBinding", "WindowKnown") == "1";
    if (data.windowKnown)
        data.boundSerial = answer("ReadWindowBinding", "BoundSerial");
    data.serialKnown = answer("ReadWindowBinding", "SerialKnown") == "1";
    // The leading zero turns a blank answer into 0 instead of an exception; "12" becomes "012",
    // still decimal 12.
    if (data.serialKnown)
        data.registratorId = std::stoi("0" + answer("ReadWindowBinding", "RegistratorId"));
    // A blank answer leaves the caller's capacity unchanged.
    if (const std::string capacity = answer("ReadWindowBinding", "SerialCapacity");
        !capacity.empty())
        data.serialCapacity = std::stoul(capacity);
    return true;
}

BindingStore::Outcome RecordedBindingStore::ReplaceRegistrar(const std::string& dbPath,
                                                             alldata& data)
{
    record("ReplaceRegistrar", dbPath, data);
    Outcome outcome;
    outcome.ok = answer("ReplaceRegistrar", "Ok") == "1";
    if (!outcome.ok)
        outcome.error = answer("ReplaceRegistrar", "Error");
    return outcome;
}
