// Counts the round trips to a Firebird server on 127.0.0.1: a relay on a port
// of its own that passes every connection on to the server's port.
//
//   trip_count SERVER_PORT
//
// Prints the relay's port on a line, relays until its standard input ends,
// then prints the round trips carried (what a client sends before the server
// answers, with the answer, counts one).

#include "../tests/TripCountingRelay.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trip_count SERVER_PORT\n");
        return 2;
    }
    TripCountingRelay relay(std::atoi(argv[1]));
    std::printf("%d\n", relay.port);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    std::printf("%d\n", relay.takeTrips());
    return 0;
}
