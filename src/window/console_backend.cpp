#include "window/console_backend.h"

namespace zelk {
namespace {

// No picture, no keys, no sound: what the program has before a backend is
// chosen, and the fallback of last resort.
class SilentBackend final : public ConsoleBackend {
public:
    void present() override {}
    bool key_waiting() override { return false; }
    int read_key() override { return -1; }
    void tone(int) override {}
    void silence() override {}
    void wait_ms(int) override {}
    void bell() override {}
    void run_shell() override {}
    void leave() override {}
};

SilentBackend silent;
ConsoleBackend* current = &silent;

}  // namespace

ConsoleBackend& console_backend() { return *current; }

void set_console_backend(ConsoleBackend* backend) { current = backend ? backend : &silent; }

}  // namespace zelk
