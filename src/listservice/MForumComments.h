#pragma once
// The forum comments window: the user writes a comment on an episode with BBCode tools. The list
// service has no way for programs to post, so the window says so, keeps Send off and opens the
// anime's forum page in the browser; the form post below is kept for a web site that takes it. It
// posts the comment as a new topic on the anime's forum board of the list service's web site, optionally setting
// the topic to "watching" and voting in its poll. The talk with the web site is this window's own
// web traffic (form posts and page reads), apart from the API client.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class TColorPickerButton;

// The new-topic form: the episode, the comment (UTF-8, every byte outside the unreserved
// characters percent-encoded), the empty poll fields and the anime id.
QByteArray ForumPostBody(const QString& episode, const QString& comment, int animeId);
// The topic id of a post's answer: the digits right after the first "topicid="; empty when
// there are none (the id goes into addresses, so nothing else is taken).
QString ForumTopicId(const QString& reply);
// The values of the topic page's poll options, in page order.
QStringList ForumPollOptions(const QString& page);
// True when the answer to a post says the topic was entered.
bool ForumPostAccepted(const QString& reply);
// The line that the "Include Sorv Ad" box appends.
QString ForumSignatureLine();
// The window's line saying that the service takes no posts from programs, with the link to the
// forum's web page.
QString ForumNoPostText();
// The anime's forum board on the service's web site.
QString ForumBoardPage(int animeId);
// The tag pair of a colour: "[color=#RRGGBB]" and "[/color]".
QString ForumColorOpenTag(quint32 colorRef);

class TForumComments : public QWidget {
    Q_OBJECT
public:
    explicit TForumComments(QWidget* parent = nullptr);

    int AnID = 0; // the anime id
    int ep = 0;   // the episode the window was opened for

    QTextEdit* RichEdit1;
    QComboBox* ComboBox1;
    QLabel* NoPostLabel;
    QLabel* Label1;
    QPushButton* SpeedButton1; // B
    QPushButton* SpeedButton2; // I
    QPushButton* SpeedButton3; // U
    QPushButton* SpeedButton4; // S
    QPushButton* SpeedButton5; // [img]
    QPushButton* SpeedButton7; // [url]
    QPushButton* SpeedButton8; // [quote]
    QPushButton* SpeedButton9; // [spoiler]
    TColorPickerButton* ColorPickerButton1;
    QPushButton* SendButton;
    QCheckBox* GoToForum;
    QCheckBox* IncludeVote;
    QComboBox* ComboBox2;
    QCheckBox* WatchTopic;
    QCheckBox* SorvAd;
    QProgressBar* ProgressBar1;

    // Fills the episode list with "1" .. `count`.
    void FillEpisodes(int count);
    // Replaces the selection with open + selection + close (an empty pair at the caret when
    // nothing is selected).
    void WrapSelection(const QString& open, const QString& close);
    void SorvAdClick();
    // Opens the anime's forum board in the browser (the window's link).
    void OpenForumPage();
    // Posts the comment and carries out the chosen options; closes the window when the post went
    // through. Returns true then.
    bool SendButtonClick();

private:
    QNetworkAccessManager ForumSocket;
    // One request of the send; a network failure sends EvNetworkError and gives an empty answer.
    QString request(const QByteArray& verb, const QString& url, const QString& referrer, const QByteArray& body = {});
};

// Opens a new forum comments window for an anime: episodes 1 .. Total (at least up to Watched),
// episode Watched selected.
TForumComments* OpenForumComments(int AnimeId, int Watched, int Total, const QString& Title);
