#pragma once

#include "hostdb/BindingStore.h"

#include <string>

// The host database in the Windows window's tests, where no Windows database
// client can be had: it answers from a recorded script and writes down what
// it was asked. Both files sit beside the executable:
//
//   recorded-store.ini  [ReadWindowBinding] Ok, WindowKnown, BoundSerial,
//                       SerialKnown, RegistratorId, SerialCapacity (the
//                       serial number column's characters);
//                       [ReplaceRegistrar] Ok, Error
//   recorded-store.log  one line a call, with the state it was given
class RecordedBindingStore : public BindingStore
{
public:
    explicit RecordedBindingStore(std::string directory);

    bool ReadWindowBinding(const std::string& dbPath, alldata& data) override;
    Outcome ReplaceRegistrar(const std::string& dbPath, alldata& data) override;

private:
    std::string answer(const char* section, const char* key) const;
    void record(const std::string& call, const std::string& dbPath, const alldata& data) const;

    std::string directory;
};
