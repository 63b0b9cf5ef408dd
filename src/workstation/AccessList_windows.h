#pragma once

#include <windows.h>

// Whether a file's access list lets users at large (Everyone, Users,
// Authenticated Users) read or write it. A null list is no list: the file is
// open to all.
bool accessListOpensFile(const ACL* dacl);
