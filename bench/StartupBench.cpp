// Start-up benchmark: Harmonova's start beside a bare Qt Widgets program
// built on its own (bench_startup_bare, linked with Qt Widgets alone) that
// shows a window of the main window's size.
//
// Offscreen, each child reports its window's first paint once it has been
// handled: the time from just before it is spawned to that report is the
// figure, and the child also prints the stages of its start, its resident
// memory and the shared objects it has mapped by then. Harmonova is started
// there as bench_startup_program, the program's own start linked as the
// program is, with the loopback output chosen and with the built-in
// synthesizer chosen.
//
// Given a display (--display, or DISPLAY), the benchmark also watches the
// display for the child's main window (by its process and its title) to be
// mapped: the time to that is the figure, read by the benchmark from the
// display server's notice, so it needs nothing of the child; Harmonova is the
// built program itself there (harmonova), with either output chosen. Its
// memory and shared objects are read from /proc when the window is mapped,
// then the child is killed. Use a display of the benchmark's own (an Xvfb),
// without a window manager.
//
// --before names another build folder (today's main, say): its program is
// started beside this one's in the same rounds, with the loopback output, and
// its figures are printed as "before".
//
// All the children of a round are started in turn, round after round, so a
// change in the machine's load weighs on all alike. The goals: the window
// mapped within 1.7 times the bare window's time, the first paint within
// 2.0 times, the resident memory within 1.6 times, and the main window
// mapped with the built-in synthesizer chosen within 1.1 times its time with
// another output (medians). The skin engine's share of the start stays under
// 5 ms. The largest stages left of Harmonova's start are named last.
//
//   bench_startup [--runs N] [--display NAME | --no-display] [--before BUILD-FOLDER]
//
// Children run with a settings file of their own (the output chosen, and the
// defaults the program's first start wrote), the loopback MIDI driver or the
// desktop's, and, as their current folder, a scratch folder holding the
// default background. On a machine with sound the synthesizer's runs play
// the first chord.
#include "ProcessMemory.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int DefaultRuns = 10;
constexpr double MappedGoal = 1.7;
constexpr double PaintGoal = 2.0;
constexpr double MemoryGoal = 1.6;
constexpr double SynthesizerGoal = 1.1;
constexpr double SkinGoalMs = 5.0;
constexpr int LargestStages = 6;
constexpr int ReportTimeoutMs = 30000;
constexpr int ExitTimeoutMs = 10000;

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string &message)
{
    std::fprintf(stderr, "bench_startup: %s\n", message.c_str());
    std::exit(1);
}

std::filesystem::path OwnFolder()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

// ---------------------------------------------------------------------------
// Options and the scratch folder

struct Options {
    int runs = DefaultRuns;
    std::string display;          // empty: no display runs
    std::filesystem::path before; // another build folder to compare with, if any
};

Options ParseOptions(int argc, char **argv)
{
    Options options;
    if (const char *display = std::getenv("DISPLAY"))
        options.display = display;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--display" && i + 1 < argc)
            options.display = argv[++i];
        else if (arg == "--no-display")
            options.display.clear();
        else if (arg == "--before" && i + 1 < argc)
            options.before = argv[++i];
        else
            Fail("usage: bench_startup [--runs N] [--display NAME | --no-display] [--before BUILD-FOLDER]");
    }
    return options;
}

struct Scratch {
    std::filesystem::path folder;
    std::filesystem::path registry;
    std::filesystem::path runtime;
    std::filesystem::path errors;
};

Scratch MakeScratch()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "harmonova-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        Fail("cannot make a scratch folder: " + std::string(std::strerror(errno)));
    Scratch scratch{pattern, {}, {}, {}};
    scratch.registry = scratch.folder / "registry.reg";
    scratch.runtime = scratch.folder / "runtime";
    scratch.errors = scratch.folder / "child-errors.txt";
    std::filesystem::create_directory(scratch.runtime);
    std::filesystem::permissions(scratch.runtime, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // The program loads the default background from its current folder, as
    // an installed program would find it.
    std::error_code error;
    std::filesystem::copy_file(std::filesystem::path(HN_PROGRAM).parent_path() / "default.jpg",
                               scratch.folder / "default.jpg", error);
    if (error)
        Fail("cannot copy the default background into the scratch folder: " + error.message());
    return scratch;
}

