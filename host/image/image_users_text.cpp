// How messages name the programs that have the image open (the desktop and
// the browser alike).
#include <string>
#include <vector>

#include "host/image/image_users.h"

std::string image_user_text(const ImageUser& user) {
    return user.name + " (pid " + std::to_string(user.pid) + ")";
}

std::string image_users_text(const std::vector<ImageUser>& users) {
    std::string text;
    for (const ImageUser& user : users) {
        if (!text.empty()) text += ", ";
        text += image_user_text(user);
    }
    return text;
}
