#pragma once
// The cover picture cache: downloads an anime's or manga's cover from the address the list
// service gives and stores three JPEG files in the picture folder, for an id Id and the
// address's base name Name (its last path segment cut before the first dot):
//   Id_Name.jpg      the picture as received
//   Id_Name_AP3.jpg  77 x 108, cropped to that ratio, with a one-pixel blue-grey border (panels)
//   Id_Name_NP.jpg   175 x 230, cropped likewise, with a one-pixel black border (data window)
#include <QString>

// The base name of a cover address: the part after the last "/" up to its first "."; empty when
// the address holds no "/" or that part no ".".
QString RemotePictureName(const QString& Url);

// Fetches Url and writes the three files into Folder (ending with "/"). True when all three were
// written. Failures send EvNetworkError (3025) with the reason in st1 and "Error loading Picture
// (1)" .. "(7)" in st2 and leave none of this call's files behind; an address without a file
// name fails silently, without a request. JPEG answers, and WebP when the address ends in
// ".webp" (any case); any other format fails with "(2)".
bool LoadRemotePicture(const QString& Folder, const QString& Url, const QString& Id);
