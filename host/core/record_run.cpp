#include "host/core/private/record_run.h"

#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/capture/snapshot.h"
#include "host/clock/clock.h"
#include "host/core/private/host_state.h"
#include "host/record/recording_file.h"
#include "host/text/printable.h"
#include "platform/keys.h"
#include "platform/machine.h"
#include "platform/zone.h"

namespace host_state {

namespace {

struct RecordRun {
    bool recording = false;
    bool replaying = false;
    uint64_t step = 0;   // safe points since the first program started
    MachineHooks inner;  // the hooks of the front end in use
    std::string path;    // the recording
    // Recording.
    RecordWriter writer;
    bool last_key[key_rows][key_columns] = {};
    bool last_any = false;
    std::vector<std::string> exec_words;  // the start being tried
    // Replay.
    Recording replay;
    size_t next = 0;  // the next event due
    bool held[key_rows][key_columns] = {};
    bool any = false;
    uint64_t ticks = 0;
    bool recorded_signal = false;  // the signal the program ends on came from the recording
    uint64_t stop_step = 0;        // VUK_REPLAY_TO: the replay stops at this step (0: never)
    uint64_t stop_frame = 0;       // VUK_REPLAY_FRAME: ... once this frame is shown
    uint64_t frames = 0;           // frames shown since the first program started
    bool stopped = false;          // it stopped there
    // Shown in a front end at the recorded pace: tick n is delivered
    // tick_time_us(n) after pace_start_us (moved on by the time the help
    // was open), the front end pumped meanwhile.
    bool paced = false;
    uint64_t pace_start_us = 0;
    int pace_countdown = 0;  // steps until the real clock is looked at again
    // The record key.
    bool by_key = false;       // the recording was started by it
    bool asked = false;        // pressed once: a second press soon restarts recording
    uint64_t asked_us = 0;     // when
    bool restart_due = false;  // pressed twice: restart at the next safe point outside a tick
    std::string key_path;      // the file the restart records into
};

// How long the record key waits for its second press.
constexpr uint64_t record_confirm_us = 3000000;
// A paced replay looks at the real clock every this many steps, and hands
// the interpreter no more statements at once.
constexpr int pace_check_every = 64;

RecordRun run;

std::string base_name(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The words of a start as a recording keeps them: the program by its file
// name, wherever a drive found it.
std::vector<std::string> start_words(const std::vector<std::string>& words) {
    std::vector<std::string> kept = words;
    if (!kept.empty()) kept[0] = base_name(kept[0]);
    return kept;
}

std::vector<std::string> argv_words(const char* const* argv) {
    std::vector<std::string> words;
    for (int i = 0; argv != nullptr && argv[i] != nullptr; ++i) words.push_back(argv[i]);
    return words;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// The program zone the first argument names (vukrun's program): its name
// and the hash of its data, read byte by byte inside machine RAM, every
// line end as CR.
bool program_text_hash(int argc, char** argv, std::string* zone, uint64_t* hash) {
    if (argc < 2 || argv[1][0] == 0) return false;
    ZoneDesc desc;
    if (zone_find(1, argv[1], &desc) < 0) return false;
    *zone = desc.name;
    uint32_t start = zone_data_linear(desc);
    uint64_t value = recording_hash(nullptr, 0);
    for (uint32_t i = 0; i < desc.data_length; ++i) {
        // vukrun keeps its program with CR line ends, as the handheld does,
        // and stores a text with LF ones so at its first run: either runs
        // the same.
        uint8_t byte = ram_byte(start + i) == '\n' ? '\r' : ram_byte(start + i);
        value = recording_hash(&byte, 1, value);
    }
    *hash = value;
    return true;
}

RecordingHeader describe_run(int argc, char** argv) {
    RecordingHeader header;
    header.program = base_name(argc > 0 ? argv[0] : "");
    for (int i = 1; i < argc; ++i) header.arguments.push_back(argv[i]);
    header.image_hash = recording_hash(machine_ram, ram_bytes);
    program_text_hash(argc, argv, &header.text_zone, &header.text_hash);
    header.source = env_text("VUK_SOURCE");
    header.strict = env_text("VUK_ERROR_STATUS") == "1";
    header.front = host.front == nullptr ? "none" : host.front->name;
    header.interp = host.byte_loop ? "bytes" : "decoded";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32];
    if (localtime_r(&now, &local) != nullptr &&
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) != 0) {
        header.started = text;
    }
    return header;
}

void add(RecordKind kind, uint32_t value = 0) {
    RecordEvent event;
    event.step = run.step;
    event.kind = kind;
    event.value = value;
    record_writer_add(&run.writer, event);
}

void add_words(RecordKind kind, const std::vector<std::string>& words) {
    RecordEvent event;
    event.step = run.step;
    event.kind = kind;
    event.words = start_words(words);
    record_writer_add(&run.writer, event);
}

// ---- recording hooks -------------------------------------------------------

void recording_safe_point(SafePoint kind) {
    ++run.step;
    run.inner.safe_point(kind);
}

void recording_statements_passed(uint32_t count) {
    run.step += count;
    run.inner.statements_passed(count);
}

bool recording_key_held(int row, int column) {
    bool held = run.inner.key_held(row, column);
    if (key_position_inside(row, column) && held != run.last_key[row][column]) {
        run.last_key[row][column] = held;
        RecordEvent event;
        event.step = run.step;
        event.kind = RECORD_KEY;
        event.row = static_cast<uint8_t>(row);
        event.column = static_cast<uint8_t>(column);
        event.value = held ? 1 : 0;
        record_writer_add(&run.writer, event);
    }
    return held;
}

bool recording_key_any_held() {
    bool held = run.inner.key_any_held();
    if (held != run.last_any) {
        run.last_any = held;
        add(RECORD_ANY_KEY, held ? 1 : 0);
    }
    return held;
}

uint32_t recording_time_of_day() {
    uint32_t value = run.inner.time_of_day();
    add(RECORD_TIME, value);
    return value;
}

bool recording_store_claim() {
    bool taken = run.inner.store_claim();
    if (!taken) add(RECORD_CLAIM_FAIL);
    return taken;
}

void recording_exec(const char* const* argv) {
    run.exec_words = argv_words(argv);
    // A start in place leaves by ProgramSwitch, one by exec does not come
    // back: either is recorded there. Back here, nothing was started.
    run.inner.exec(argv);
    add_words(RECORD_EXEC_FAIL, run.exec_words);
}

// ---- replay hooks ----------------------------------------------------------

const char* kind_text(RecordKind kind) {
    static const char* const texts[record_kind_count] = {"a timer tick",
                                                         "a key test",
                                                         "an all-rows read",
                                                         "a time of day read",
                                                         "a signal",
                                                         "the time limit",
                                                         "a failed take of the store",
                                                         "a program start",
                                                         "a start that found nothing",
                                                         "a start of another executable",
                                                         "the end",
                                                         "the end of the recording"};
    return texts[kind];
}

const RecordEvent& due() {
    return run.replay.events[run.next];
}

[[noreturn]] void out_of_step(const std::string& what) {
    run.replaying = false;
    report("replay out of step at step " + std::to_string(run.step) + ": " + what);
    leave(replay_out_of_step_status);
}

void passed_unseen() {
    const RecordEvent& event = due();
    out_of_step(std::string("the recorded run had ") + kind_text(event.kind) + " at step " +
                std::to_string(event.step) + ", which the replay did not come to");
}

// The replay reached the step or frame it was asked to stop at: the
// captures and the image are written as they stand.
[[noreturn]] void stop_replay() {
    run.stopped = true;
    say("replay: stopped at step " + std::to_string(run.step) + ", frame " +
        std::to_string(run.frames));
    leave(0);
}

// ---- the pace of a replay shown in a front end -----------------------------

// The front end's input read and its picture drawn. Esc or the window
// closed ends the replay as a stop asked for does; while the help is open
// the replay stands still, and its pace goes on from where it stood. No
// other key reaches the program: its keys come from the recording.
void pace_pump(uint64_t now) {
    host.next_pump_us = now + pump_every_us;
    host.front->pump(now);
    bool escape = host.front->escape_pressed != nullptr && host.front->escape_pressed();
    if (escape || host.front->quit_requested()) stop_replay();
    if (host.front->paused == nullptr || !host.front->paused()) return;
    uint64_t start = now;
    while (host.front->paused()) {
        if (pending_signal != 0) leave_on_signal();
        clock_sleep_until_us(now + pump_every_us);
        now = clock_real_us();
        host.front->pump(now);
        if (host.front->quit_requested()) stop_replay();
    }
    run.pace_start_us += now - start;
}

void pace_check() {
    if (--run.pace_countdown > 0) return;
    run.pace_countdown = pace_check_every;
    uint64_t now = clock_real_us();
    if (now >= host.next_pump_us) pace_pump(now);
}

// Waits, pumping, until the real clock reaches the time of the nth tick.
void pace_until_tick(uint64_t n) {
    for (;;) {
        if (pending_signal != 0) leave_on_signal();
        uint64_t now = clock_real_us();
        if (now >= host.next_pump_us) pace_pump(now);
        uint64_t due_us = run.pace_start_us + tick_time_us(n);
        if (now >= due_us) return;
        clock_sleep_until_us(std::min(due_us, host.next_pump_us));
    }
}

// The events of this step that happen at its safe point.
void replay_due() {
    if (pending_signal != 0) leave_on_signal();
    for (;;) {
        const RecordEvent& event = due();
        if (event.step > run.step) return;
        if (event.step < run.step) passed_unseen();
        switch (event.kind) {
            case RECORD_TICK:
                ++run.next;
                if (machine_in_tick()) out_of_step("a timer tick falls inside a tick");
                if (run.paced) pace_until_tick(run.ticks + 1);
                host.clock_us = tick_time_us(++run.ticks);
                machine_tick();
                continue;
            case RECORD_SIGNAL:
                ++run.next;
                run.recorded_signal = true;
                pending_signal = static_cast<sig_atomic_t>(event.value);
                leave_on_signal();
            case RECORD_TIME_LIMIT:
                ++run.next;
                leave_on_time_limit();
            case RECORD_STOP:
                // Stopped by hand while the run went on: the replay ends
                // here as a stop asked for would.
                stop_replay();
            default:
                return;  // the hook that sees it takes it
        }
    }
}

void replay_safe_point(SafePoint) {
    ++run.step;
    if (run.step == run.stop_step) stop_replay();
    if (run.paced) pace_check();
    replay_due();
}

// Statements up to, not including, the step of the next event (or the
// step to stop at).
uint32_t replay_statement_budget() {
    if (pending_signal != 0) return 0;
    uint64_t next = due().step;
    if (run.stop_step != 0 && run.stop_step > run.step) next = std::min(next, run.stop_step);
    if (next <= run.step + 1) return 0;
    uint64_t count = next - run.step - 1;
    uint64_t most = run.paced ? pace_check_every : 0x40000000;
    return static_cast<uint32_t>(std::min(count, most));
}

void replay_statements_passed(uint32_t count) {
    run.step += count;
    if (run.stop_step != 0 && run.step >= run.stop_step) stop_replay();
    if (run.paced) {
        run.pace_countdown = 1;
        pace_check();
    }
    replay_due();
}

// Whether the event due is `kind` at this step; an event of an earlier
// step left behind means the replay went another way.
bool due_now(RecordKind kind) {
    const RecordEvent& event = due();
    if (event.step < run.step) passed_unseen();
    return event.step == run.step && event.kind == kind;
}

bool replay_key_held(int row, int column) {
    if (!key_position_inside(row, column)) return false;
    const RecordEvent& event = due();
    if (due_now(RECORD_KEY) && event.row == row && event.column == column) {
        run.held[row][column] = event.value != 0;
        ++run.next;
    }
    return run.held[row][column];
}

bool replay_key_any_held() {
    if (due_now(RECORD_ANY_KEY)) {
        run.any = due().value != 0;
        ++run.next;
    }
    return run.any;
}

uint32_t replay_time_of_day() {
    if (!due_now(RECORD_TIME)) {
        out_of_step("the program reads the time of day where the recorded run did not");
    }
    uint32_t value = due().value;
    ++run.next;
    return value;
}

bool replay_store_claim() {
    if (due_now(RECORD_CLAIM_FAIL)) {
        ++run.next;
        return false;
    }
    return run.inner.store_claim();
}

void replay_exec(const char* const* argv) {
    std::vector<std::string> words = start_words(argv_words(argv));
    const RecordEvent& event = due();
    if (due_now(RECORD_START)) {
        // Its words, as the drive resolved them, are checked where it
        // starts (record_program_switch).
    } else if (due_now(RECORD_EXEC_FAIL) || due_now(RECORD_EXEC)) {
        if (event.words != words) {
            out_of_step("the program starts " + joined(words) + " where the recorded run started " +
                        joined(event.words));
        }
    } else {
        out_of_step("the program starts " + joined(words) + " where the recorded run did not");
    }
    if (event.kind == RECORD_EXEC_FAIL) {
        ++run.next;
        return;
    }
    if (event.kind == RECORD_EXEC) {
        // Another executable is not followed: the replay ends where the
        // recorded run left this process.
        ++run.next;
        report("replay: the recorded run went on in " + words[0] +
               ", which a replay does not follow");
        leave(0);
    }
    run.inner.exec(argv);
    out_of_step("the recorded run started " + joined(words) + " here; the replay found nothing");
}

[[noreturn]] void refuse_replay(const std::string& line) {
    leave_unstarted("replay: " + line, 2);
}

void check_replay(int argc, char** argv, bool force) {
    const RecordingHeader& header = run.replay.header;
    RecordingHeader now = describe_run(argc, argv);
    std::vector<std::string> problems;
    if (header.program != now.program || header.arguments != now.arguments) {
        refuse_replay(run.path + " is a run of " +
                      joined({header.program, joined(header.arguments)}) + ", not of " +
                      joined({now.program, joined(now.arguments)}));
    }
    if (header.text_zone != now.text_zone || header.text_hash != now.text_hash) {
        problems.push_back(now.text_zone.empty()
                               ? "there is no program " + header.text_zone + " in the image"
                               : "the program text of " + now.text_zone +
                                     " is not the one recorded");
    } else if (header.image_hash != now.image_hash) {
        problems.push_back(
            "the RAM image is not the one the recorded run started with (a recording made with "
            "--with-image holds its own)");
    }
    for (const std::string& problem : problems) {
        if (!force) refuse_replay(problem + "; --force replays it anyway");
        say("replay: " + problem + "; replaying anyway (--force)");
    }
}

}  // namespace

void record_open(int argc, char** argv) {
    std::string record = env_text("VUK_RECORD");
    std::string replay = env_text("VUK_REPLAY");
    bool with_image = env_text("VUK_RECORD_IMAGE") == "1";
    bool force = env_text("VUK_REPLAY_FORCE") == "1";
    uint64_t stop_step = env_number("VUK_REPLAY_TO", 0, UINT64_MAX);
    uint64_t stop_frame = env_number("VUK_REPLAY_FRAME", 0, UINT64_MAX);
    // They belong to this run: a program started by exec does not record
    // over the file or replay it again.
    for (const char* name : {"VUK_RECORD", "VUK_REPLAY", "VUK_RECORD_IMAGE", "VUK_REPLAY_FORCE",
                             "VUK_REPLAY_TO", "VUK_REPLAY_FRAME"}) {
        unsetenv(name);
    }
    if (record.empty() && replay.empty()) return;
    if (!record.empty() && !replay.empty()) {
        leave_unstarted("VUK_RECORD and VUK_REPLAY cannot be used together", 2);
    }
    if (watch_active()) leave_unstarted("a watched run cannot be recorded or replayed", 2);
    std::string error;
    if (!replay.empty()) {
        run.path = replay;
        if (!recording_read(replay, &run.replay, &error)) leave_unstarted(error, 2);
        check_replay(argc, argv, force);
        run.replaying = true;
        run.stop_step = stop_step;
        run.stop_frame = stop_frame;
        run.paced = host.front_open;
        run.pace_start_us = clock_real_us();
        run.pace_countdown = pace_check_every;
        return;
    }
    run.path = record;
    if (!record_writer_open(&run.writer, record, describe_run(argc, argv),
                            with_image ? machine_ram : nullptr, &error)) {
        leave_unstarted(error, 2);
    }
    run.recording = true;
}

void record_wrap_hooks() {
    if (!run.recording && !run.replaying) return;
    run.inner = machine;
    if (run.recording) {
        machine.safe_point = recording_safe_point;
        if (machine.statements_passed != nullptr) {
            machine.statements_passed = recording_statements_passed;
        }
        machine.key_held = recording_key_held;
        machine.key_any_held = recording_key_any_held;
        machine.time_of_day = recording_time_of_day;
        machine.store_claim = recording_store_claim;
        machine.exec = recording_exec;
        return;
    }
    machine.safe_point = replay_safe_point;
    // The byte loop has no budget, and gets none here either.
    if (machine.statement_budget != nullptr) {
        machine.statement_budget = replay_statement_budget;
        machine.statements_passed = replay_statements_passed;
    }
    machine.key_held = replay_key_held;
    machine.key_any_held = replay_key_any_held;
    machine.time_of_day = replay_time_of_day;
    machine.store_claim = replay_store_claim;
    machine.exec = replay_exec;
}

namespace {

void show_record_state(int state) {
    if (host.front_open && host.front->record_shown != nullptr) host.front->record_shown(state);
}

void stop_key_recording() {
    run.recording = false;
    run.by_key = false;
    // The hooks stay wrapped: with the file closed they only count.
    if (record_writer_stop(&run.writer, run.step)) {
        say("recording of the run saved to " + run.path);
    } else {
        say("recording of the run not saved: " + run.writer.error);
        unlink(run.path.c_str());
    }
    show_record_state(0);
}

}  // namespace

void record_key_pressed(uint64_t now_us) {
    if (run.replaying) return;
    if (run.recording) {
        if (run.by_key) {
            stop_key_recording();
        } else {
            say("already recording to " + run.path + " (VUK_RECORD), until the run ends");
        }
        return;
    }
    if (watch_active()) {
        say("a watched run cannot be recorded");
        return;
    }
    if (!run.asked || now_us - run.asked_us > record_confirm_us) {
        run.asked = true;
        run.asked_us = now_us;
        say("F8 again within 3 seconds starts " + host.program +
            " again from its start, recording it (what it has not saved goes)");
        show_record_state(1);
        return;
    }
    run.asked = false;
    std::string error;
    run.key_path = snapshot_new_file("vukrec", std::time(nullptr), &error);
    if (run.key_path.empty()) {
        say("cannot record the run: " + error);
        show_record_state(0);
        return;
    }
    run.restart_due = true;
    record_key_due(now_us);
}

void record_key_due(uint64_t now_us) {
    if (run.asked && now_us - run.asked_us > record_confirm_us) {
        run.asked = false;
        show_record_state(0);
    }
    if (!run.restart_due || machine_in_tick()) return;
    run.restart_due = false;
    // As when the run is ended from outside: what the program leaves behind
    // goes ("~VUKTMP~"), and the image is written back for the new start.
    if (machine_store_claim()) machine_forced_exit_work();
    finish_keeping_front_end(false);
    throw RecordRestart{};
}

void record_restarted(int argc, char** argv) {
    std::string error;
    run.writer = RecordWriter{};
    // The image as the new start has it goes into the recording: it is
    // nowhere else as it was then.
    if (!record_writer_open(&run.writer, run.key_path, describe_run(argc, argv), machine_ram,
                            &error)) {
        say("cannot record the run: " + error);
        unlink(run.key_path.c_str());
        show_record_state(0);
        return;
    }
    run.path = run.key_path;
    run.recording = true;
    run.by_key = true;
    run.step = 0;
    run.last_any = false;
    for (auto& row : run.last_key) {
        for (bool& held : row) held = false;
    }
    record_wrap_hooks();
    say("recording the run to " + run.path + " (F8 stops)");
    show_record_state(2);
}

void record_tick() {
    if (run.recording) add(RECORD_TICK);
}

void record_signal(int signal) {
    if (run.recording) add(RECORD_SIGNAL, static_cast<uint32_t>(signal));
}

void record_time_limit() {
    if (run.recording) add(RECORD_TIME_LIMIT);
}

void record_frame_shown() {
    if (!run.replaying) return;
    ++run.frames;
    if (run.frames == run.stop_frame) stop_replay();
}

void record_program_switch(const std::vector<std::string>& words) {
    if (run.recording) add_words(RECORD_START, words);
    if (!run.replaying) return;
    std::vector<std::string> kept = start_words(words);
    if (!due_now(RECORD_START) || due().words != kept) {
        out_of_step("the program starts " + joined(kept) + " where the recorded run did not");
    }
    ++run.next;
}

void record_exec_away() {
    if (!run.recording) return;
    add_words(RECORD_EXEC, run.exec_words);
    // The run goes on in another executable, which is not recorded.
    record_writer_close(&run.writer, run.step, 0);
    run.recording = false;
}

int record_leaving(int status) {
    if (run.recording) {
        run.recording = false;
        if (!record_writer_close(&run.writer, run.step, status)) {
            std::fprintf(stderr, "vuk: %s\n", text_printable(run.writer.error).c_str());
            if (status == 0) status = 1;
        } else if (run.by_key) {
            std::fprintf(stderr, "vuk: recording of the run saved to %s\n",
                         text_printable(run.path).c_str());
        }
        return status;
    }
    if (!run.replaying) return status;
    run.replaying = false;
    if (run.stopped) return status;
    if (run.stop_step != 0 || run.stop_frame != 0) {
        std::fprintf(
            stderr, "vuk: replay: the run ended at step %llu, frame %llu, before %s %llu\n",
            static_cast<unsigned long long>(run.step), static_cast<unsigned long long>(run.frames),
            run.stop_step != 0 ? "step" : "frame",
            static_cast<unsigned long long>(run.stop_step != 0 ? run.stop_step : run.stop_frame));
    }
    // Told to end by someone, not by the recording: nothing to compare.
    if (pending_signal != 0 && !run.recorded_signal) return status;
    const RecordEvent& end = run.replay.events.back();
    if (run.next + 1 == run.replay.events.size() && end.step == run.step &&
        static_cast<int>(end.value) == status) {
        return status;
    }
    std::fprintf(stderr,
                 "vuk: replay out of step: the recorded run ended at step %llu with status %u, "
                 "the replay at step %llu with status %d\n",
                 static_cast<unsigned long long>(end.step), end.value,
                 static_cast<unsigned long long>(run.step), status);
    return replay_out_of_step_status;
}

}  // namespace host_state
