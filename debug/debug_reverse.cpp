/*
 * Forks the running program into standing copies and passes the run from one process to another
 * over pipes. reverse_prepare splits off the waiter; reverse_checkpoint forks a copy that blocks
 * in wait_for_order on a pipe of its own. reverse_scout and reverse_take write an order to that
 * pipe and read the reply from one shared answer pipe, so one question must be finished before the
 * next is asked. After a take, reverse_taken has to run in the new live process: it rebuilds the
 * table and sends the K that lets the old one leave.
 */
#include "debug/debug_reverse.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

constexpr int checkpoints_max = 48;
constexpr size_t message_max = 1u << 24;

struct Checkpoint {
    uint64_t step = 0;
    pid_t pid = 0;
    int order_fd = -1;  // the write end of its order pipe
};

// Each process has its own copy from the moment it was forked. A checkpoint's table therefore
// lacks itself and whatever came later, which is why reverse_take sends the current one along.
struct Reverse {
    bool enabled = false;
    std::vector<Checkpoint> checkpoints;  // oldest first
    uint64_t last_step = 0;
    bool any = false;
    int answer_read = -1;  // scouts' answers and the acks of takes, for the live one
    int answer_write = -1;
    int waiter_write = -1;  // who is forked and who is live, for the waiter
    Checkpoint standing;    // the copy that stands for a checkpoint that took over
    struct sigaction interrupt_action {};
};

Reverse reverse;

