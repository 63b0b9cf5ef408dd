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
//
// It prints the lookup's own time in milliseconds (a decimal point, whatever
// the locale): from just before the attach to just after the commit, the
// interval a start-up's lookup spans in Vendral too. Loading the client
// before it and the detach after it are left out; the benchmark times the
// whole run from outside.

#include "hostdb/HostDatabase.h"

#include <chrono>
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
    // The lookup in its two halves, as Vendral makes it: the outcome is
    // known once the second has committed; the detach follows.
    const auto attach = std::chrono::steady_clock::now();
    database.BeginWindowBinding(argv[1], data);
    const bool ok = database.FinishWindowBinding(argv[1], data);
    const auto committed = std::chrono::steady_clock::now();
    database.DetachDatabase();
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(committed - attach).count());
    return ok ? 0 : 1;
}
