#include "run/file_failure.h"

#include "dos/diagnostics.h"

namespace zelk {

void diagnose_file_failure(const FileFailure& failed)
{
    if (failed.told)
        return;
    if (!failed.reason.empty())
        diagnose_file(failed.what, failed.dos_path, failed.reason);
    else
        diagnose_file(failed.what, failed.dos_path, failed.error);
}

}  // namespace zelk
