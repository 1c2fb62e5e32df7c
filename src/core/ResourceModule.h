#pragma once
// The resource module: the file "Resources.rcc" beside the program, holding the default pictures
// and the built-in sounds, read by name. Nothing in it is ever run.
#include <QByteArray>
#include <QImage>
#include <QString>

// The module's path (the program's folder + "/Resources.rcc") and whether it is loaded.
extern QString ResourceDllPath;
extern bool ResourceDll;

// The message the start-up shows before it ends when the module is missing.
extern const char* const ResourceModuleMissingText;

// The module's path beside the running program.
QString DefaultResourceModulePath();

// Loads the module at `path` (recorded in ResourceDllPath). The module counts as present only
// when its folder and the file exist and the file registers as a resource file; then ResourceDll
// is set. Returns ResourceDll.
bool LoadResourceModule(const QString& path);
// Releases the module after the message loop.
void FreeResourceModule();

// The bytes of resource `name` from the module (`fromResourceModule`) or from the program's own
// resources; empty when there is no such resource.
QByteArray ResourceData(const QString& name, bool fromResourceModule = true);

// Loads the PNG picture of resource `name`; false (and `graphic` unchanged) when it is missing
// or not a picture.
bool LoadGraphicFromResource(QImage& graphic, const QString& name, bool fromResourceModule);

// Writes resource `name` of the module into a new file in the temporary folder and returns the
// file's path. Throws std::runtime_error with the reason when the resource is missing or no
// file can be written.
QString ExtractResourceToTempFile(const QString& name);
