// `vuk replay`: a recording (host/record) played back by the program that
// made it, on a copy of its starting image, headless or shown in the window
// or the terminal at the recorded pace; and `vuk run --record`.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct Recording;

// How one replay runs.
struct ReplayRun {
    std::string path;       // the recording
    bool force = false;     // another program text or image is played anyway
    std::string image_out;  // the image the run ends with goes here (empty: nowhere)
    std::string image_in;   // the image to start from when the recording holds none
                            // (empty: the usual RAM image)
    std::map<std::string, std::string> settings;  // VUK_* for the program (captures)
    std::string out_path;  // standard output to this file (empty: this one's)
    std::string err_path;  // standard error to this file (empty: this one's)
    // Stops the replay at the safe point of this step (0: plays it all), or
    // once this frame of the run is shown; the captures and image_out are
    // written as they stand there, and the status is 0.
    uint64_t to_step = 0;
    uint64_t to_frame = 0;
    // The front end that shows it at the pace it was recorded at ("window",
    // "term"); "none": headless, as fast as it goes.
    std::string display = "none";
};

// Runs the program of `recording` with VUK_REPLAY; its exit status (128 +
// signal when one ended it), or -1 after a message when it could not be
// started.
int replay_run(const ReplayRun& replay, const Recording& recording);

// Takes `--record FILE` and `--with-image` out of the arguments and sets
// VUK_RECORD and VUK_RECORD_IMAGE for the program the command starts;
// false after a message for --record without a file.
bool tool_record_options(int* argc, char** argv);

// A key script that approximates the recorded run: each change in what a
// key test returned as a hold or release at the time the run saw it (the
// time from the timer ticks around it), for editing by hand.
std::string replay_key_script(const Recording& recording, const std::string& name);

// replay FILE [--window | --term] [--force] [--image-out FILE] [--to N | --frame N]
// [--keys]
int tool_replay(int argc, char** argv);
