// A yardstick of the start-up benchmark: the floor of the database work. It
// makes the Firebird calls of a start-up's lookup one after the other, with
// no window, no settings and no registrar: loads the client, connects, reads
// the counter's binding, commits and detaches, and ends.
//
//   floor_lookup DATABASE WINDOW_ID SERIAL
//
// The user is SYSDBA; the password, when the database needs one, comes in
// VENDRAL_BENCH_PASSWORD (never on the command line). Exit status 0 when the
// lookup succeeded.

#include "hostdb/HostDatabase.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: floor_lookup DATABASE WINDOW_ID SERIAL\n");
        return 2;
    }
    const char* password = std::getenv("VENDRAL_BENCH_PASSWORD");
    HostDatabase database({"SYSDBA", password ? password : ""});
    alldata data;
    data.windowId = argv[2];
    data.kkmSerial = argv[3];
    return database.ReadWindowBinding(argv[1], data) ? 0 : 1;
}