// The settings a first start finds: the output chosen, nothing else. The
// program writes the defaults of the rest back as it starts; what the first
// (uncounted) start of each child leaves is what its counted starts find, as
// every start after the first does.
std::string FirstSettings(const std::string &output)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Harmonova]\r\n";
    if (!output.empty())
        text += "\"MidiIFOut\"=\"" + output + "\"\r\n";
    return text;
}

void WriteSettings(const Scratch &scratch, const std::string &text)
{
    std::ofstream file(scratch.registry, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file)
        Fail("cannot write the settings file");
}

// ---------------------------------------------------------------------------
// The children

enum class Watch { FirstPaint, Mapped };

struct Child {
    std::string title;
    std::filesystem::path program;
    std::vector<std::string> arguments;
    Watch watch;
    const char *driver;       // HARMONOVA_MIDI, or nullptr for the desktop's
    std::string output;       // the output chosen in the settings
    bool harmonova = false;   // else the bare window
    bool synthesizer = false; // the built-in synthesizer chosen
    std::string windowName;   // on the display, the title of the window watched for
};

std::vector<std::string> ChildEnvironment(const Options &options, const Scratch &scratch, const Child &child)
{
    std::vector<std::pair<std::string, std::string>> own = {
        {"HARMONOVA_REGISTRY", scratch.registry.string()},
        {"XDG_RUNTIME_DIR", scratch.runtime.string()},
    };
    if (child.watch == Watch::Mapped) {
        own.push_back({"QT_QPA_PLATFORM", "xcb"});
        own.push_back({"DISPLAY", options.display});
    } else {
        own.push_back({"QT_QPA_PLATFORM", "offscreen"});
    }
    if (child.driver)
        own.push_back({"HARMONOVA_MIDI", child.driver});
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(own.begin(), own.end(), [&](const auto &kv) { return kv.first == name; });
        if (!replaced && name != "DISPLAY" && name.rfind("HARMONOVA_", 0) != 0)
            env.push_back(entry);
    }
    for (const auto &[name, value] : own)
        env.push_back(name + "=" + value);
    return env;
}

std::string ReadAll(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Waits for the child to end; one that hangs is stopped.
void Reap(pid_t pid)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ExitTimeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        usleep(2000);
    }
}

// ---------------------------------------------------------------------------
// The display's notices

// A connection to the display that hears of every top-level window mapped,
// and finds the one of the child's process with the title looked for.
class MapWatcher {
public:
    explicit MapWatcher(const std::string &display)
    {
        int screen = 0;
        connection_ = xcb_connect(display.c_str(), &screen);
        if (xcb_connection_has_error(connection_))
            Fail("cannot open the display " + display);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, sizeof name - 1, name), nullptr);
        pidAtom_ = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        xcb_flush(connection_);
    }
    ~MapWatcher() { xcb_disconnect(connection_); }
    MapWatcher(const MapWatcher &) = delete;
    MapWatcher &operator=(const MapWatcher &) = delete;

    int Descriptor() const { return xcb_get_file_descriptor(connection_); }

    // Forgets what came before a child is started.
    void Drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    // True once a top-level window of the process, with that title, has been
    // mapped among the notices that have come. A window whose process cannot
    // be read counts: the display is the benchmark's own.
    bool Mapped(pid_t pid, const std::string &name)
    {
        bool mapped = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event);
                if (map->event == root_ && !map->override_redirect && OfProcess(map->window, pid) &&
                    Named(map->window, name))
                    mapped = true;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_))
            Fail("the display went away");
        return mapped;
    }

private:
    // A message box shown before the main window is not the main window.
    bool Named(xcb_window_t window, const std::string &name)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr);
        const bool named = reply && std::string(static_cast<const char *>(xcb_get_property_value(reply)),
                                                static_cast<size_t>(xcb_get_property_value_length(reply))) == name;
        std::free(reply);
        return named;
    }

    bool OfProcess(xcb_window_t window, pid_t pid)
    {
        if (pidAtom_ == XCB_ATOM_NONE)
            return true;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool ours = true;
        if (reply && xcb_get_property_value_length(reply) == 4)
            ours = *static_cast<const uint32_t *>(xcb_get_property_value(reply)) == static_cast<uint32_t>(pid);
        std::free(reply);
        return ours;
    }

    xcb_connection_t *connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
};

