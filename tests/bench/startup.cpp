// The start-up benchmark: the game against a floor, a bare Qt Widgets window of the same size
// with as many child widgets (tests/bench/floor.cpp), on an X server of its own.
//
//   novenix_bench_startup [RUNS [GAME [FLOOR]]]
//
// RUNS defaults to 40 runs of each, interleaved; GAME and FLOOR default to the programs built
// in this tree (another build of the game can be compared against the same floor).
//
// For each run it forks and executes the program and times from the fork to the MapNotify of
// its window titled "Novenix 1.1", seen on the root window of a window-manager-less Xvfb, then
// reads the program's resident memory once the window has been shown and painted. It prints the
// medians and the ratios game / floor, and the CPU the game uses over 10 s while it sits idle.
// The programs are not changed in any way for this: they are watched from outside.
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char *kTitle = "Novenix 1.1";
// Time for the first frame to be painted after the map, before resident memory is read.
constexpr auto kSettle = std::chrono::milliseconds(300);

[[noreturn]] void die(const std::string &what)
{
    std::fprintf(stderr, "novenix_bench_startup: %s\n", what.c_str());
    std::exit(1);
}

// An Xvfb of our own, on the display number it picks itself.
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            die("pipe failed");
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            // Its notes on the display numbers it tried are of no interest here.
            if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0)
                dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char ch;
        while (read(fds[0], &ch, 1) == 1 && ch != '\n')
            number += ch;
        close(fds[0]);
        if (number.empty())
            die("Xvfb did not start (is the xvfb package installed?)");
        m_name = ":" + number;
    }
    ~XServer()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    [[nodiscard]] const std::string &name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

// The time a process has run on a CPU so far, in milliseconds (nanoseconds in /proc).
double cpuMs(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = -1;
    schedstat >> ns;
    return ns / 1e6;
}

// utime + stime of a process, in clock ticks.
long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')'); // the command name may hold blanks
    if (close == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::string field;
    for (char ch : line.substr(close + 2)) {
        if (ch == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += ch;
        }
    }
    fields.push_back(field);
    // After the name: state is field 3 of the whole line, utime 14 and stime 15.
    if (fields.size() < 13)
        return -1;
    return std::stol(fields[11]) + std::stol(fields[12]);
}

// A program started on the server, whose window we wait for.
class Launch {
public:
    Launch(Display *display, const std::string &program, const std::string &displayName)
        : m_display(display)
    {
        // Nothing from an earlier run may be taken for this one.
        XSync(m_display, True);
        m_start = Clock::now();
        m_pid = fork();
        if (m_pid == 0) {
            setenv("DISPLAY", displayName.c_str(), 1);
            unsetenv("QT_QPA_PLATFORM");
            unsetenv("WAYLAND_DISPLAY");
            execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        if (m_pid < 0)
            die("fork failed");
    }
    ~Launch()
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    Launch(const Launch &) = delete;
    Launch &operator=(const Launch &) = delete;

    [[nodiscard]] pid_t pid() const { return m_pid; }
    // The CPU time the program had used when its window was seen mapped.
    [[nodiscard]] double cpuAtMap() const { return m_cpuAtMap; }

    // Milliseconds from the fork to the map of the window titled kTitle.
    std::optional<double> waitForMap(std::chrono::seconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        while (Clock::now() < deadline) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type != MapNotify)
                    continue;
                const auto at = Clock::now();
                char *name = nullptr;
                const bool ours = XFetchName(m_display, event.xmap.window, &name) && name
                               && std::strcmp(name, kTitle) == 0;
                if (name)
                    XFree(name);
                if (ours) {
                    m_cpuAtMap = cpuMs(m_pid);
                    return std::chrono::duration<double, std::milli>(at - m_start).count();
                }
            }
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return std::nullopt;
            }
            poll(&connection, 1, 20);
        }
        return std::nullopt;
    }

