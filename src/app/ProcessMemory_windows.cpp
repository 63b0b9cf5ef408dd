#include "Program.h"

// Windows writes no dump of a crashed program unless its error reporting is
// set up to, and other users' processes cannot read this one's memory:
// nothing to do.
void protectProcessMemory() {}
