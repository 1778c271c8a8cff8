// The handheld's facilities as the platform library sees them.
//
// On the handheld the library touches memory, I/O ports, interrupt vectors
// and operating-system services directly. Here every one of those goes
// through this small table of hooks, which the host layer (host/) fills in
// for the window, the terminal or the headless front end, and which a unit
// test may fill in with its own stand-ins. The defaults hold no key, keep no
// time, print nothing and leave the process with std::exit.
//
// The library's parts run one way: machine (this file, which names none of
// the others), then keys, then hooks, then the display; reset.h above them.
//
// RAM: the whole 1 MiB of the machine is `machine_ram`, indexed by 20-bit
// linear address. Low memory keeps the handheld's places:
//
//   0x004E0  word  directory paragraph P of the zone store
//   0x004E5  byte  contrast byte of the system data area (0x40:0xE5)
//   0x0041B  byte  keyboard buffer head (0x40:0x1B)
//   0x0041D  byte  keyboard buffer tail (0x40:0x1D)
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

constexpr uint32_t ram_bytes = 1u << 20;
constexpr uint32_t ram_directory_word = 0x4E0;
constexpr uint32_t ram_contrast_byte = 0x4E5;
constexpr uint32_t ram_key_buffer_head = 0x41B;
constexpr uint32_t ram_key_buffer_tail = 0x41D;

extern uint8_t machine_ram[ram_bytes];

// What kind of work a safe point stands for; the headless front end advances
// its virtual clock by a fixed amount per kind, the others use real time.
enum SafePoint : uint8_t {
    SAFE_POINT_STATEMENT = 0,  // one statement of a VUK program
    SAFE_POINT_KEY_TEST = 1,   // one key test (port write, settle, read)
    SAFE_POINT_DELAY = 2,      // one iteration of a busy-wait loop
};

// A key of the running program, for the help that a front end shows over
// the picture: its matrix position and what it does there. A position off
// the matrix stands for any key.
struct ProgramKey {
    uint8_t row = 0;
    uint8_t column = 0;
    const char* action = "";
};

// What the desktop's settings say about the error report of a run: whether
// a report ends the process with the strict status, and the file its
// diagnostic names with the lines put in front of the zone's text (file
// null: none). As unset hooks leave it: not strict, no file.
struct RunSettings {
    bool error_status_strict = false;
    const char* source_file = nullptr;  // valid until the next call
    int source_lines_added = 0;
};

struct MachineHooks {
    // One test of matrix position (row, column): true while held. The row
    // write and the column read of the handheld are this one call, so a tick
    // can never fall between them. Every call counts as a test for the key
    // script, whoever makes it.
    bool (*key_held)(int row, int column) = nullptr;
    // The all-rows read (port 0x13 with 0x7FF): true while any key is held.
    bool (*key_any_held)() = nullptr;
    // A safe point: time passes; the host runs `machine_tick` from here when
    // a timer tick is due (never from inside a tick).
    void (*safe_point)(SafePoint kind) = nullptr;
    // The statement budget: how many statement safe points from now on would
    // do nothing but pass time (no tick, no time limit, no look at the clock
    // or the front end, no signal). The interpreter may run that many
    // statements and account for them at once through `statements_passed`.
    // Unset, the budget is 0: every statement has its own safe point.
    uint32_t (*statement_budget)() = nullptr;
    // `count` statement safe points at once, count never above the budget.
    void (*statements_passed)(uint32_t count) = nullptr;
    // `screen_show` has copied the display planes to the visible planes.
    void (*frame_shown)() = nullptr;
    // Grey mode was entered (true) or left (false); the visible planes have
    // been cleared either way.
    void (*grey_mode_changed)(bool on) = nullptr;
    // The platform's contrast step service (BL = n).
    void (*contrast_step)(int n) = nullptr;
    // Drop whatever key input the host has queued.
    void (*key_buffer_discard)() = nullptr;
    // The system's text console.
    void (*console_clear)() = nullptr;
    void (*console_write)(const char* text) = nullptr;
    // One line for tools and editors (an error in the usual compiler form);
    // the host writes it to standard error.
    void (*diagnostic)(const char* line) = nullptr;
    // The running program names its keys under a heading (which may say
    // what state it is in); the front ends' help lists them first, each with
    // the PC key that stands for it. Called again when they change; count 0
    // takes them away.
    void (*program_keys)(const char* heading, const ProgramKey* keys, int count) = nullptr;
    // Time of day in seconds (random seed).
    uint32_t (*time_of_day)() = nullptr;
    // The settings of the run of program zone `zone` that starts now.
    void (*run_settings)(const char* zone, RunSettings* settings) = nullptr;
    // Start a program in place of this one; argv ends with nullptr. Returns
    // only when the start failed.
    void (*exec)(const char* const* argv) = nullptr;
    // Leave the process with this status (writes back whatever the host
    // keeps). Must not return; if it does, std::exit follows.
    void (*exit)(int status) = nullptr;
    // The program goes on waiting for keys and leaves the zone store alone
    // until store_claim: other programs may change the stored RAM image
    // meanwhile. The bytes outside the store that it changes are its own.
    void (*store_release)() = nullptr;
    // The program is about to read or change the zone store: machine RAM
    // takes in what others stored since store_release. False when the store
    // could not be taken back (the image replaced by one that cannot be
    // used, or the wait for it given up; the reason is said): the program
    // must then leave the store alone and may claim it again later.
    bool (*store_claim)() = nullptr;
};