private:
    Display *m_display;
    pid_t m_pid = -1;
    Clock::time_point m_start;
    double m_cpuAtMap = -1;
};

struct Figures {
    std::vector<double> startMs;
    std::vector<double> cpuMs;
    std::vector<double> residentKiB;
};

void runOnce(Display *display, const std::string &program, const std::string &displayName, Figures &into)
{
    Launch launch(display, program, displayName);
    const auto mapped = launch.waitForMap(std::chrono::seconds(30));
    if (!mapped)
        die("no window titled \"" + std::string(kTitle) + "\" was mapped by " + program);
    std::this_thread::sleep_for(kSettle);
    into.startMs.push_back(*mapped);
    into.cpuMs.push_back(launch.cpuAtMap());
    into.residentKiB.push_back(double(residentKiB(launch.pid())));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const std::string game = argc > 2 ? argv[2] : NOVENIX_GAME_PATH;
    const std::string floorProgram = argc > 3 ? argv[3] : NOVENIX_FLOOR_PATH;

    XServer server;
    Display *display = XOpenDisplay(server.name().c_str());
    for (int attempt = 0; !display && attempt < 50; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        display = XOpenDisplay(server.name().c_str());
    }
    if (!display)
        die("cannot open display " + server.name());
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    // One start of each to warm the file cache; not counted.
    Figures warmup;
    runOnce(display, game, server.name(), warmup);
    runOnce(display, floorProgram, server.name(), warmup);

    // Interleaved, in an order shuffled per pair so that neither always goes first.
    Figures gameFigures, floorFigures;
    std::mt19937 order(12345);
    for (int run = 0; run < runs; ++run) {
        const bool gameFirst = order() % 2 == 0;
        runOnce(display, gameFirst ? game : floorProgram, server.name(), gameFirst ? gameFigures : floorFigures);
        runOnce(display, gameFirst ? floorProgram : game, server.name(), gameFirst ? floorFigures : gameFigures);
    }

    const double gameStart = median(gameFigures.startMs), floorStart = median(floorFigures.startMs);
    const double gameCpu = median(gameFigures.cpuMs), floorCpu = median(floorFigures.cpuMs);
    const double gameRss = median(gameFigures.residentKiB), floorRss = median(floorFigures.residentKiB);
    std::printf("start-up benchmark, %d interleaved runs of each, medians\n", runs);
    std::printf("%-34s %10s %10s %8s\n", "", "novenix", "floor", "ratio");
    std::printf("%-34s %10.1f %10.1f %8.3f\n", "start to window mapped (ms)", gameStart, floorStart,
                gameStart / floorStart);
    std::printf("%-34s %10.1f %10.1f %8.3f\n", "CPU time to window mapped (ms)", gameCpu, floorCpu,
                gameCpu / floorCpu);
    std::printf("%-34s %10.0f %10.0f %8.3f\n", "resident memory when shown (KiB)", gameRss, floorRss,
                gameRss / floorRss);
    const double gameFastest = *std::min_element(gameFigures.startMs.begin(), gameFigures.startMs.end());
    const double floorFastest = *std::min_element(floorFigures.startMs.begin(), floorFigures.startMs.end());
    std::printf("%-34s %10.1f %10.1f %8.3f\n", "fastest start (ms)", gameFastest, floorFastest,
                gameFastest / floorFastest);

    // A game left alone: nothing runs before the first deal.
    {
        Launch idle(display, game, server.name());
        if (!idle.waitForMap(std::chrono::seconds(30)))
            die("the game's window was not mapped");
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const long before = cpuTicks(idle.pid());
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const long used = cpuTicks(idle.pid()) - before;
        const double seconds = double(used) / double(sysconf(_SC_CLK_TCK));
        std::printf("idle CPU of the game over 10 s: %ld ticks, %.3f s of CPU (%.2f %% of one core)\n", used,
                    seconds, seconds * 10.0);
    }

    XCloseDisplay(display);
    return 0;
}
