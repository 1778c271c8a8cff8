// A program on a pseudo terminal, with the test playing the terminal: it
// answers the keyboard query (CSI ? u, then CSI c) as a terminal with or
// without the keyboard enhancement protocol would, and types keys.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

enum class TermKind {
    plain,     // answers the device attributes only: keys are bytes, presses only
    protocol,  // answers both: keys are press, repeat and release events
};

struct PtyProgram {
    int master = -1;
    pid_t pid = -1;
    std::string out;  // everything the program wrote
    TermKind kind = TermKind::plain;
    size_t queries_answered = 0;
    bool ended = false;

    // Starts argv[0] (from build/bin) with VUK_DISPLAY=term, TERM and `env`
    // on a terminal of 40 rows of 140 columns.
    PtyProgram(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               TermKind kind);
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // Reads the output (answering queries) for `ms` milliseconds, or until
    // it holds `text` after `from` when `text` is given; true when it does.
    bool read_for(int ms, const std::string& text = "", size_t from = 0);
    // The keyboard is set up: the query answered and, with the protocol,
    // the program's request for key events seen.
    bool wait_keyboard(int timeout_ms = 20000);
    // Writes `bytes` as typed, reading the output meanwhile.
    void type(const std::string& bytes);
    // `count` presses of a key: `press` then, after `hold_ms`, `release`
    // (with the protocol; a plain terminal sends the press alone), then
    // `gap_ms` of nothing.
    void taps(const std::string& press, const std::string& release, int count, int hold_ms,
              int gap_ms);
    // Reads until the program ends; its exit status, or 128 + signal.
    int finish(int timeout_ms = 30000);
};

// The bytes of a key for the protocol: a press, repeat or release of a key
// given by its CSI u code or by its legacy final byte (A-D, P-S) or tilde
// number.
std::string protocol_key(int code, int event);       // CSI code ; 1:event u
std::string protocol_legacy(char final, int event);  // CSI 1 ; 1:event final
std::string protocol_tilde(int number, int event);   // CSI number ; 1:event ~
