// What recording costs: vukrun runs bench/loop.vuk and bench/particles.vuk
// headless, as a whole process, without and with VUK_RECORD, through the
// decoded form and through the byte loop. Compare the pairs side by side.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string bin_dir = VUK_BIN_DIR;
const std::string source_dir = VUK_SOURCE_DIR;

// Runs one program to its end and gives back the raw wait status, so 0 means a normal exit with
// code 0, and -1 means it could not be spawned. posix_spawn does not search PATH, so words[0] has
// to be a full path.
int run(const std::vector<std::string>& words, const std::vector<std::string>& settings) {
    // The child gets this environment and nothing of the bench's own, so a VUK_ variable set in
    // the caller's shell cannot sway the figures.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "VUK_DISPLAY=none",
                                    "VUK_TIMEOUT_MS=100000000"};
    env.insert(env.end(), settings.begin(), settings.end());
    std::vector<char*> argv, envp;
    // argv needs writable strings. The pointers aim into copy and env, so neither may grow once
    // its pointers are taken.
    std::vector<std::string> copy = words;
    for (std::string& word : copy) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

// state.range(0): the program (0 loop, 1 particles); range(1): recording;
// range(2): the byte loop.
void BM_vukrun_recorded(benchmark::State& state) {
    char folder[] = "/tmp/vuk-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::string dir = folder;
    std::string ram = "VUK_RAM=" + dir + "/ram.img";
    const char* file = state.range(0) == 0 ? "loop" : "particles";
    const char* zone = state.range(0) == 0 ? "LOOP" : "PARTICLE";
    // Storing the program in the RAM file happens once, ahead of the timed loop, so that only
    // vukrun is measured.
    run({bin_dir + "/vuk", "put", zone, source_dir + "/bench/" + file + ".vuk"}, {ram});
    std::vector<std::string> settings = {ram};
    if (state.range(1) != 0) settings.push_back("VUK_RECORD=" + dir + "/run.vukrec");
    if (state.range(2) != 0) settings.push_back("VUK_INTERP=bytes");
    for (auto _ : state) {
        if (run({bin_dir + "/vukrun", zone}, settings) != 0) state.SkipWithError("vukrun failed");
    }
    // A full path again, since nothing searches for rm; the folder holds the RAM file and any
    // recording.
    run({"/bin/rm", "-rf", dir}, {});
}
BENCHMARK(BM_vukrun_recorded)
    ->ArgNames({"particles", "record", "bytes"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
