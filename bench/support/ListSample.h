#pragma once
// What the anime and the manga list samples share: a list as the service's fetch delivers it,
// whose nodes differ only in the items a list names its own way.
#include <QList>
#include <QString>

#include <utility>

// The items of a sample node that are the list's own. `title` and `imageKind` take the entry's
// number; `series` stand between the alternative titles and the cover, `beforeMyId` after the
// cover, `afterDone` after the count done (`doneItem`).
struct ListSampleShape {
    QString element;
    QString idItem;
    QString title;
    QList<std::pair<QString, QString>> series;
    QString imageKind;
    QList<std::pair<QString, QString>> beforeMyId;
    QString doneItem;
    QList<std::pair<QString, QString>> afterDone;
    QString againItem;
    int charsPerEntry; // about the length of one node, to reserve the text at once
};

// A fetched list of `count` entries; `variant` changes the count done of every tenth entry.
inline QString fetchedListOf(const ListSampleShape& shape, int count, int variant)
{
    const auto item = [](const QString& name, const QString& value) {
        return QStringLiteral("    <%1>%2</%1>\r\n").arg(name, value);
    };
    const auto items = [&](const QList<std::pair<QString, QString>>& list) {
        QString t;
        for (const auto& [name, value] : list)
            t += item(name, value);
        return t;
    };
    const QString series = items(shape.series), beforeMyId = items(shape.beforeMyId);
    const QString afterDone = items(shape.afterDone);
    QString t;
    t.reserve(count * shape.charsPerEntry);
    const int statuses[] = {1, 2, 3, 4, 6};
    for (int i = 1; i <= count; ++i) {
        const QString n = QString::number(i);
        t += QStringLiteral("  <%1>\r\n").arg(shape.element) + item(shape.idItem, n);
        t += item(QStringLiteral("series_title"), QStringLiteral("<![CDATA[") + shape.title.arg(i) + QStringLiteral("]]>"));
        t += item(QStringLiteral("series_synonyms"), QStringLiteral("<![CDATA[Alternative %1;Other Name %1;]]>").arg(i));
        t += series;
        t += item(QStringLiteral("series_image"), QStringLiteral("https://cdn.example/images/%1/1/%2l.jpg").arg(shape.imageKind, n));
        t += beforeMyId + item(QStringLiteral("my_id"), QStringLiteral("0"));
        t += item(shape.doneItem, QString::number((i % 10 == 0) ? variant : 1)) + afterDone;
        t += item(QStringLiteral("my_start_date"), QStringLiteral("1262304000"));
        t += item(QStringLiteral("my_finish_date"), QStringLiteral("-2208988800"));
        t += item(QStringLiteral("my_score"), QStringLiteral("7"));
        t += item(QStringLiteral("my_status"), QString::number(statuses[i % 5]));
        t += item(shape.againItem, QStringLiteral("0")) + item(QStringLiteral("my_tags"), QStringLiteral("one two"));
        t += item(QStringLiteral("my_last_updated"), QStringLiteral("1700000000"));
        t += QStringLiteral("  </%1>\r\n").arg(shape.element);
    }
    return t;
}
