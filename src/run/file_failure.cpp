/*
 * Turns a FileFailure into at most one diagnostic line, in which its own reason text wins over the
 * system error number.
 */
#include "run/file_failure.h"

#include "dos/diagnostics.h"
#include "dos/system_error.h"

namespace zelk {

void diagnose_file_failure(const FileFailure& failed)
{
    if (failed.told)
        return;
    // With neither a reason nor an error number, `what` stands alone, without a colon.
    if (failed.dos_path.empty()) {
        if (failed.reason.empty() && failed.error == 0)
            diagnose(failed.what);
        else
            diagnose(failed.what + ": " + (failed.reason.empty() ? system_error_text(failed.error) : failed.reason));
        return;
    }
    if (!failed.reason.empty())
        diagnose_file(failed.what, failed.dos_path, failed.reason);
    else
        diagnose_file(failed.what, failed.dos_path, failed.error);
}

}  // namespace zelk
