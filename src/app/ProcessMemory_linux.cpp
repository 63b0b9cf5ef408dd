#include "Program.h"

#include <sys/prctl.h>

// Not dumpable: no core file, and /proc/<pid>/mem, ptrace and the like are
// closed to other processes of the same user (root keeps its access).
void protectProcessMemory()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
