/*
 * Registers an external compiled resource file under its own root in Qt's resource tree, and reads
 * named entries either from it or from the program's built-in resources. ResourceDllPath and
 * ResourceDll record the current registration, which FreeResourceModule undoes, so
 * LoadResourceModule releases any earlier one first. ResourceData is the one read path under both
 * picture loading and temp-file extraction.
 */
#include "core/ResourceModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QTemporaryFile>
#include <stdexcept>

QString ResourceDllPath;
bool ResourceDll = false;

const char* const ResourceModuleMissingText =
    "Error: resource DLL not found. Try reinstalling Sorvane. Sorvane.exe must reside in the install folder.";

namespace {

// Where the module's resources appear in the resource tree, apart from the program's own.
const QString kModuleRoot = QStringLiteral("/ResourceModule");

// For "a.png" this gives ":/ResourceModule/a.png" from the module, or ":/a.png" from the program.
QString resourcePath(const QString& name, bool fromResourceModule) {
    return fromResourceModule ? QStringLiteral(":") + kModuleRoot + QStringLiteral("/") + name
                              : QStringLiteral(":/") + name;
}

} // namespace

QString DefaultResourceModulePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Resources.rcc");
}

bool LoadResourceModule(const QString& path) {
    FreeResourceModule();
    ResourceDllPath = path;
    const QFileInfo file(path);
    if (!file.absoluteDir().exists() || !file.isFile())
        return false;
    ResourceDll = QResource::registerResource(path, kModuleRoot);
    return ResourceDll;
}

void FreeResourceModule() {
    // Unregisters with the same path and root that registration used.
    if (ResourceDll)
        QResource::unregisterResource(ResourceDllPath, kModuleRoot);
    ResourceDll = false;
}

QByteArray ResourceData(const QString& name, bool fromResourceModule) {
    // With no module loaded, module reads give empty bytes and never fall back to the program's
    // own resources.
    if (fromResourceModule && !ResourceDll)
        return {};
    QFile f(resourcePath(name, fromResourceModule));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool LoadGraphicFromResource(QImage& graphic, const QString& name, bool fromResourceModule) {
    QImage picture;
    if (!picture.loadFromData(ResourceData(name, fromResourceModule), "PNG"))
        return false;
    graphic = picture;
    return true;
}

QString ExtractResourceToTempFile(const QString& name) {
    const QByteArray bytes = ResourceData(name);
    // An empty resource counts as missing too.
    if (bytes.isEmpty())
        throw std::runtime_error(("resource not found: " + name).toStdString());
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/sorv-XXXXXX"));
    // The file stays on disk after this object is destroyed, so the returned path remains usable.
    file.setAutoRemove(false);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        // A partly written file is deleted before the throw.
        file.remove();
        throw std::runtime_error(reason.toStdString());
    }
    return file.fileName();
}
