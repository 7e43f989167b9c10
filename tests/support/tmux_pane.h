// A program run in a real terminal: a private tmux server (its own socket,
// no configuration file) with one 80x25 pane. Keys are typed into it with
// send-keys, as a person types them, and the screen is read back with
// capture-pane.
//
// The program runs under a small shell script in the pane which records the
// terminal's settings (stty -g) before and after it, and its exit code; the
// pane then stays open, so that the last screen can still be read.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmux_screen.h"

namespace zelk::test {

struct PaneProgram {
    std::vector<std::string> argv;  // argv[0]: the program's path
    std::string dir;                // the working folder
    // The whole environment besides TERM, PATH and HOME (these are set
    // unless given here).
    std::map<std::string, std::string> env;
    std::string term = "screen";
};

class TmuxPane {
public:
    // Why no pane can be had here (tmux missing), or empty when one can.
    static std::string unavailable();

    TmuxPane();
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Starts the server with the program in its pane. False (with a test
    // failure) when tmux refused.
    bool start(const PaneProgram& program, int columns = 80, int rows = 25);
    // Starts the server with an interactive shell (job control on, prompt
    // "$ ") in its pane, started from `dir`; commands are then typed into it.
    bool start_shell(const std::string& dir, int columns = 80, int rows = 25);

    // Key names as tmux knows them: "Enter", "Escape", "F1", "M-r", "Down",
    // "BSpace", "S-F1", or single characters.
    void keys(std::initializer_list<std::string> names) const;
    // Text typed character by character, none taken for a key name.
    void type(const std::string& text) const;
    // Text pasted into the pane at once, as a terminal pastes a selection.
    void paste(const std::string& text) const;
    // The same, marked as a paste (ESC [ 200 ~ ... ESC [ 201 ~) when the
    // program asked the terminal for that, as tmux's paste-buffer -p does.
    void paste_bracketed(const std::string& text) const;
    // From now on every byte the program writes to the pane is appended to
    // `file` as well (tmux's pipe-pane), for what leaves no mark on the
    // screen, such as the bell.
    void copy_output_to(const std::string& file) const;

    PaneScreen screen() const;  // the visible rows, with colours
    // Every row the pane has shown, with colours: the history above the
    // screen first.
    PaneScreen screen_and_history() const;
    // "columns rows" of the pane, as tmux sees it.
    std::string size() const;
    // The cursor: 1-based column and row, and whether it is shown.
    struct Cursor {
        int column = 0, row = 0;
        bool visible = false;
    };
    Cursor cursor() const;

    // Polls the screen until `ready` holds or `timeout_ms` passes; the
    // failure shows the last screen.
    ::testing::AssertionResult wait_until(const std::function<bool(const PaneScreen&)>& ready,
                                          const std::string& what, int timeout_ms = default_timeout_ms) const;
    ::testing::AssertionResult wait_for_text(const std::string& text, int timeout_ms = default_timeout_ms) const;
    // The program's exit code once it has ended, or nullopt after the timeout.
    std::optional<int> wait_for_exit(int timeout_ms = default_timeout_ms) const;

    // stty -g in the pane, before the program started and after it ended.
    std::string stty_before() const;
    std::string stty_after() const;

    const TempDir& scratch() const { return scratch_; }

    // Generous, for a loaded machine and a sanitized build; waits end as
    // soon as the screen is ready.
    static constexpr int default_timeout_ms = 20000;
    // The longest a server lives, when a test that crashed cannot end it.
    static constexpr int server_lifetime_s = 900;

private:
    std::string tmux(const std::vector<std::string>& args, bool expect_success = true) const;

    TempDir scratch_;
    std::string socket_;
    bool started_ = false;
};

}  // namespace zelk::test