bool write_all(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t done = write(fd, at, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        at += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

bool read_all(int fd, void* data, size_t size) {
    char* at = static_cast<char*>(data);
    while (size > 0) {
        ssize_t done = read(fd, at, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        at += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// A message: its length (4 bytes) and its bytes.
bool send(int fd, const std::string& message) {
    uint32_t length = static_cast<uint32_t>(message.size());
    return write_all(fd, &length, sizeof length) && write_all(fd, message.data(), message.size());
}

bool receive(int fd, std::string* message) {
    uint32_t length = 0;
    if (!read_all(fd, &length, sizeof length) || length > message_max) return false;
    message->assign(length, '\0');
    return read_all(fd, message->data(), length);
}

// Lines look like "+4711" for a new process and "L4711" for the live one. Several processes share
// this pipe; each line is one short write, which a pipe keeps in one piece.
void tell_waiter(char what, pid_t pid) {
    if (reverse.waiter_write < 0) return;
    std::string line = std::string(1, what) + std::to_string(pid) + "\n";
    write_all(reverse.waiter_write, line.data(), line.size());
}

// ---- the waiter ------------------------------------------------------------

volatile sig_atomic_t forwarded_signal = 0;

void on_waiter_signal(int number) {
    forwarded_signal = number;
}

[[noreturn]] void wait_for_the_program(pid_t live, int messages) {
    std::set<pid_t> known = {live};
    std::string pending;
    // No SA_RESTART: the signal has to break waitpid with EINTR, or it would not be passed on
    // until some child ended.
    struct sigaction action {};
    action.sa_handler = on_waiter_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Ctrl-C at a terminal reaches the whole process group, so the program gets it directly and
    // the waiter only has to survive it.
    signal(SIGINT, SIG_IGN);
    auto drain = [&]() {
        char buffer[512];
        ssize_t got = 0;
        // The pipe does not block, so the loop ends once it is empty. Half a line stays in
        // `pending` for the next call.
        while ((got = read(messages, buffer, sizeof buffer)) > 0) {
            pending.append(buffer, static_cast<size_t>(got));
        }
        size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            pid_t pid = static_cast<pid_t>(std::atol(pending.c_str() + 1));
            if (pending[0] == 'L') live = pid;
            known.insert(pid);
            pending.erase(0, end + 1);
        }
    };
    for (;;) {
        int status = 0;
        pid_t done = waitpid(-1, &status, 0);
        if (done < 0 && errno == EINTR) {
            drain();
            if (forwarded_signal != 0) {
                kill(live, forwarded_signal);
                forwarded_signal = 0;
            }
            continue;
        }
        if (done < 0) std::_Exit(1);
        // The messages come before the comparison: a process that hands over exits only after the
        // new one has written its L line. Read later, that exit would pass for the end of the
        // program.
        drain();
        known.erase(done);
        if (done != live) continue;
        // The program has ended: every checkpoint goes with it.
        for (pid_t pid : known) kill(pid, SIGKILL);
        while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
        // A death by signal becomes 128 plus its number, as shells report it: SIGKILL (9) gives
        // 137.
        std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
}

// ---- checkpoints -----------------------------------------------------------

void forget(size_t index) {
    Checkpoint gone = reverse.checkpoints[index];
    reverse.checkpoints.erase(reverse.checkpoints.begin() + static_cast<long>(index));
    // Closing alone would not wake the checkpoint, since later ones inherited this write end; the
    // kill ends it. After a take it may be no child of this process, and waitpid then just fails.
    close(gone.order_fd);
    kill(gone.pid, SIGKILL);
    waitpid(gone.pid, nullptr, WNOHANG);
}

// Fewer checkpoints far from the newest step: the one whose neighbours
// lie closest together for its distance from `newest` goes. The first
// (the start of the run) always stays.
void thin(uint64_t newest) {
    while (static_cast<int>(reverse.checkpoints.size()) > checkpoints_max) {
        size_t chosen = 1;
        double least = -1;
        // The newest is left out as well as the first. With steps 0, 100000, 200000 and 300000
        // both inner gaps are 200000 and the ages 200001 and 100001, so the ratios are about 1 and
        // 2 and 100000 goes. The 1 added keeps the divisor above 0.
        for (size_t i = 1; i + 1 < reverse.checkpoints.size(); ++i) {
            double gap = static_cast<double>(reverse.checkpoints[i + 1].step -
                                             reverse.checkpoints[i - 1].step);
            double age = static_cast<double>(newest - reverse.checkpoints[i].step) + 1;
            if (least < 0 || gap / age < least) {
                least = gap / age;
                chosen = i;
            }
        }
        forget(chosen);
    }
}

// Keeps the old action for interrupts_back. Without this a Ctrl-C meant for the live process would
// hit the checkpoints in its group as well.
void quiet_interrupts() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &reverse.interrupt_action);
}

void interrupts_back() {
    sigaction(SIGINT, &reverse.interrupt_action, nullptr);
}

// A checkpoint stands still here until an order comes. A scout is a fork
// of it, so that it stays as it is; to take over, it leaves a copy of
// itself behind first.
ReverseOrder wait_for_order(int fd, uint64_t step) {
    quiet_interrupts();
    for (;;) {
        std::string message;
        if (!receive(fd, &message) || message.empty()) std::_Exit(0);
        ReverseOrder order;
        order.text = message.substr(1);
        if (message[0] == 'S') {
            pid_t scout = fork();
            if (scout == 0) {
                close(fd);
                order.kind = REVERSE_SCOUT;
                return order;
            }
            if (scout > 0) {
                tell_waiter('+', scout);
                // The D goes out only after the scout has ended, so an answer is in the pipe
                // before it. It also goes out when the fork failed or the scout died, so
                // reverse_scout is not left waiting.
                while (waitpid(scout, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
            send(reverse.answer_write, "D");
            continue;
        }
        if (message[0] != 'T') continue;
        int order_pipe[2];
        if (pipe(order_pipe) != 0) {
            send(reverse.answer_write, "N");
            continue;
        }
        // Text still in stdio buffers would be copied by the fork and could be printed twice.
        std::fflush(nullptr);
        pid_t copy = fork();
        if (copy == 0) {
            close(order_pipe[1]);
            close(fd);
            fd = order_pipe[0];
            continue;
        }
        close(order_pipe[0]);
        close(fd);
        if (copy < 0) {
            send(reverse.answer_write, "N");
            std::_Exit(0);
        }
        tell_waiter('+', copy);
        reverse.standing = {step, copy, order_pipe[1]};
        interrupts_back();
        order.kind = REVERSE_TAKE;
        return order;
    }
}

}  // namespace

void reverse_prepare(bool headless) {
    if (!headless) return;
    int answers[2];
    int messages[2];
    if (pipe(answers) != 0) return;
    if (pipe(messages) != 0) {
        close(answers[0]);
        close(answers[1]);
        return;
    }
    // Checkpoints whose parent has left come to the waiter.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::fflush(nullptr);
    pid_t program = fork();
    if (program < 0) {
        for (int fd : {answers[0], answers[1], messages[0], messages[1]}) close(fd);
        return;
    }
    if (program > 0) {
        close(messages[1]);
        close(answers[0]);
        close(answers[1]);
        fcntl(messages[0], F_SETFL, O_NONBLOCK);
        // Standard input is the program's now.
        wait_for_the_program(program, messages[0]);
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    close(messages[0]);
    reverse.enabled = true;
    reverse.answer_read = answers[0];
    reverse.answer_write = answers[1];
    reverse.waiter_write = messages[1];
}

bool reverse_enabled() {
    return reverse.enabled;
}

// The first call is due at whatever step it comes; after a checkpoint at 250000 the next is due
// from 350000 on.
bool reverse_checkpoint_due(uint64_t step) {
    return reverse.enabled && (!reverse.any || step >= reverse.last_step + reverse_interval);
}

ReverseOrder reverse_checkpoint(uint64_t step) {
    if (!reverse.enabled) return {};
    // Set before anything can fail, so a failed pipe or fork is tried again only an interval
    // later, not at the very next step.
    reverse.any = true;
    reverse.last_step = step;
    int order_pipe[2];
    if (pipe(order_pipe) != 0) return {};
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(order_pipe[0]);
        close(order_pipe[1]);
        return {};
    }
    if (pid == 0) {
        close(order_pipe[1]);
        return wait_for_order(order_pipe[0], step);
    }
    close(order_pipe[0]);
    tell_waiter('+', pid);
    reverse.checkpoints.push_back({step, pid, order_pipe[1]});
    thin(step);
    return {};
}

// A checkpoint at `step` itself counts too. The table is in step order, so steps[i] belongs to
// index i, the number reverse_scout and reverse_take expect; a small `max` cuts off the newest.
int reverse_checkpoints_before(uint64_t step, uint64_t* steps, int max) {
    int count = 0;
    for (const Checkpoint& c : reverse.checkpoints) {
        if (c.step <= step && count < max) steps[count++] = c.step;
    }
    return count;
}

bool reverse_scout(int index, const std::string& order, std::string* answer) {
    if (index < 0 || index >= static_cast<int>(reverse.checkpoints.size())) return false;
    if (!send(reverse.checkpoints[index].order_fd, "S" + order)) return false;
    bool found = false;
    // Reading on to the D empties the pipe for the next question. An A with nothing behind it
    // leaves `found` false.
    for (;;) {
        std::string message;
        if (!receive(reverse.answer_read, &message) || message.empty()) return false;
        if (message[0] == 'D') return found;
        if (message[0] == 'A' && message.size() > 1) {
            *answer = message.substr(1);
            found = true;
        }
    }
}

bool reverse_take(int index, const std::string& order) {
    if (index < 0 || index >= static_cast<int>(reverse.checkpoints.size())) return false;
    // The table as it is now goes with the order: the one taking over knows
    // only the checkpoints that were there when it was made.
    std::string table;
    for (const Checkpoint& c : reverse.checkpoints) {
        table += std::to_string(c.step) + " " + std::to_string(c.pid) + " " +
                 std::to_string(c.order_fd) + "\n";
    }
    // The table's size in front lets the order hold newlines of its own. One entry "0 812 9" and
    // its newline make 8 bytes, sent as T, "8", newline, the entry, the order.
    std::string whole = std::to_string(table.size()) + "\n" + table + order;
    std::fflush(nullptr);
    if (!send(reverse.checkpoints[index].order_fd, "T" + whole)) return false;
    std::string message;
    if (!receive(reverse.answer_read, &message) || message != "K") return false;
    std::_Exit(0);
}

void reverse_answer(const std::string& answer) {
    std::fflush(nullptr);
    send(reverse.answer_write, "A" + answer);
    std::_Exit(0);
}

std::string reverse_taken(const std::string& text, uint64_t own_step) {
    // With "8", a newline, and the 8 bytes of "0 812 9" plus newline, `end` is 1, the table starts
    // at 2 and the engine's part at 10. Text without a newline is all order.
    size_t end = text.find('\n');
    size_t length = end == std::string::npos ? 0 : std::strtoul(text.c_str(), nullptr, 10);
    std::string table = end == std::string::npos ? "" : text.substr(end + 1, length);
    std::string rest = end == std::string::npos ? text : text.substr(end + 1 + length);
    std::vector<Checkpoint> kept;
    size_t at = 0;
    while (at < table.size()) {
        size_t line_end = table.find('\n', at);
        if (line_end == std::string::npos) break;
        Checkpoint c;
        unsigned long long step = 0;
        long pid = 0;
        int fd = -1;
        if (std::sscanf(table.c_str() + at, "%llu %ld %d", &step, &pid, &fd) == 3) {
            c.step = step;
            c.pid = static_cast<pid_t>(pid);
            c.order_fd = fd;
            // The pipes of earlier checkpoints were open at the fork, so their numbers hold here
            // as well. The entry at own_step is this process, which now runs; `standing` takes its
            // place below. Later pipes were never open here, so there is nothing to close.
            if (c.step < own_step) {
                kept.push_back(c);
            } else if (c.pid != getpid()) {
                // The later ones belong to a future that is not going to be.
                kill(c.pid, SIGKILL);
            }
        }
        at = line_end + 1;
    }
    kept.push_back(reverse.standing);
    reverse.checkpoints = kept;
    reverse.last_step = own_step;
    // The waiter follows the live one; the one that handed over may leave.
    tell_waiter('L', getpid());
    send(reverse.answer_write, "K");
    return rest;
}