// ---------------------------------------------------------------------------
// What a child reported

// The skin engine's share of one program start, in milliseconds. When the
// package was read ahead, decoding, parsing and building the elements took
// another thread's time, and the windows' thread only waited for what was
// left of them.
struct SkinShare {
    double decode = 0, parse = 0, elements = 0, waited = 0, component = 0, hook = 0;
    long long hookEvents = 0;
    bool ready = false;
    bool ahead = false;
    // The time the skin took the thread that makes the windows.
    double Total() const { return (ahead ? waited : decode + parse + elements) + component + hook; }
};

std::optional<SkinShare> ParseSkinShare(const std::string &output)
{
    const size_t at = output.rfind("skin ", 0) == 0 ? 0 : output.find("\nskin ");
    if (at == std::string::npos)
        return std::nullopt;
    SkinShare s;
    int ready = 0;
    int ahead = 0;
    if (std::sscanf(output.c_str() + at + (at ? 1 : 0), "skin %lf %lf %lf %lf %lf %lf %lld %d %d", &s.decode, &s.parse,
                    &s.elements, &s.waited, &s.component, &s.hook, &s.hookEvents, &ready, &ahead) != 9)
        return std::nullopt;
    s.ready = ready != 0;
    s.ahead = ahead != 0;
    return s;
}

bench::TMemory ParseMemory(const std::string &output)
{
    bench::TMemory memory;
    const size_t at = output.find("\nmemory ");
    if (at != std::string::npos)
        std::sscanf(output.c_str() + at + 1, "memory %ld %d", &memory.residentKb, &memory.sharedObjects);
    return memory;
}

// One stage of a child's start: the milliseconds since the mark before it
// on the same thread (a thread's first mark counts from the main thread's
// mark before it; the first of all from the spawn), and the processor time
// its thread used in them.
struct Stage {
    std::string name;
    bool mainThread;
    double ms;
    double cpuMs;
};

std::vector<Stage> ParseStages(const std::string &output, Clock::time_point spawned)
{
    struct Mark {
        int thread;
        int64_t ns;
        int64_t cpu;
        std::string name;
    };
    std::vector<Mark> marks;
    size_t at = 0;
    while ((at = output.find("mark ", at)) != std::string::npos) {
        const size_t end = output.find('\n', at);
        const std::string line = output.substr(at, end - at);
        at = end;
        int thread = 0;
        long long ns = 0;
        long long cpu = 0;
        int consumed = 0;
        if (std::sscanf(line.c_str(), "mark %d %lld %lld %n", &thread, &ns, &cpu, &consumed) >= 3 && consumed > 0)
            marks.push_back({thread, ns, cpu, line.substr(size_t(consumed))});
    }
    std::vector<Stage> stages;
    int64_t mainBefore = std::chrono::duration_cast<std::chrono::nanoseconds>(spawned.time_since_epoch()).count();
    std::map<int, std::pair<int64_t, int64_t>> last; // thread: the clock and processor time at its last mark
    for (const Mark &m : marks) {
        const auto previous = last.find(m.thread);
        const int64_t from = previous != last.end() ? previous->second.first : mainBefore;
        const int64_t cpuFrom = previous != last.end() ? previous->second.second : 0;
        stages.push_back({m.thread == 0 ? m.name : "  [own thread] " + m.name, m.thread == 0, (m.ns - from) / 1e6,
                          (m.cpu - cpuFrom) / 1e6});
        last[m.thread] = {m.ns, m.cpu};
        if (m.thread == 0)
            mainBefore = m.ns;
    }
    return stages;
}

// One child's start: milliseconds from the spawn to its report (offscreen)
// or to its window mapped (on the display), with what it reported or what
// /proc said of it then.
struct Start {
    double ms = 0;
    bench::TMemory memory;
    std::vector<Stage> stages;
    std::optional<SkinShare> share;
};

