// host_probe: a small program for the host's end-to-end tests. It starts
// the host like every program and then carries out its arguments in order,
// printing what it saw on standard output:
//
//   front             print the front end in use
//   grey / ungrey     enter / leave grey mode (with the system interrupts)
//   draw N            draw test pattern N and show it
//   noise N           draw noise pattern N and show it
//   keys R,C COUNT    test (R,C) COUNT times: "keys R,C: 0110"
//   read COUNT        read COUNT key codes: "read: 0 95 0"
//   until R,C MS      test (R,C) about every ms for up to MS ms:
//                     "held R,C" or "not held R,C"
//   wait MS           run delay iterations for about MS ms
//   ticks MS          count timer ticks over a wait of MS ms: "ticks N"
//   hook              install the tick hook (break and contrast keys)
//   stop              "stop N" (the stop flag)
//   poke ADDR VALUE   store a byte of RAM (hex)
//   peek ADDR         "peek ADDR: VALUE" (hex)
//   console TEXT      write TEXT and a line end to the console
//   clear             clear the console
//   contrast N        one contrast step with N
//   discard           drop queued keys
//   time              "time N" (time of day)
//   loop              print "looping" and run statements for ever
//   exec WORD...      start the program the remaining words name
//   exit N            leave with status N
//   cd DIR            change the current folder
//   winkey KEY        press and release KEY on the open window (a key map
//                     name, F7-F12, either with a "Ctrl+" before it), then
//                     run statements for about 150 ms so the window takes it
//   windown / winup KEY   only the press / the release, taken the same way
//
// Test pattern N: pixel (x, y) has grey level (x / 8 + y + N) % 5.
// Noise pattern N: level noise_level(x, y, N) (tests/host/term_screen.h),
// mostly white and black with the greys between.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/host.h"
#include "host/core/window_module.h"
#include "host/input/key_map.h"
#include "platform/display.h"
#include "platform/hooks.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace {

int ticks_seen = 0;
void count_tick() {
    ++ticks_seen;
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int noise_level(int x, int y, int n) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                 static_cast<uint32_t>(n) * 83492791u;
    h = (h ^ (h >> 13)) * 0x5bd1e995u;
    static const uint8_t levels[16] = {0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 1, 1, 2, 2, 3, 3};
    return levels[(h >> 15) & 15];
}

void draw_pattern(int n, bool noise = false) {
    static const uint8_t bits[5][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}};
    std::memset(display_planes, 0, sizeof display_planes);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            int level = noise ? noise_level(x, y, n) : (x / 8 + y + n) % 5;
            for (int p = 0; p < plane_count; ++p) {
                if (bits[level][p] != 0) display_planes[p][plane_index(x, y)] |= plane_bit(x);
            }
        }
    }
    screen_show();
}

bool position(const char* text, uint8_t* row, uint8_t* column) {
    unsigned r = 0, c = 0;
    if (std::sscanf(text, "%u,%u", &r, &c) != 2) return false;
    *row = static_cast<uint8_t>(r);
    *column = static_cast<uint8_t>(c);
    return true;
}

// About `ms` milliseconds of delay iterations (20 per ms).
void wait_ms(long ms) {
    delay_x10(static_cast<int32_t>(ms * 2));
}

void keys(const char* where, long count) {
    uint8_t row = 0, column = 0;
    position(where, &row, &column);
    std::string seen;
    for (long i = 0; i < count; ++i) seen += key_test(row, column) != 0 ? '1' : '0';
    say(std::string("keys ") + where + ": " + seen);
}

void until(const char* where, long ms) {
    uint8_t row = 0, column = 0;
    position(where, &row, &column);
    for (long i = 0; i <= ms; ++i) {
        if (key_test(row, column) != 0) {
            say(std::string("held ") + where);
            return;
        }
        wait_ms(1);
    }
    say(std::string("not held ") + where);
}

