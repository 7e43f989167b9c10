// The console backend for the way the program was started.
#pragma once
#include <memory>

#include "window/console_backend.h"

namespace zelk {

// Standard output a terminal (on Windows, a console): the platform's backend
// on stdin and stdout (keys from stdin as a byte stream, without raw mode,
// when stdin is no terminal). Standard output anything else (a BBS script,
// cron, CI): nothing at all is written to stdout; keys come from stdin when
// it is a pipe, a socket or a file, and otherwise never (a terminal on stdin
// alone cannot show what it types to, so it counts as no keys).
std::unique_ptr<ConsoleBackend> make_platform_backend();

}  // namespace zelk
