#pragma once
// Every link the program opens goes through OpenLink: a web page to the user's browser, a folder or
// a file to the desktop's program for it. When none could be opened, a box says so (from the event
// loop, in the window the user is in then) and shows the address, to be copied and opened by hand.
#include <QString>
#include <QUrl>

void OpenLink(const QUrl& url);
// The box's text: that nothing could open the link, and its address.
QString LinkNotOpenedText(const QUrl& url);
