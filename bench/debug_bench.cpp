// A step back an hour into a run: vuk debug stops a headless program after
// an hour of its time (180 million steps), then steps back one statement
// and forward again, over and over; the time of the step back alone is
// measured, on the command line and over the Debug Adapter Protocol (the
// stepBack request until its stopped event; an editor wants it within
// 100 ms). It restores the checkpoint before the statement and replays
// from there, so it should cost milliseconds however long the run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string bin_dir = VUK_BIN_DIR;

// TICK runs every 10,000 turns of SPIN's loop (three statements each): the
// 6000th call is 180 million steps, an hour of the program's time, in.
constexpr const char* hour_program =
    "#FNCT MAIN\n#FRUN SPIN\n#FEND\n"
    "#FNCT SPIN\n%I=%I+.1\n#IIFF %I=.10000\n#FRUN TICK\n#FGOB\n#FEND\n"
    "#FNCT TICK\n%I=.0\n%K=%K+.1\n#FEND\n";

struct Debugger {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string seen;
    std::string file;
    int seq = 1;

    bool start(const std::string& dir, bool adapter = false) {
        file = dir + "/hour.vuk";
        FILE* f = std::fopen(file.c_str(), "w");
        if (f == nullptr) return false;
        std::fputs(hour_program, f);
        std::fclose(f);
        int to[2];
        int from[2];
        if (pipe(to) != 0 || pipe(from) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(to[0], 0);
            dup2(from[1], 1);
            // Only the ends it uses: its input must end when the bench's does.
            for (int fd : {to[0], to[1], from[0], from[1]}) close(fd);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            setenv("VUK_RAM", (dir + "/ram.img").c_str(), 1);
            setenv("VUK_TIMEOUT_MS", "100000000", 1);
            std::string vuk = bin_dir + "/vuk";
            if (adapter) {
                execl(vuk.c_str(), vuk.c_str(), "debug", "--dap", static_cast<char*>(nullptr));
            } else {
                execl(vuk.c_str(), vuk.c_str(), "debug", file.c_str(), static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        close(to[0]);
        close(from[1]);
        in = to[1];
        out = from[0];
        return pid > 0 && (adapter || until("(vuk) "));
    }

    // A request of the protocol, and what to read until.
    bool request(const std::string& command, const std::string& arguments,
                 const std::string& answer) {
        std::string body = "{\"seq\":" + std::to_string(seq++) +
                           ",\"type\":\"request\",\"command\":\"" + command +
                           "\",\"arguments\":" + arguments + "}";
        std::string whole = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return write(in, whole.data(), whole.size()) == static_cast<ssize_t>(whole.size()) &&
               until(answer);
    }

    // Reads until `text` has come; what follows it stays for the next.
    bool until(const std::string& text) {
        for (;;) {
            size_t at = seen.find(text);
            if (at != std::string::npos) {
                seen.erase(0, at + text.size());
                return true;
            }
            char buffer[4096];
            ssize_t got = read(out, buffer, sizeof buffer);
            if (got <= 0) return false;
            seen.append(buffer, static_cast<size_t>(got));
        }
    }

    bool ask(const std::string& command, const std::string& answer) {
        std::string line = command + "\n";
        return write(in, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
               until(answer) && (answer == "(vuk) " || until("(vuk) "));
    }

    ~Debugger() {
        if (in >= 0) close(in);
        if (pid > 0) waitpid(pid, nullptr, 0);
        if (out >= 0) close(out);
    }
};

void BM_step_back_an_hour_in(benchmark::State& state) {
    char folder[] = "/tmp/vuk-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string dir = folder;
    {
        Debugger debugger;
        if (!debugger.start(dir) || !debugger.ask("break 12 if %K=.6000", "(vuk) ") ||
            !debugger.ask("continue", "Breakpoint 1, TICK at line 12") ||
            !debugger.ask("delete", "(vuk) ")) {
            state.SkipWithError("vuk debug did not come an hour into the run");
        } else {
            for (auto _ : state) {
                if (!debugger.ask("reverse-step", "TICK at line 11")) {
                    state.SkipWithError("the step back did not answer");
                    break;
                }
                state.PauseTiming();
                bool forward = debugger.ask("step", "TICK at line 12");
                state.ResumeTiming();
                if (!forward) {
                    state.SkipWithError("the step forward did not answer");
                    break;
                }
            }
        }
    }
    std::string remove = "rm -rf " + dir;
    if (std::system(remove.c_str()) != 0) state.SkipWithError("the folder stayed");
}
BENCHMARK(BM_step_back_an_hour_in)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_dap_step_back_an_hour_in(benchmark::State& state) {
    char folder[] = "/tmp/vuk-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string dir = folder;
    {
        Debugger d;
        bool ready =
            d.start(dir, true) && d.request("initialize", "{}", "\"initialize\"") &&
            d.request("launch", "{\"program\":\"" + d.file + "\"}", "\"initialized\"") &&
            d.request("setBreakpoints",
                      "{\"source\":{\"path\":\"" + d.file +
                          "\"},\"breakpoints\":[{\"line\":12,\"condition\":\"%K=.6000\"}]}",
                      "\"setBreakpoints\"") &&
            d.request("configurationDone", "{}", "\"reason\":\"breakpoint\"") &&
            d.request("setBreakpoints",
                      "{\"source\":{\"path\":\"" + d.file + "\"},\"breakpoints\":[]}",
                      "\"setBreakpoints\"");
        if (!ready) state.SkipWithError("vuk debug --dap did not come an hour into the run");
        for (auto _ : state) {
            if (!ready || !d.request("stepBack", "{\"threadId\":1}", "\"event\":\"stopped\"")) {
                state.SkipWithError("the step back did not answer");
                break;
            }
            state.PauseTiming();
            bool forward = d.request("next", "{\"threadId\":1}", "\"event\":\"stopped\"");
            state.ResumeTiming();
            if (!forward) {
                state.SkipWithError("the step forward did not answer");
                break;
            }
        }
        if (ready) d.request("disconnect", "{}", "\"terminated\"");
    }
    std::string remove = "rm -rf " + dir;
    if (std::system(remove.c_str()) != 0) state.SkipWithError("the folder stayed");
}
BENCHMARK(BM_dap_step_back_an_hour_in)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
