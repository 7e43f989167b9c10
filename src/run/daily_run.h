// The run after every call.
#pragma once
#include <string>

#include "dos/dos_path.h"

namespace zelk {

struct BbsEnvironment;
struct ConfigRecord;

// Counts the call on the board of `env` and rewrites the bulletins that
// `config` names; ends the program.
[[noreturn]] void run_daily(const BbsEnvironment& env, const ConfigRecord& config, const HostPath& program_file);

// Tests: called once the call is counted, before today's bulletins read the
// log (another node may take the log there); nullptr for none.
void set_call_counted_hook_for_testing(void (*hook)());

}  // namespace zelk