// Launches one child and follows it to its first paint or its window mapped.
Start MeasureOnce(const Options &options, const Scratch &scratch, const Child &child, const std::string &settings,
                  MapWatcher *watcher)
{
    WriteSettings(scratch, settings);
    const std::vector<std::string> env = ChildEnvironment(options, scratch, child);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        Fail("pipe: " + std::string(std::strerror(errno)));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, scratch.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addchdir_np(&actions, scratch.folder.c_str());

    std::vector<std::string> argStrings = {child.program.string()};
    argStrings.insert(argStrings.end(), child.arguments.begin(), child.arguments.end());
    std::vector<char *> args;
    for (std::string &a : argStrings)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    if (watcher)
        watcher->Drain();
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0)
        Fail("cannot launch " + child.program.string() + ": " + std::strerror(spawned));

    std::string output;
    std::optional<Clock::time_point> done;
    bool ended = false; // the child's output is closed
    const auto deadline = start + std::chrono::milliseconds(ReportTimeoutMs);
    for (;;) {
        // The display's notices are taken before waiting: some may have come
        // in with a reply and wait in the connection already.
        if (child.watch == Watch::Mapped && watcher->Mapped(pid, child.windowName)) {
            done = Clock::now();
            // Before anything else: what it holds as its window is mapped.
            const bench::TMemory memory = bench::MemoryOf(std::to_string(pid));
            kill(pid, SIGKILL);
            close(pipeFds[0]);
            Reap(pid);
            return {std::chrono::duration<double, std::milli>(*done - start).count(), memory, {}, {}};
        }
        if (done || (ended && child.watch == Watch::FirstPaint))
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        std::vector<pollfd> fds;
        if (!ended)
            fds.push_back({pipeFds[0], POLLIN, 0});
        if (child.watch == Watch::Mapped)
            fds.push_back({watcher->Descriptor(), POLLIN, 0});
        if (poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        if (ended || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            ended = true;
        // The report stands on a line of its own, after the rest.
        if (child.watch == Watch::FirstPaint &&
            (output.rfind("painted\n", 0) == 0 || output.find("\npainted\n") != std::string::npos))
            done = Clock::now();
    }
    close(pipeFds[0]);
    if (!done) {
        kill(pid, SIGKILL);
        Reap(pid);
        Fail(child.title + (child.watch == Watch::Mapped ? " never mapped a window" : " never reported its paint") +
             "; its errors:\n" + ReadAll(scratch.errors));
    }
    Reap(pid);
    return {std::chrono::duration<double, std::milli>(*done - start).count(), ParseMemory(output),
            ParseStages(output, start), ParseSkinShare(output)};
}

// ---------------------------------------------------------------------------
// Figures

struct Figures {
    double median;
    double min;
};

Figures Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front()};
}

Figures Times(const std::vector<Start> &starts)
{
    std::vector<double> ms;
    for (const Start &start : starts)
        ms.push_back(start.ms);
    return Summarise(ms);
}

Figures Resident(const std::vector<Start> &starts)
{
    std::vector<double> mb;
    for (const Start &start : starts)
        mb.push_back(start.memory.residentKb / 1024.0);
    return Summarise(mb);
}

double SharedObjects(const std::vector<Start> &starts)
{
    std::vector<double> objects;
    for (const Start &start : starts)
        objects.push_back(start.memory.sharedObjects);
    return Summarise(objects).median;
}

const char *Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

void PrintTimes(const std::vector<Child> &children, const std::vector<std::vector<Start>> &starts, Watch watch)
{
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].watch == watch) {
            const Figures f = Times(starts[i]);
            std::printf("  %-44s %7.1f ms %7.1f ms\n", children[i].title.c_str(), f.median, f.min);
        }
}

void PrintMemory(const std::vector<Child> &children, const std::vector<std::vector<Start>> &starts, Watch watch)
{
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].watch == watch) {
            const Figures f = Resident(starts[i]);
            if (f.min < 0)
                std::printf("  %-44s %10s\n", children[i].title.c_str(), "(not reported)");
            else
                std::printf("  %-44s %7.1f MB %7.1f MB %8.0f\n", children[i].title.c_str(), f.median, f.min,
                            SharedObjects(starts[i]));
        }
}

