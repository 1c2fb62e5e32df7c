#pragma once
// Replacing a file as a whole: the new content goes to a temporary file beside it, every write
// is checked and the data is forced to the disk, and only then does the temporary file take the
// old one's place. A full disk, a file-size limit or a crash leaves the old file as it was.
// The temporary file is named "." + the name + "." + 13 base-36 digits + ".sorvane-tmp" and is
// locked (flock) by its writer until it has taken the old file's place.
// The name given is what gets replaced: a symbolic link there is replaced by the new file, and
// the file it points to is never written.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

namespace WholeFile {

// Writes `bytes` as the whole new content of `path`, with `permissions` when given. False (the
// old file untouched, no temporary file left) with a readable reason in `error` when any step
// fails.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr,
           std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Removes from `folder` the temporary files of writes that never ended (the process was killed
// or crashed): only names of this writer's own form, and only files no running writer holds.
// Returns how many were removed.
int removeStaleTemporaries(const QString& folder);

// Makes a write past the process's file-size limit fail with an error instead of ending the
// process (the signal SIGXFSZ is ignored), so that the writer above keeps the old file.
void ignoreFileSizeSignal();

} // namespace WholeFile
