/*
 * Passes the library handle from one object to another, leaving the source empty.
 */
#include "SharedLibrary.h"

#include <utility>

SharedLibrary::~SharedLibrary()
{
    release();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle(std::exchange(other.handle, nullptr))
{}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    // Self-assignment would otherwise release the handle and leave the object empty.
    if (this != &other) {
        release();
        handle = std::exchange(other.handle, nullptr);
    }
    return *this;
}
