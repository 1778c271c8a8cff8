#include "host/front_end.h"

namespace {
bool term_open(const char*, std::string* error) {
    *error = "the terminal front end is not ready";
    return false;
}
}  // namespace

const FrontEnd term_front_end = {"term", term_open};
