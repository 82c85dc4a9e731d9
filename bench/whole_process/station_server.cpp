// Runs the built-in station behind a logging relay for the whole-process script. Prints
// "url http://127.0.0.1:<port>/<secret>/" once the page can be asked for, then one "req ..." line per
// request with the path below the secret folder (see request_relay.h), and ends on SIGINT or SIGTERM.
//   bench_station_server [--demo DIR] [--music DIR]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/whole_process/request_relay.h"
#include "station/station.h"

int main(int argc, char* argv[])
{
    station::StationOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--demo")
            options.demoDir = argv[i + 1];
        else if (flag == "--music")
            options.musicDir = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: bench_station_server [--demo DIR] [--music DIR]\n");
            return 2;
        }
    }

    // The signals are taken by sigwait below, so every thread started from here on leaves them alone.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    station::Station station(options);
    if (!station.isRunning()) {
        std::fprintf(stderr, "the station did not start\n");
        return 1;
    }
    const std::string address = station.url();
    const std::string base = address.substr(address.find('/', std::string_view("http://").size()));  // "/<secret>/"
    bench::RequestRelay relay(station.port(), stdout, base.substr(0, base.size() - 1));
    if (relay.port() <= 0) {
        std::fprintf(stderr, "the relay found no port\n");
        return 1;
    }
    std::printf("station %s\nurl http://127.0.0.1:%d%s\n", address.c_str(), relay.port(), base.c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