// A key on the window: "Ctrl+" and a key map name or F7-F12.
void window_key(const char* name, bool down, bool up) {
    bool ctrl = std::strncmp(name, "Ctrl+", 5) == 0 && name[5] != 0;
    const char* key = ctrl ? name + 5 : name;
    int usage = 0;
    if (key[0] == 'F' && std::atoi(key + 1) >= 7 && std::atoi(key + 1) <= 12) {
        usage = 64 + std::atoi(key + 1) - 7;
    } else if (const KeyMapEntry* entry = key_map_by_name(key)) {
        usage = entry->usage;
    }
    if (usage == 0) {
        say(std::string("no key ") + name);
        return;
    }
    if (down) window_test_key(usage, ctrl, true);
    if (up) window_test_key(usage, ctrl, false);
    wait_ms(150);
}

}  // namespace

int main(int argc, char** argv) {
    host_start("host_probe", argc, argv);
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "0";
        const char* after = i + 2 < argc ? argv[i + 2] : "0";
        if (word == "front") {
            say(std::string("front ") + host_front_end_name());
        } else if (word == "grey") {
            system_interrupts_enable(0);
            grey_mode(1);
        } else if (word == "ungrey") {
            grey_mode(0);
            system_interrupts_enable(1);
        } else if (word == "draw") {
            draw_pattern(std::atoi(next));
            ++i;
        } else if (word == "noise") {
            draw_pattern(std::atoi(next), true);
            ++i;
        } else if (word == "keys") {
            keys(next, std::atol(after));
            i += 2;
        } else if (word == "read") {
            std::string seen = "read:";
            for (long n = std::atol(next); n > 0; --n) seen += " " + std::to_string(key_read());
            say(seen);
            ++i;
        } else if (word == "until") {
            until(next, std::atol(after));
            i += 2;
        } else if (word == "wait") {
            wait_ms(std::atol(next));
            ++i;
        } else if (word == "ticks") {
            interrupt_vector_set(interrupt_timer_tick, count_tick);
            wait_ms(std::atol(next));
            interrupt_vector_set(interrupt_timer_tick, nullptr);
            say("ticks " + std::to_string(ticks_seen));
            ++i;
        } else if (word == "hook") {
            tick_hook_install();
        } else if (word == "stop") {
            say("stop " + std::to_string(stop_flag));
        } else if (word == "poke") {
            ram_set_byte(static_cast<uint32_t>(std::strtoul(next, nullptr, 16)),
                         static_cast<uint8_t>(std::strtoul(after, nullptr, 16)));
            i += 2;
        } else if (word == "peek") {
            char line[64];
            std::snprintf(line, sizeof line, "peek %s: %x", next,
                          ram_byte(static_cast<uint32_t>(std::strtoul(next, nullptr, 16))));
            say(line);
            ++i;
        } else if (word == "console") {
            machine_console_write((std::string(next) + "\n").c_str());
            ++i;
        } else if (word == "clear") {
            machine_console_clear();
        } else if (word == "contrast") {
            adjust_step(static_cast<uint8_t>(std::atoi(next)));
            ++i;
        } else if (word == "discard") {
            key_buffer_discard();
        } else if (word == "time") {
            say("time " + std::to_string(machine_time_of_day()));
        } else if (word == "loop") {
            say("looping");
            for (;;) machine_safe_point(SAFE_POINT_STATEMENT);
        } else if (word == "exec") {
            std::vector<const char*> words(argv + i + 1, argv + argc);
            words.push_back(nullptr);
            machine_exec(words.data());
            say("exec returned");
            break;
        } else if (word == "cd") {
            if (chdir(next) != 0) say(std::string("cannot cd ") + next);
            ++i;
        } else if (word == "winkey" || word == "windown" || word == "winup") {
            window_key(next, word != "winup", word != "windown");
            ++i;
        } else if (word == "exit") {
            machine_exit(std::atoi(next));
        } else {
            say("unknown " + word);
        }
    }
    machine_exit(0);
}
