// A command's output file written whole: a regular file (or a new one) is
// written into a temporary file beside it and renamed over it, so a failed
// write leaves the old file as it was; a device, FIFO or terminal, or a
// file named through /proc (/dev/stdout), is written straight into and
// never removed. A symbolic link is followed to
// the file it names (made when missing), and stays a link.
#pragma once

#include <string>

// False with the reason (strerror's text) when the data was not written in
// full; nothing the command did not create is ever removed.
bool output_file_write(const std::string& path, const std::string& data, std::string* error);