void PrintSkinShare(const std::vector<SkinShare> &shares, const Figures &program)
{
    if (shares.empty()) {
        std::printf("The program reported no skin share.\n");
        return;
    }
    const auto figures = [&](double SkinShare::*part) {
        std::vector<double> values;
        for (const SkinShare &s : shares)
            values.push_back(s.*part);
        return Summarise(values);
    };
    std::vector<double> totals;
    for (const SkinShare &s : shares)
        totals.push_back(s.Total());
    const Figures total = Summarise(totals);
    const bool ahead = shares.front().ahead;
    std::printf("Skin engine's share of the program's start (%zu runs; skin %s%s)\n", shares.size(),
                shares.front().ready ? "loaded and ready" : "NOT ready",
                ahead ? "; read ahead on a thread of its own" : "");
    std::printf("  %-34s %10s %10s\n", "", "median", "min");
    const struct {
        const char *name;
        double SkinShare::*part;
    } parts[] = {{ahead ? "decode the package (own thread)" : "decode the package", &SkinShare::decode},
                 {ahead ? "parse the description (own thread)" : "parse the description", &SkinShare::parse},
                 {ahead ? "build the elements (own thread)" : "build the elements", &SkinShare::elements},
                 {"wait for the read ahead", &SkinShare::waited},
                 {"rest of the component", &SkinShare::component},
                 {"window hook to 1st paint", &SkinShare::hook}};
    for (const auto &part : parts) {
        const Figures f = figures(part.part);
        std::printf("  %-34s %7.3f ms %7.3f ms\n", part.name, f.median, f.min);
    }
    std::printf("  %-34s %7.3f ms %7.3f ms  (%.1f%% of the whole start, median %.1f ms)\n",
                ahead ? "skin share (windows' thread)" : "skin share", total.median, total.min,
                100.0 * total.median / program.median, program.median);
    std::printf("  hook calls to first paint: %lld\n", shares.front().hookEvents);
    std::printf("Goal: skin share under %.0f ms (median): %s\n", SkinGoalMs, Verdict(total.median < SkinGoalMs));
}

struct StageFigures {
    std::string name;
    bool mainThread;
    Figures wall;
    Figures cpu;
};

// The median and least time of each stage the children of one kind marked,
// in the order of the first child's marks, with the median processor time
// its thread used: on a busy machine the difference is time spent waiting
// for a processor, or for another thread.
std::vector<StageFigures> SummariseStages(const std::vector<Start> &starts)
{
    std::vector<std::string> order;
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> times;
    std::map<std::string, bool> mainThread;
    for (const Start &start : starts)
        for (const Stage &stage : start.stages) {
            if (!times.count(stage.name))
                order.push_back(stage.name);
            times[stage.name].first.push_back(stage.ms);
            times[stage.name].second.push_back(stage.cpuMs);
            mainThread[stage.name] = stage.mainThread;
        }
    std::vector<StageFigures> stages;
    for (const std::string &name : order)
        stages.push_back({name, mainThread[name], Summarise(times[name].first), Summarise(times[name].second)});
    return stages;
}

void PrintStages(const std::string &title, const std::vector<Start> &starts)
{
    const std::vector<StageFigures> stages = SummariseStages(starts);
    if (stages.empty())
        return;
    std::printf("%s: the start stage by stage (each from the stage before it on its thread)\n", title.c_str());
    std::printf("  %-44s %10s %10s %10s\n", "", "median", "min", "cpu median");
    for (const StageFigures &s : stages)
        std::printf("  %-44s %7.2f ms %7.2f ms %7.2f ms\n", s.name.c_str(), s.wall.median, s.wall.min, s.cpu.median);
}

// The stages of the windows' thread that take longest, where the start's time
// still goes.
void PrintLargestStages(const std::string &title, const std::vector<Start> &starts, const Figures &whole)
{
    std::vector<StageFigures> stages = SummariseStages(starts);
    stages.erase(std::remove_if(stages.begin(), stages.end(), [](const StageFigures &s) { return !s.mainThread; }),
                 stages.end());
    std::sort(stages.begin(), stages.end(),
              [](const StageFigures &a, const StageFigures &b) { return a.wall.median > b.wall.median; });
    if (stages.size() > LargestStages)
        stages.resize(LargestStages);
    std::printf("%s: the largest stages left on the windows' thread (median, share of the median start)\n",
                title.c_str());
    for (const StageFigures &s : stages)
        std::printf("  %-44s %7.2f ms %5.1f%%  (cpu %.2f ms)\n", s.name.c_str(), s.wall.median,
                    100.0 * s.wall.median / whole.median, s.cpu.median);
}

