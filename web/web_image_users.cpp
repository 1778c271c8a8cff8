// In place of host/image/image_users.cpp: who else has the RAM image open.
// A page's instance is alone with its image (each has a file system of its
// own, and tabs share no lock), so nobody else is ever found, and nothing
// reads /proc for names.
#ifdef __EMSCRIPTEN__

#include "host/image/image_users.h"

std::vector<ImageUser> image_users_read(int) {
    return {};
}

const ImageUser* image_users_holder(const std::vector<ImageUser>& users) {
    for (const ImageUser& user : users) {
        if (user.holds) return &user;
    }
    return nullptr;
}

void image_users_enter(int, bool) {}

void image_users_leave(int) {}

const std::string& image_users_self_name() {
    static const std::string name = "vuk";
    return name;
}

#endif
