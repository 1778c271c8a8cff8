#include "host/front_end.h"

namespace {
bool window_open(const char*, std::string* error) {
    *error = "this build has no window front end";
    return false;
}
}  // namespace

const FrontEnd window_front_end = {"window", window_open};
