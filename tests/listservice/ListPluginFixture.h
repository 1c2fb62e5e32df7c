#pragma once
// What the anime and the manga list plug-ins' tests share: the list text of one entry node, and
// a fixture with a profile folder of its own, the default settings and a recorder of the bus,
// which loads and frees the plug-in the way the engine does.
#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

// One child of a list node: its element and its text, a CDATA section when `cdata`.
struct NodeChild {
    QString name;
    QString value;
    bool cdata = false;
};

// One entry node of a list text as the fetch and the cache write it: a line per child.
inline QString listNodeText(const QString& element, const QList<NodeChild>& children)
{
    QString t = QStringLiteral("  <%1>\r\n").arg(element);
    for (const NodeChild& c : children)
        t += (c.cdata ? QStringLiteral("    <%1><![CDATA[%2]]></%1>\r\n") : QStringLiteral("    <%1>%2</%1>\r\n"))
                 .arg(c.name, c.value);
    t += QStringLiteral("  </%1>\r\n").arg(element);
    return t;
}

// The first children of an entry node: the id (as `idItem`), the title and, when there are
// any, the alternative titles.
inline QList<NodeChild> nodeHead(const QString& idItem, int id, const QString& title, const QString& synonyms)
{
    QList<NodeChild> c = {{idItem, QString::number(id)}, {"series_title", title, true}};
    if (!synonyms.isEmpty())
        c.append({"series_synonyms", synonyms, true});
    return c;
}

// The user's children an entry node ends with (no dates set), the re-watching (re-reading)
// flag as `againItem`.
inline QList<NodeChild> nodeUserTail(int status, int score, const QString& againItem, bool again, const QString& tags,
                                     qint64 updated)
{
    return {{"my_start_date", "-2208988800"},
            {"my_finish_date", "-2208988800"},
            {"my_score", QString::number(score)},
            {"my_status", QString::number(status)},
            {againItem, again ? "1" : "0"},
            {"my_tags", tags},
            {"my_last_updated", QString::number(updated)}};
}

// A list plug-in's test. Side names the plug-in: `Plugin`, `instance()` (its instance pointer),
// `Live` (its live list), `Id` (an entry's id) and `ParsedEvent`.
template <class Side>
class ListPluginTest : public ::testing::Test {
protected:
    using Plugin = typename Side::Plugin;

    void SetUp() override
    {
        SetDefaults();
        ShuttingDown = false;
        Busy = false;
        UserDir = dir.path() + QLatin1Char('/');
        recorder.load(PlugNowPlaying);
        recorder.clear();
    }
    void TearDown() override { unload(); }

    Plugin& load()
    {
        new Plugin();
        return *Side::instance();
    }
    // Frees the plug-in the way the engine does: instance variable first, then the object.
    void unload()
    {
        Plugin* p = Side::instance();
        Side::instance() = nullptr;
        delete p;
    }
    // v1 of every parsed event the bus delivered, in order.
    QList<int> parsedFlags() const
    {
        QList<int> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == Side::ParsedEvent)
                out.append(c.v1);
        return out;
    }
    QList<int> liveIds() const
    {
        QList<int> ids;
        for (const auto& e : Side::instance()->*Side::Live)
            ids.append((*e).*Side::Id);
        return ids;
    }
    QString fileText(const QString& name) const { return QString::fromUtf8(TestUtil::readAll(UserDir + name)); }

    TestUtil::TempDir dir;
    RecordingPlugins recorder {{PlugNowPlaying}};
};
