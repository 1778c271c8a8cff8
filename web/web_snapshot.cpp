// For host/capture/snapshot.cpp: a page has no shots folder. The canvas
// asks for no screenshot, GIF or recording by key, so these only answer
// the calls that the desktop's code makes of them.
#include "host/capture/snapshot.h"

std::string snapshot_folder() {
    return "";
}

std::string snapshot_new_file(const char*, time_t, std::string* error) {
    *error = "the browser edition keeps no shots folder";
    return "";
}

bool snapshot_write_png(const std::string&, const ScreenImage&, int, std::string* error) {
    *error = "the browser edition keeps no shots folder";
    return false;
}
