// Recording a run (VUK_RECORD) and playing one back (VUK_REPLAY): the host's
// side of host/record. While either is on, the machine hooks go through this
// file, which counts the steps of the run (every safe point, and the
// statements a budget hands over at once) and either writes down what the
// program saw from outside or hands it the recorded values at the same
// steps. Off, nothing here is called but the checks of a flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host_state {

// A replay that no longer follows its recording ends with this status.
constexpr int replay_out_of_step_status = 7;

// At the start, the image read and the front end open: VUK_RECORD (and
// VUK_RECORD_IMAGE=1) opens the recording, VUK_REPLAY (and
// VUK_REPLAY_FORCE=1) reads one and checks the program text and the image
// against it; VUK_REPLAY_TO=N stops the replay at the safe point of step N,
// before anything recorded at it, and VUK_REPLAY_FRAME=N once the Nth frame
// of the run (through a chain) is shown, with the captures and the image
// written as they stand and status 0. Either refuses the start with one line
// and status 2.
void record_open(int argc, char** argv);
// After the hooks were filled (each program of a chain): puts the
// recording's or the replay's hooks in front of them.
void record_wrap_hooks();
// A timer tick is about to be delivered (the real or the virtual clock).
void record_tick();
// The program ends on a signal, or on the time limit of a headless run.
void record_signal(int signal);
void record_time_limit();
// A frame was shown (VUK_REPLAY_FRAME counts them through a chain).
void record_frame_shown();
// A program of the system starts in place with these words.
void record_program_switch(const std::vector<std::string>& words);
// The run goes on in another executable (just before the exec).
void record_exec_away();
// The record key (F8 in the window) was pressed. Not recording: the
// first press asks for a second within a few seconds, which starts the
// program again from its command line, recording into a new file in the
// shots folder with the image as it then is (a run cannot be recorded
// from its middle: the interpreter's state is not in the image); by
// throwing RecordRestart. Recording so: stops it, the run goes on.
void record_key_pressed(uint64_t now_us);
// At each pump: a first press not followed in time is forgotten; a
// restart asked for inside a tick waits until the tick is over.
void record_key_due(uint64_t now_us);
// The program was started again by RecordRestart: the recording opens.
void record_restarted(int argc, char** argv);
// The process leaves with `status`: the recording is closed, or the replay
// checks that it ends where and as the recorded run did. The status to
// leave with.
int record_leaving(int status);

}  // namespace host_state
