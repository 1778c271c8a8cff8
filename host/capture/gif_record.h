// Animated GIF recordings of the frames a program shows (giflib).
//
// Each frame is the whole picture at a whole scale, with a local colour map
// of its five level colours (so a change of contrast or palette is kept),
// preceded by a graphics control block holding how long it stays: the time
// until the next frame, or until the recording ends for the last one, in
// hundredths of a second (at least 2, which every viewer honours). The file
// loops for ever (the NETSCAPE2.0 application block).
//
// A recording can continue one that an earlier program of the same session
// left: the frames go on at the end of that file, at its scale. Until it is
// closed a recording's file has no trailer.
#pragma once

#include <cstdint>
#include <string>

#include "host/screen/screen_image.h"

struct GifRecorder;

// False when the build has no giflib.
bool gif_record_available();
// Starts a recording at `scale` (1..32), replacing the file; with
// `continue_file`, a file that holds a recording at any scale is carried on
// instead. Null with the reason.
GifRecorder* gif_record_open(const std::string& path, int scale, bool continue_file,
                             std::string* error);
// A frame shown at `now_us` (any clock that only goes forward).
void gif_record_frame(GifRecorder* recorder, const ScreenImage& image, uint64_t now_us);
int gif_record_frames(const GifRecorder* recorder);
int gif_record_scale(const GifRecorder* recorder);
// Writes the last frame (shown until `now_us`) and the trailer and frees the
// recorder; false with the reason when any write failed.
bool gif_record_close(GifRecorder* recorder, uint64_t now_us, std::string* error);
