#pragma once

// COM for a thread, and the objects it hands out, each released when its
// holder goes.

#include <windows.h>

#include <objbase.h>

// COM for this thread, for as long as it lives.
class ComLibrary
{
public:
    ComLibrary() : ready(SUCCEEDED(::CoInitialize(nullptr))) {}
    ~ComLibrary()
    {
        if (ready)
            ::CoUninitialize();
    }
    ComLibrary(const ComLibrary&) = delete;
    ComLibrary& operator=(const ComLibrary&) = delete;
    bool ready;
};

template <typename Interface> class ComPointer
{
public:
    ComPointer() = default;
    ~ComPointer()
    {
        if (object)
            object->Release();
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    Interface* operator->() const { return object; }
    void** out() { return reinterpret_cast<void**>(&object); }

private:
    Interface* object = nullptr;
};
