// Whether a typed bulletin path names a file completely.
#pragma once
#include <string_view>

namespace zelk {

// Leading blanks are skipped. A DOS path needs a drive ("X:" as its first
// two characters), a directory (a '\' or '/' after the drive) and a file
// name (at least one character before the extension's dot after the last
// separator; "." and ".." are directories). A host path begins with '/' and
// needs a file name after its last separator that is not "." or "..".
// Wildcards and missing extensions are not refused.
bool is_full_path(std::string_view text);

}  // namespace zelk
