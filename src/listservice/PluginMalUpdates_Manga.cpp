/*
 * Turns the user interface's chapter, volume, score and status requests for a manga into one
 * update record, adding the fields the settings ask for (reading or completed status, dates, the
 * volume count, re-reading off). Each request reads the live list entry first and drops an entry
 * the list does not hold. The record goes out through UpdateListEntry as kind 1, action 0. Only
 * after the service accepts it are result events sent, one for each field the record named, then
 * the status text and the schedule label are redone. A failure sends one failure event and changes
 * nothing else.
 */
#include "listservice/PluginMalUpdates_Manga.h"

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "listservice/PluginMALUpdates.h"
#include "listservice/PluginMALUpdates_MalApi.h"
#include "listservice/PluginMangaList.h"

TPlgMALUpdates_Manga* PlgMALUpdates_Manga = nullptr;

namespace {

void status(const QString& text) { SetStatusBarText(text); }

void send(int ev, int v1, int v2, const QString& st1 = {}, const QString& st2 = {}, const QString& st3 = {})
{
    SendEvent(ev, v1, v2, 0, st1, st2, st3, QStringLiteral("PluginMalUpdates_Manga"));
}

bool liveManga(int id, TManga& m) { return PlgMangaListLoaded && PlgMangaList && PlgMangaList->FillTManga(m, id); }

// The anime record is never read for kind 1. The error text is dropped because failed() tells the
// failure itself.
bool update(MangaUpdateType& r)
{
    AnimeUpdateType unused;
    QString error;
    return UpdateListEntry(1, 0, unused, error, r);
}

void failed(int id, const QString& name)
{
    status(name + QStringLiteral(": update FAILED !!"));
    send(EvMangaUpdateFailed, id, 0, name);
}

void updated(const QString& name, const QString& what)
{
    status(name + what);
    if (PlgMALUpdates)
        PlgMALUpdates->redoScheduleLater();
}

// After a successful send, this picks the events: a field the record named is a field the service
// now holds.
bool set(const QString& field) { return field != UpdateUnchanged; }

// Completing sets the volumes read to the manga's volume count, but only to a known one: an
// unknown count is stored as a guess (read + 10) that must never reach the service.
bool knownVolumesDiffer(const TManga& m) { return !m.data_UnknownVols && m.manga_volumes != m.my_read_volumes; }

// Completing the manga: status 2, the volumes read set to a known volume count, and re-reading
// turned off. True when re-reading was on.
bool complete(const TManga& m, MangaUpdateType& r)
{
    r.Status = QStringLiteral("2");
    if (knownVolumesDiffer(m))
        r.Volume = QString::number(m.manga_volumes);
    if (!m.my_rereading)
        return false;
    r.EnableReReading = QStringLiteral("0");
    return true;
}

} // namespace

void TPlgMALUpdates_Manga::MReqUpdateChapter(int AnID, int, int Ch, const QString& AName)
{
    status(QStringLiteral("Updating ") + AName + QStringLiteral(" #") + QString::number(Ch));
    TManga m;
    if (!liveManga(AnID, m))
        return;
    MangaUpdateType r;
    r.MalID = QString::number(AnID);
    r.Chapter = QString::number(Ch);
    // The last chapter counts only when the chapter total is known: chapter 12 of a known 12 is
    // last, chapter 12 with an unknown total is not.
    const bool last = Ch == m.manga_chapters && !m.data_UnknownChaps;
    bool reading = false, completed = false, rereadOff = false;
    // For example, chapter 5 of a known 12 on an entry whose status is not 1 sends status 1. The
    // reading and completed cases exclude each other, since one needs the chapter not to be the
    // known last and the other needs it to be.
    if (PlgOpt_MALUpdates_SetWatching && m.my_status != 1 && (Ch != m.manga_chapters || m.data_UnknownChaps)) {
        r.Status = QStringLiteral("1");
        reading = true;
    }
    if (PlgOpt_MALUpdates_SetComplete && m.my_status != 2 && last) {
        completed = true;
        rereadOff = complete(m, r);
    }
    // Neither date is set while re-reading, so a re-read keeps the dates of the first reading.
    if (PlgOpt_MALUpdates_SetStartDate && Ch == 1 && !m.my_rereading)
        r.DateStart = UpdateTodayText();
    if (PlgOpt_MALUpdates_SetEndDate && last && !m.my_rereading)
        r.DateFinish = UpdateTodayText();

    if (!update(r)) {
        failed(AnID, AName);
        return;
    }
    // The volume event carries manga_volumes because complete() names r.Volume only with that
    // known count.
    send(EvChapterUpdated, AnID, Ch, AName);
    if (set(r.Volume))
        send(EvVolumeUpdated, AnID, m.manga_volumes, AName);
    if (set(r.DateStart))
        SendUpdateDateEvent(EvMangaStartDateUpdated, AnID, r.DateStart);
    if (set(r.DateFinish))
        SendUpdateDateEvent(EvMangaFinishDateUpdated, AnID, r.DateFinish);
    if (reading)
        send(EvMangaStatusUpdated, AnID, 1, AName);
    if (completed)
        send(EvMangaStatusUpdated, AnID, 2, AName);
    // Status 10 tells the list plug-ins that re-reading was turned off, as in MReqUpdateStatus.
    if (rereadOff)
        send(EvMangaStatusUpdated, AnID, 10, AName);
    updated(AName, QStringLiteral(": updated (Chapter: ") + QString::number(Ch) + QLatin1Char(')'));
}

