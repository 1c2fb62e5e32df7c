/*
 * Moves paths without replacing a target. MoveFileNoReplace first tries renameNoReplace and calls
 * moveAcrossFileSystems only when that fails with EXDEV. That path copies the source tree under a
 * hidden name in the target's folder, asks the optional copyDoneHook, renames the copy into place
 * without replacing, and deletes the source last; every failure before that point removes the
 * partial copy. Causes travel as errno values: the helpers leave them in errno, and fail turns
 * them into the message and sets errno again for the caller.
 */
#include "MoveFileNoReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Set only by MoveFileNoReplaceSeam::setCopyDoneHook; while it is empty, nothing is checked
// between the copy and its placement.
MoveFileNoReplaceSeam::CopyDoneHook copyDoneHook;

// errno is set after the message is built, so the caller still sees the code; the constant false
// lets call sites return the result directly.
bool fail(QString* error, int code, const QString& what) {
    if (error) *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(code));
    errno = code;
    return false;
}

// rename without replacing; falls back to link/unlink (files) or an exclusive mkdir followed by
// a rename onto that empty folder (folders) on file systems that lack RENAME_NOREPLACE.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // Only the errors meaning the flag is unsupported fall through; EEXIST, ENOENT and EXDEV go
    // straight back, and EXDEV is what makes MoveFileNoReplace copy.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) return -1;
    if (S_ISDIR(st.st_mode)) {
        // mkdir fails with EEXIST when the name is taken, which reserves it; the rename then
        // replaces only this new empty folder.
        if (mkdir(to.c_str(), 0700) != 0) return -1;
        if (rename(from.c_str(), to.c_str()) != 0) {
            const int e = errno;
            rmdir(to.c_str());
            errno = e;
            return -1;
        }
        return 0;
    }
    // link fails with EEXIST when the target exists; unlink's result is ignored, so the move
    // counts as done once the new name exists.
    if (link(from.c_str(), to.c_str()) != 0) return -1;
    unlink(from.c_str());
    return 0;
}

// Removes a file, a link or a folder tree without following links.
void removeTree(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    // The names are gathered first so the directory stream is closed before its entries are
    // removed.
    if (DIR* d = opendir(path.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        }
        closedir(d);
        for (const auto& n : names) removeTree(path + "/" + n);
    }
    rmdir(path.c_str());
}

// Creates `to` with O_EXCL and mode 0600, so an existing file is never overwritten. Permissions
// and times are copied only after all data is written, and fsync runs before the caller renames
// the copy into place. On failure errno holds the first error.
bool copyFileData(const std::string& from, const std::string& to, const struct stat& st) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int e = errno;
        close(in);
        errno = e;
        return false;
    }
    // Reads in 1 MiB chunks; short writes loop until the chunk is written, and EINTR retries the
    // call.
    std::vector<char> buf(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buf.data() + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    int e = ok ? 0 : errno;
    if (ok) {
        fchmod(out, st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(out, times);
        if (fsync(out) != 0) {
            ok = false;
            e = errno;
        }
    }
    if (close(out) != 0 && ok) {
        ok = false;
        e = errno;
    }
    close(in);
    errno = e;
    return ok;
}

// Copies a file, link or folder tree to `to`, which must not exist yet.
bool copyTree(const std::string& from, const std::string& to) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return copyFileData(from, to, st);
    if (S_ISLNK(st.st_mode)) {
        // For a link, st_size is the length of its target; the extra byte holds the terminating
        // zero that readlink does not write. A size of 0 gets 4096 bytes.
        std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 4096) + 1);
        const ssize_t n = readlink(from.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) return false;
        buf[size_t(n)] = 0;
        return symlink(buf.data(), to.c_str()) == 0;
    }
    if (S_ISDIR(st.st_mode)) {
        // The folder is made 0700 and receives the source's mode only after its contents are
        // copied, so a read-only source folder can still be filled.
        if (mkdir(to.c_str(), 0700) != 0) return false;
        DIR* d = opendir(from.c_str());
        if (!d) return false;
        std::vector<std::string> names;
        while (dirent* e = readdir(d)) {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        }
        closedir(d);
        for (const auto& n : names) {
            if (!copyTree(from + "/" + n, to + "/" + n)) return false;
        }
        chmod(to.c_str(), st.st_mode & 07777);
        return true;
    }
    errno = ENOTSUP; // devices, pipes and sockets are not moved between file systems
    return false;
}

bool moveAcrossFileSystems(const std::string& from, const std::string& to, const QString& target, QString* error) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) return fail(error, errno, QStringLiteral("Cannot read the source"));
    // Only whether lstat succeeds matters here; reusing st loses nothing.
    if (lstat(to.c_str(), &st) == 0) return fail(error, EEXIST, QStringLiteral("The target exists"));

    const QFileInfo t(target);
    // The name is built beside the target, so the final renameNoReplace stays within one file
    // system; the pid and a random number keep concurrent moves apart. For the target /m/a.txt in
    // process 4242: /m/.a.txt.moving-4242-<number>.
    const std::string temp = QFile::encodeName(t.absolutePath() + QStringLiteral("/.") + t.fileName() + QStringLiteral(".moving-")).toStdString()
                             + std::to_string(getpid()) + "-" + std::to_string(QRandomGenerator::global()->generate());
    // copyTree creates its entries exclusively, so a leftover with the same name would make it
    // fail.
    removeTree(temp);
    if (!copyTree(from, temp)) {
        // A helper can fail without setting errno; EIO then stands in so the message still gives a
        // cause.
        const int e = errno ? errno : EIO;
        removeTree(temp);
        return fail(error, e, QStringLiteral("Copying to the target's file system failed"));
    }
    if (copyDoneHook && !copyDoneHook(QFile::decodeName(temp.c_str()))) {
        removeTree(temp);
        return fail(error, ECANCELED, QStringLiteral("The move was cancelled"));
    }
    if (renameNoReplace(temp, to) != 0) {
        const int e = errno;
        removeTree(temp);
        return fail(error, e, QStringLiteral("Cannot put the copy in place"));
    }
    // The copy is complete and in place: only now does the source go.
    removeTree(from);
    return true;
}

} // namespace

bool MoveFileNoReplace(const QString& source, const QString& target, QString* error) {
    // Rejected before any system call.
    if (source.isEmpty() || target.isEmpty()) return fail(error, EINVAL, QStringLiteral("Empty path"));
    const std::string from = QFile::encodeName(source).toStdString();
    const std::string to = QFile::encodeName(target).toStdString();
    if (renameNoReplace(from, to) == 0) return true;
    const int e = errno;
    // Any other error, EEXIST included, ends the move with nothing changed.
    if (e == EXDEV) return moveAcrossFileSystems(from, to, target, error);
    return fail(error, e, e == EEXIST ? QStringLiteral("The target exists") : QStringLiteral("Cannot move"));
}

void MoveFileNoReplaceSeam::setCopyDoneHook(CopyDoneHook hook) { copyDoneHook = std::move(hook); }
