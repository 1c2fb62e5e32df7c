/*
 * Registers an extension with three files: a shared-mime-info package and a hidden desktop entry
 * under the data home, and a default-application line in mimeapps.list under the config home. Each
 * goes through writeIfDifferent, so unchanged files are left alone. The shared list is edited
 * where its symlink chain ends. The desktop's cache tools are started in the background only for
 * the folders whose file changed.
 */
#include "FileAssociation.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace FileAssociation {

namespace {

// mimeapps.list with `key=value` in [Default Applications]; every other line is kept as it is.
QByteArray withDefault(const QByteArray& old, const QByteArray& key, const QByteArray& value) {
    // A trailing newline yields one empty last element, removed so the join below adds exactly
    // one: "a\nb\n" splits to a, b, "" and comes back as "a\nb\n".
    QList<QByteArray> lines = old.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    const QByteArray entry = key + '=' + value;
    // section is the header's index; end is the first line of the next section, or the line count
    // when the section runs to the end.
    int section = -1, end = lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray t = lines[i].trimmed();
        if (t.startsWith('[')) {
            // Any header after [Default Applications] ends its section, even a repeated [Default
            // Applications], which is then not looked at.
            if (section >= 0) {
                end = i;
                break;
            }
            if (t == "[Default Applications]") section = i;
        }
    }
    if (section < 0) {
        // A blank line separates the new section from non-blank text above it; an empty file gets
        // the header as its first line.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QByteArray());
        lines.append("[Default Applications]");
        lines.append(entry);
    } else {
        int at = -1;
        for (int i = section + 1; i < end; ++i)
            if (lines[i].trimmed().startsWith(key + '=')) at = i;
        if (at >= 0) lines[at] = entry;
        else {
            int insert = end;
            while (insert > section + 1 && lines[insert - 1].trimmed().isEmpty()) --insert;
            lines.insert(insert, entry);
        }
    }
    return lines.join('\n') + '\n';
}

void refresh(const QString& tool, const QString& folder) {
    // A tool that is not on the path is skipped; the tool runs detached and its outcome is not
    // checked.
    const QString exe = QStandardPaths::findExecutable(tool);
    if (!exe.isEmpty()) QProcess::startDetached(exe, {folder});
}

} // namespace

QString mimeTypeFor(const QString& ext) { return QStringLiteral("application/x-") + ext.toLower(); }
QString desktopFileFor(const QString& ext) { return QStringLiteral("sorvane2-") + ext.toLower() + QStringLiteral(".desktop"); }

QString quotedExecArgument(const QString& program) {
    QString quoted;
    for (const QChar c : program) {
        // Inside double quotes the desktop-entry rules escape these four characters with a
        // backslash and write a literal % as %%.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    // The string escape of desktop entries applies on top of the quoting.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // For example, /opt/a$b becomes "/opt/a\\$b": the loop gives /opt/a\$b, and the string escape
    // doubles that backslash.
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString execLine(const QString& exePath) { return quotedExecArgument(exePath) + QStringLiteral(" %f"); }

QString sharedFileTarget(const QString& path) {
    QString at = path;
    // A bounded walk: a loop of links leaves the name as it was given.
    for (int hops = 0; hops < 40; ++hops) {
        // QFileInfo::symLinkTarget returns an absolute path, so relative links are resolved
        // against the link's own folder.
        const QFileInfo info(at);
        if (!info.isSymLink()) return at;
        at = info.symLinkTarget();
        if (at.isEmpty()) return path;
    }
    return path;
}

bool writeIfDifferent(const QString& path, const QByteArray& content, bool* failed) {
    QFile existing(path);
    // A missing or unreadable file counts as different; equal content returns false and leaves
    // both the file and *failed untouched.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return false;
    existing.close();
    // Parent folders are created first, since the data and config subfolders may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!WholeFile::write(path, content)) {
        *failed = true;
        return false;
    }
    return true;
}

bool registerFileType(const QString& ext, const QString& exePath, const QString& dataHome, const QString& configHome) {
    // An empty extension, or a path with a line break (which would split the Exec line), writes
    // nothing and returns false.
    if (ext.isEmpty() || exePath.contains(QLatin1Char('\n')) || exePath.contains(QLatin1Char('\r'))) return false;
    const QString data = dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : dataHome;
    const QString config = configHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) : configHome;
    const QString mime = mimeTypeFor(ext);
    const QString lower = ext.toLower();
    // The extension is lower-cased for the type and file names and XML-escaped for the package;
    // "MKV" gives type application/x-mkv.
    const QString escapedExt = lower.toHtmlEscaped();

    const QByteArray package = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"%1\">\n"
        "    <comment>%2 file</comment>\n"
        "    <glob pattern=\"*.%2\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n").arg(mime.toHtmlEscaped(), escapedExt).toUtf8();
    const QByteArray desktop = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Sorvane 2\n"
        "Exec=%1\n"
        "MimeType=%2;\n"
        "NoDisplay=true\n"
        "Terminal=false\n").arg(execLine(exePath), mime).toUtf8();

    bool failed = false;
    const bool packageWritten = writeIfDifferent(data + QStringLiteral("/mime/packages/sorvane2-") + lower + QStringLiteral(".xml"), package, &failed);
    const bool desktopWritten = writeIfDifferent(data + QStringLiteral("/applications/") + desktopFileFor(ext), desktop, &failed);
    // The list is the desktop's, shared with other programs: kept where a link (dotfiles) puts it.
    const QString listPath = sharedFileTarget(config + QStringLiteral("/mimeapps.list"));
    QFile list(listPath);
    // A missing or unreadable list starts out empty, which withDefault turns into just the section
    // header and the entry.
    const QByteArray old = list.open(QIODevice::ReadOnly) ? list.readAll() : QByteArray();
    list.close();
    const bool listWritten = writeIfDifferent(listPath, withDefault(old, mime.toUtf8(), desktopFileFor(ext).toUtf8()), &failed);

    if (packageWritten) refresh(QStringLiteral("update-mime-database"), data + QStringLiteral("/mime"));
    if (desktopWritten) refresh(QStringLiteral("update-desktop-database"), data + QStringLiteral("/applications"));
    // True when any of the three files changed; a change to mimeapps.list alone starts no cache
    // tool.
    return packageWritten || desktopWritten || listWritten;
}

} // namespace FileAssociation
