#pragma once
// The one way the program moves or renames a file or a folder. It never replaces an existing
// target: when something already has the target's name, the move fails and both stay as they
// were. Within one file system the move is a single atomic rename. Across file systems the
// source is first copied to a hidden temporary name beside the target, the finished copy is
// put in place without replacing anything, and only then is the source deleted, so an
// interrupted move never loses the file.
#include <QString>
#include <functional>

// Moves `source` to `target` (both full paths). Returns false when the source is missing, the
// target exists, or the move fails; `error` (when given) then holds the reason.
bool MoveFileNoReplace(const QString& source, const QString& target, QString* error = nullptr);

namespace MoveFileNoReplaceSeam {
// Called during a move across file systems once the temporary copy is complete, before it is
// put in place and before the source is deleted. Returning false aborts the move as if the copy
// had failed. Tests use it to look at the state in between; an empty hook removes it.
using CopyDoneHook = std::function<bool(const QString& temporaryCopy)>;
void setCopyDoneHook(CopyDoneHook hook);
} // namespace MoveFileNoReplaceSeam
