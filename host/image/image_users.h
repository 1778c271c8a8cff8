// Who has the RAM image open, for the lines that tell a user what a command
// waits for or reads around.
//
// The lock file "<image>.lock" holds one line a program that has the image
// open: "PID NAME holds" for the one that holds the lock, "PID NAME open"
// for one that runs on the image with the lock given back (the shell in its
// menu, the sprite editor waiting for keys). Only a holder of the lock
// changes the lines; anyone may read them. A line whose process is gone (or
// is now another program) counts as absent, so a killed program leaves
// nothing that misleads.
#pragma once

#include <string>
#include <vector>

struct ImageUser {
    long pid = 0;
    std::string name;  // the program's name as the system shows it (vukrun, vukmenu, vuk)
    bool holds = false;
};

// The live lines of the lock file open on `fd` (other processes only).
std::vector<ImageUser> image_users_read(int fd);

// The user holding the lock among `users`, or null.
const ImageUser* image_users_holder(const std::vector<ImageUser>& users);

// Records this process in the lock file on `fd` (lock held): holding the
// lock, or running on the image without it. Dead lines are dropped.
void image_users_enter(int fd, bool holds);

// Removes this process's line (lock held).
void image_users_leave(int fd);

// "vukrun (pid 1234)"; several joined by ", ".
std::string image_user_text(const ImageUser& user);
std::string image_users_text(const std::vector<ImageUser>& users);

// The name recorded for this process: its command name (/proc/self/comm).
const std::string& image_users_self_name();
