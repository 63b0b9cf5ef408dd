#pragma once

// A relay on 127.0.0.1 between the database layer and a server, counting the
// round trips it carries: a trip is what the client sends before the server
// answers, with the answer. Each connection offered to the relay's port is
// passed on to the server's port as it is, in both directions.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

class TripCountingRelay
{
public:
    explicit TripCountingRelay(int serverPort) : target(serverPort)
    {
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener, 8) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no relay on 127.0.0.1");
        port = ntohs(address.sin_port);
        ::pipe(stopPipe);
        worker = std::thread([this] { relay(); });
    }
    ~TripCountingRelay()
    {
        ::write(stopPipe[1], "x", 1);
        worker.join();
        ::close(listener);
        ::close(stopPipe[0]);
        ::close(stopPipe[1]);
    }
    TripCountingRelay(const TripCountingRelay&) = delete;
    TripCountingRelay& operator=(const TripCountingRelay&) = delete;

    int port = 0;
    // The round trips carried since the relay started, or since the last call.
    int takeTrips() { return trips.exchange(0); }

    // While frozen, nothing is passed on either way, as when the server's
    // machine is paused or a cable pulled: what was sent waits, unanswered.
    void freeze(bool on) { frozen = on; }

    // The server's answer to trip `trip` (from 1) of connection `connection`
    // (from 0, in the order the relay took them) is not passed on: both
    // connections are reset instead, as when the line drops just after the
    // server has done what it was asked.
    void loseAnswer(int connection, int trip)
    {
        lostConnection = connection;
        lostTrip = trip;
    }
    // The round trips each connection taken so far has carried.
    std::vector<int> tripsByConnection()
    {
        const std::lock_guard lock(countGuard);
        return perConnection;
    }

private:
    struct Pair
    {
        int client = -1;
        int server = -1;
        bool clientSpoke = false; // the client sent since the server last answered
        int number = 0;           // the connection's, from 0
    };

    // The connection's own count of trips, one more.
    int countTrip(const Pair& p)
    {
        const std::lock_guard lock(countGuard);
        return ++perConnection[static_cast<std::size_t>(p.number)];
    }

    static void reset(int fd)
    {
        const linger now{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        ::close(fd);
    }

    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        return address;
    }

    static bool pass(int from, int to)
    {
        char buffer[65536];
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        for (ssize_t sent = 0; sent < got;) {
            const ssize_t n = ::write(to, buffer + sent, static_cast<size_t>(got - sent));
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // A connection offered to the relay, and its own to the server.
    void accept(std::vector<Pair>& pairs)
    {
        Pair p;
        p.client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        p.server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(target);
        if (p.client >= 0 &&
            ::connect(p.server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const std::lock_guard lock(countGuard);
            p.number = static_cast<int>(perConnection.size());
            perConnection.push_back(0);
            pairs.push_back(p);
        } else {
            ::close(p.client);
            ::close(p.server);
        }
    }

    void relay()
    {
        std::vector<Pair> pairs;
        for (;;) {
            std::vector<pollfd> fds{{stopPipe[0], POLLIN, 0}, {listener, POLLIN, 0}};
            const bool still = frozen;
            for (const Pair& p : pairs) {
                fds.push_back({p.client, static_cast<short>(still ? 0 : POLLIN), 0});
                fds.push_back({p.server, static_cast<short>(still ? 0 : POLLIN), 0});
            }
            if (::poll(fds.data(), fds.size(), still ? 20 : 200) <= 0)
                continue;
            if (fds[0].revents)
                break;
            std::vector<Pair> open;
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                Pair p = pairs[i];
                bool alive = true;
                if (fds[2 + 2 * i].revents) {
                    alive = pass(p.client, p.server);
                    p.clientSpoke = true;
                }
                if (alive && fds[3 + 2 * i].revents) {
                    if (p.clientSpoke && p.number == lostConnection && countTrip(p) == lostTrip) {
                        reset(p.client);
                        reset(p.server);
                        continue;
                    }
                    if (p.clientSpoke && p.number != lostConnection)
                        countTrip(p);
                    alive = pass(p.server, p.client);
                    if (alive && p.clientSpoke)
                        ++trips;
                    p.clientSpoke = false;
                }
                if (alive) {
                    open.push_back(p);
                } else {
                    ::close(p.client);
                    ::close(p.server);
                }
            }
            pairs = open;
            if (fds[1].revents & POLLIN)
                accept(pairs);
        }
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
    }

    int target;
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int stopPipe[2] = {-1, -1};
    std::atomic<bool> frozen{false};
    std::atomic<int> lostConnection{-1};
    std::atomic<int> lostTrip{-1};
    std::mutex countGuard;
    std::vector<int> perConnection;
    std::atomic<int> trips{0};
    std::thread worker;
};