void TPlgMALUpdates_Manga::MReqUpdateVolume(int AnID, int, int Vl, const QString& AName)
{
    status(QStringLiteral("Updating ") + AName + QStringLiteral(" #") + QString::number(Vl));
    TManga m;
    if (!liveManga(AnID, m))
        return;
    MangaUpdateType r;
    r.MalID = QString::number(AnID);
    r.Volume = QString::number(Vl);
    if (!update(r)) {
        failed(AnID, AName);
        return;
    }
    send(EvVolumeUpdated, AnID, Vl, AName);
    updated(AName, QStringLiteral(": updated (Volume: ") + QString::number(Vl) + QLatin1Char(')'));
}

void TPlgMALUpdates_Manga::MReqUpdateScore(int AnID, int, int Scr, const QString& AName)
{
    TManga m;
    // The entry is looked up before any status text, so an entry the list does not hold leaves the
    // status bar as it was.
    if (!liveManga(AnID, m))
        return;
    status(QStringLiteral("Updating ") + AName + QStringLiteral(" score ") + QString::number(Scr));
    MangaUpdateType r;
    r.MalID = QString::number(AnID);
    r.Score = QString::number(Scr);
    bool completed = false, rereadOff = false;
    // A score given once every chapter of a known total is read also completes the entry. The
    // finish date is set only when it was not being re-read.
    if (PlgOpt_MALUpdates_SetComplete && !m.data_UnknownChaps && m.my_status != 2
        && m.manga_chapters == m.my_read_chapters) {
        completed = true;
        rereadOff = complete(m, r);
        if (!rereadOff)
            r.DateFinish = UpdateTodayText();
    }
    if (!update(r)) {
        failed(AnID, AName);
        return;
    }
    send(EvMangaScoreUpdated, AnID, Scr, AName);
    if (set(r.Volume))
        send(EvVolumeUpdated, AnID, m.manga_volumes, AName);
    if (set(r.DateFinish))
        SendUpdateDateEvent(EvMangaFinishDateUpdated, AnID, r.DateFinish);
    if (rereadOff)
        send(EvMangaStatusUpdated, AnID, 10, AName);
    if (completed)
        send(EvMangaStatusUpdated, AnID, 2, AName);
    updated(AName, QStringLiteral(": updated (Score: ") + QString::number(Scr) + QLatin1Char(')'));
}

void TPlgMALUpdates_Manga::MReqUpdateStatus(int AnID, int, int St, const QString& AName)
{
    status(QStringLiteral("Updating Status: ") + AName);
    TManga m;
    // Unlike the other requests, an entry the list does not hold is told as a failure here.
    if (!liveManga(AnID, m)) {
        failed(AnID, AName);
        return;
    }
    // Completing with no score is refused unless the setting allows it: only a tray notice goes
    // out, and nothing reaches the service.
    if (St == 2 && m.my_score == 0 && !PlgOpt_MALUpdates_AllowUpdateWithoutScore) {
        SendEvent(EvTrayNotify, 1, 0, 5000, QStringLiteral("Score pending for ") + AName,
                  QStringLiteral("Please set the Score before completing"), QStringLiteral("btInfo"),
                  QStringLiteral("PluginMalUpdates_Manga"));
        return;
    }
    MangaUpdateType r;
    r.MalID = QString::number(AnID);
    // Values of 7 and above are not sent as a status. Value 9 turns re-reading on and resets both
    // counts to 0, and value 10 turns it off.
    if (St < 7)
        r.Status = QString::number(St);
    int chapters = m.my_read_chapters;
    int volumes = m.my_read_volumes;
    bool rereadOff = false;
    // With an unknown chapter total, completing sends only status 2, with no counts and no finish
    // date.
    if (St == 2 && !m.data_UnknownChaps) {
        chapters = m.manga_chapters;
        if (!m.data_UnknownVols)
            volumes = m.manga_volumes;
        r.DateFinish = UpdateTodayText();
        if (m.my_rereading) {
            r.EnableReReading = QStringLiteral("0");
            rereadOff = true;
        }
    } else if (St == 9) {
        chapters = 0;
        volumes = 0;
        r.EnableReReading = QStringLiteral("1");
    } else if (St == 10) {
        r.EnableReReading = QStringLiteral("0");
    }
    // Counts are named only when they differ, so 12 of 12 chapters already read sends no chapter
    // and fires no chapter event.
    if (chapters != m.my_read_chapters)
        r.Chapter = QString::number(chapters);
    if (volumes != m.my_read_volumes)
        r.Volume = QString::number(volumes);
    if (!update(r)) {
        failed(AnID, AName);
        return;
    }
    // The event carries St as asked, 9 or 10 included, so the lists learn of the re-reading
    // switch.
    send(EvMangaStatusUpdated, AnID, St, AName);
    if (set(r.DateFinish))
        SendUpdateDateEvent(EvMangaFinishDateUpdated, AnID, r.DateFinish);
    if (rereadOff)
        send(EvMangaStatusUpdated, AnID, 10, AName);
    if (set(r.Chapter))
        send(EvChapterUpdated, AnID, chapters, AName);
    if (set(r.Volume))
        send(EvVolumeUpdated, AnID, volumes, AName);
    updated(AName, QStringLiteral(": Status Updated"));
}