extern MachineHooks machine;

// Set by the host, from a signal handler too, when it wants its next safe
// point at once: a program running statements on a budget hands them over
// at the next statement boundary.
extern volatile sig_atomic_t machine_attention;

// Thin callers of the hooks, each safe with a hook left unset.
bool machine_key_held(int row, int column);
bool machine_key_any_held();
void machine_safe_point(SafePoint kind);
uint32_t machine_statement_budget();
void machine_statements_passed(uint32_t count);
void machine_frame_shown();
void machine_grey_mode_changed(bool on);
void machine_contrast_step(int n);
void machine_key_buffer_discard();
void machine_console_clear();
void machine_console_write(const char* text);
void machine_console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void machine_diagnostic(const char* line);
void machine_program_keys(const char* heading, const ProgramKey* keys, int count);
uint32_t machine_time_of_day();
void machine_run_settings(const char* zone, RunSettings* settings);
void machine_exec(const char* const* argv);
[[noreturn]] void machine_exit(int status);
void machine_store_release();
bool machine_store_claim();

// Work a program wants done on the ways out it does not take itself (a
// signal, the time limit, the window's close button): the host runs it at
// that safe point, before it writes the RAM image back. Null: nothing.
// vukrun deletes "~VUKTMP~" there, as its own ends do.
void machine_set_forced_exit_work(void (*work)());
void machine_forced_exit_work();

// Interrupt vectors. The host has no interrupt controller; this table stands
// in for the vector table and the get-vector / set-vector services. A null
// entry is the system's own handler, which does nothing here.
using InterruptHandler = void (*)();
constexpr int interrupt_timer_tick = 0x1C;
constexpr int interrupt_keyboard = 9;
constexpr int interrupt_system_keys = 0x4A;
InterruptHandler interrupt_vector_get(int number);
void interrupt_vector_set(int number, InterruptHandler handler);
// Raise an interrupt: call the handler on its vector, if any.
void interrupt_raise(int number);

// The periodic interrupts: the host calls this about 18.2 times a second of
// real or virtual time, at a safe point. It raises the timer tick (0x1C) and
// the display refresh interrupt (2 or 0x53, whichever `grey_mode` chose).
// Calls made while a tick runs do not nest.
void machine_tick();
bool machine_in_tick();
// The display refresh interrupt that `machine_tick` raises: the display
// (platform/display.h) sets it when it chooses one; 0x53 until then.
void machine_refresh_interrupt_set(int number);
// The interrupt vectors emptied, no tick running, the refresh interrupt
// back to 0x53 (platform/reset.h puts the whole library back).
void machine_reset();

// Little-endian access to the RAM image; addresses wrap inside 1 MiB.
inline uint8_t ram_byte(uint32_t linear) {
    return machine_ram[linear & (ram_bytes - 1)];
}
inline void ram_set_byte(uint32_t linear, uint8_t value) {
    machine_ram[linear & (ram_bytes - 1)] = value;
}
inline uint16_t ram_word(uint32_t linear) {
    return static_cast<uint16_t>(ram_byte(linear) | (ram_byte(linear + 1) << 8));
}
inline void ram_set_word(uint32_t linear, uint16_t value) {
    ram_set_byte(linear, static_cast<uint8_t>(value));
    ram_set_byte(linear + 1, static_cast<uint8_t>(value >> 8));
}
