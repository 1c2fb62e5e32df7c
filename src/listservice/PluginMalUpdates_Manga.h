#pragma once
// The update plug-in's manga helper: carries out the chapter, volume, score and status requests
// of the manga panels. Each request starts from the live manga list entry, adds the changes the
// update settings ask for (reading, completed, start and finish dates), sends the record to the
// service and, on success, announces every applied change with the manga result events, which
// the manga list and panels apply. Nothing changes locally after a failure.
#include <QString>

class TPlgMALUpdates_Manga {
public:
    // AnID the manga id, MyID the list-entry id (not used), AName the title for messages.
    void MReqUpdateChapter(int AnID, int MyID, int Ch, const QString& AName);
    void MReqUpdateVolume(int AnID, int MyID, int Vl, const QString& AName);
    void MReqUpdateScore(int AnID, int MyID, int Scr, const QString& AName);
    // St: a list status 1 to 6, 9 (start re-reading) or 10 (stop re-reading).
    void MReqUpdateStatus(int AnID, int MyID, int St, const QString& AName);
    // Dates are not sent on their own: these requests do nothing (tags go through the update
    // plug-in's tags request).
    void MReqUpdateStartDate() {}
    void MReqUpdateEndDate() {}
    void MReqUpdateTags() {}
};

// The helper, while the update plug-in lives.
extern TPlgMALUpdates_Manga* PlgMALUpdates_Manga;