void DescribeMachine()
{
    double load = 0;
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = 0;
        std::fclose(file);
    }
    std::printf("measured at a load average of %.2f on %ld processors\n", load, sysconf(_SC_NPROCESSORS_ONLN));
}

// The instrumented program of a build folder: this benchmark's own, or an
// older benchmark's, which started itself as the program's child.
std::vector<std::string> ProgramChildOf(const std::filesystem::path &build, std::filesystem::path &program)
{
    program = build / "bench" / "bench_startup_program";
    if (std::filesystem::exists(program))
        return {};
    program = build / "bench" / "bench_startup";
    return {"--child", "program"};
}

int Measure(const Options &options)
{
    const std::filesystem::path own = OwnFolder();
    const std::filesystem::path bare = own / "bench_startup_bare";
    const Scratch scratch = MakeScratch();
    std::unique_ptr<MapWatcher> watcher;
    if (!options.display.empty())
        watcher = std::make_unique<MapWatcher>(options.display);

    const std::string loopback = "Loopback Out";
    const std::string synthesizer = "Built-in Synthesizer";
    const std::string mainTitle = "Harmonova !";
    std::vector<Child> children;
    const auto add = [&](Child child) {
        children.push_back(std::move(child));
        return children.size() - 1;
    };
    std::filesystem::path program;
    std::vector<std::string> programArguments = ProgramChildOf(own.parent_path(), program);
    const size_t barePaint =
        add({"bare Qt window (638x500)", bare, {}, Watch::FirstPaint, nullptr, "", false, false, ""});
    add({"bare window, one text line", bare, {"text"}, Watch::FirstPaint, nullptr, "", false, false, ""});
    const size_t loopPaint = add({"Harmonova, Loopback Out", program, programArguments, Watch::FirstPaint, "loopback",
                                  loopback, true, false, ""});
    const size_t synthPaint = add({"Harmonova, Built-in Synthesizer", program, programArguments, Watch::FirstPaint,
                                   nullptr, synthesizer, true, true, ""});
    std::optional<size_t> beforePaint, bareMapped, loopMapped, synthMapped, beforeMapped;
    if (!options.before.empty()) {
        std::filesystem::path older;
        const std::vector<std::string> olderArguments = ProgramChildOf(options.before, older);
        beforePaint = add({"before: Harmonova, Loopback Out", older, olderArguments, Watch::FirstPaint, "loopback",
                           loopback, true, false, ""});
    }
    if (watcher) {
        bareMapped = add({"bare Qt window (638x500)",
                          bare,
                          {"stay"},
                          Watch::Mapped,
                          nullptr,
                          "",
                          false,
                          false,
                          "bench_startup_bare"});
        loopMapped = add(
            {"harmonova, Loopback Out", HN_PROGRAM, {}, Watch::Mapped, "loopback", loopback, true, false, mainTitle});
        synthMapped = add({"harmonova, Built-in Synthesizer",
                           HN_PROGRAM,
                           {},
                           Watch::Mapped,
                           nullptr,
                           synthesizer,
                           true,
                           true,
                           mainTitle});
        // With the synthesizer chosen, an older program may show no main
        // window until a message is answered: only the other output is
        // compared.
        if (!options.before.empty())
            beforeMapped = add({"before: harmonova, Loopback Out",
                                options.before / "src" / "harmonova",
                                {},
                                Watch::Mapped,
                                "loopback",
                                loopback,
                                true,
                                false,
                                mainTitle});
    }

    // One uncounted round warms the disk cache and lets the program write
    // its settings' defaults.
    std::vector<std::string> settings;
    for (const Child &child : children) {
        MeasureOnce(options, scratch, child, FirstSettings(child.output), watcher.get());
        settings.push_back(ReadAll(scratch.registry));
    }
    std::vector<std::vector<Start>> starts(children.size());
    for (int run = 0; run < options.runs; ++run)
        for (size_t i = 0; i < children.size(); ++i)
            starts[i].push_back(MeasureOnce(options, scratch, children[i], settings[i], watcher.get()));
    std::filesystem::remove_all(scratch.folder);

    std::printf("Harmonova's start beside a bare Qt Widgets program, %d runs each, alternated, after one warm-up; ",
                options.runs);
    DescribeMachine();
    if (!options.before.empty())
        std::printf("\"before\": the build in %s, started the same way\n", options.before.c_str());

    const auto median = [&](size_t child) { return Times(starts[child]).median; };
    std::printf("To the first paint, offscreen (QT_QPA_PLATFORM=offscreen)\n");
    std::printf("  %-44s %10s %10s\n", "", "median", "min");
    PrintTimes(children, starts, Watch::FirstPaint);
    std::printf("  %-44s %10.2f\n", "ratio Harmonova / bare", median(loopPaint) / median(barePaint));
    std::printf("  %-44s %10.2f\n", "ratio with the synthesizer / Loopback Out",
                median(synthPaint) / median(loopPaint));
    if (beforePaint)
        std::printf("  %-44s %10.2f\n", "ratio before / bare", median(*beforePaint) / median(barePaint));
    std::printf("Goal: first paint within %.1f times the bare window (median): %s\n", PaintGoal,
                Verdict(median(loopPaint) <= PaintGoal * median(barePaint)));

    if (watcher) {
        std::printf("To the main window mapped, on the display %s (the built program, harmonova)\n",
                    options.display.c_str());
        std::printf("  %-44s %10s %10s\n", "", "median", "min");
        PrintTimes(children, starts, Watch::Mapped);
        std::printf("  %-44s %10.2f\n", "ratio Harmonova / bare", median(*loopMapped) / median(*bareMapped));
        std::printf("  %-44s %10.2f\n", "ratio with the synthesizer / Loopback Out",
                    median(*synthMapped) / median(*loopMapped));
        if (beforeMapped)
            std::printf("  %-44s %10.2f\n", "ratio before / bare", median(*beforeMapped) / median(*bareMapped));
        std::printf("Goal: mapped within %.1f times the bare window (median): %s\n", MappedGoal,
                    Verdict(median(*loopMapped) <= MappedGoal * median(*bareMapped)));
        std::printf("Goal: with the built-in synthesizer chosen, mapped within %.1f times its time with another "
                    "output (median): %s\n",
                    SynthesizerGoal, Verdict(median(*synthMapped) <= SynthesizerGoal * median(*loopMapped)));
    } else {
        std::printf("No display given: the time to the window mapped is not measured (--display NAME).\n");
    }

    const auto resident = [&](size_t child) { return Resident(starts[child]).median; };
    std::printf("Resident memory and shared objects mapped at the first paint, offscreen\n");
    std::printf("  %-44s %10s %10s %8s\n", "", "median", "min", "objects");
    PrintMemory(children, starts, Watch::FirstPaint);
    std::printf("  %-44s %10.2f\n", "ratio Harmonova / bare", resident(loopPaint) / resident(barePaint));
    std::printf("Goal: resident memory within %.1f times the bare window's (median): %s\n", MemoryGoal,
                Verdict(resident(loopPaint) <= MemoryGoal * resident(barePaint)));
    if (watcher) {
        std::printf("Resident memory and shared objects mapped as the window is mapped, on the display\n");
        std::printf("  %-44s %10s %10s %8s\n", "", "median", "min", "objects");
        PrintMemory(children, starts, Watch::Mapped);
        std::printf("  %-44s %10.2f\n", "ratio Harmonova / bare", resident(*loopMapped) / resident(*bareMapped));
        if (beforeMapped)
            std::printf("  %-44s %10.2f\n", "ratio before / bare", resident(*beforeMapped) / resident(*bareMapped));
    }

    std::vector<SkinShare> shares;
    for (const Start &start : starts[loopPaint])
        if (start.share)
            shares.push_back(*start.share);
    PrintSkinShare(shares, Times(starts[loopPaint]));
    PrintStages("Bare window", starts[barePaint]);
    PrintStages("Harmonova, Loopback Out", starts[loopPaint]);
    PrintStages("Harmonova, Built-in Synthesizer", starts[synthPaint]);
    if (beforePaint)
        PrintStages("Before: Harmonova, Loopback Out", starts[*beforePaint]);
    PrintLargestStages("Harmonova, Loopback Out", starts[loopPaint], Times(starts[loopPaint]));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    return Measure(ParseOptions(argc, argv));
}
