// The Twitter client: OAuth 1.0a signing against published vectors, the base strings and bodies
// it builds, and its sign-in steps and posts against a loopback fake that checks every signature.
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "plugins/TwitterLibV11.h"
#include "support/FakeTwitterService.h"
#include "support/RecordingUrlOpener.h"
#include "support/TestUtil.h"

namespace {

// ---- signing vectors ----------------------------------------------------------------------------

struct SigningVector {
    const char* name;
    const char* method;
    const char* url;
    // Parameters are listed out of sorted order, for example "file" before the oauth_ fields, so a
    // matching signature also shows that the base string sorts them itself.
    OAuth1::Params params;
    const char* consumerSecret;
    const char* tokenSecret;
    // The expected Base64 output of OAuth1::Signature for this row, compared as text.
    const char* signature;
};

// Each vector goes through SignatureBaseString and then Signature, so a match shows both the base
// string and the HMAC-SHA1 step agree with the published result.
TEST(TwitterSigning, PublishedVectors) {
    const SigningVector vectors[] = {
        {"RFC 5849 section 1.2",
         "GET",
         "http://photos.example.net/photos",
         {{"file", "vacation.jpg"},
          {"size", "original"},
          {"oauth_consumer_key", "dpf43f3p2l4k3l03"},
          {"oauth_token", "nnpp935s01sl7vtp"},
          {"oauth_signature_method", "HMAC-SHA1"},
          {"oauth_timestamp", "137131202"},
          {"oauth_nonce", "chapoH"}},
         "kd94hf93k423kf44",
         "pfkkdhi9sl3r4s00",
         "MdpQcU8iPSUjWoN/UDMsK2sui9I="},
        {"Creating a signature",
         "POST",
         "https://api.twitter.com/1.1/statuses/update.json",
         {{"status", "Hello Ladies + Gentlemen, a signed OAuth request!"},
          {"include_entities", "true"},
          {"oauth_consumer_key", "xvz1evFS4wEEPTGEFPHBog"},
          {"oauth_nonce", "kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg"},
          {"oauth_signature_method", "HMAC-SHA1"},
          {"oauth_timestamp", "1318622958"},
          {"oauth_token", "379629081-TrCcUDmFiGpMDrEGElAFRpVFFO2IwXVlP3tqZFKd"},
          {"oauth_version", "1.0"}},
         "kAcSOqF21Fu85e7zjz7ZN2U4ZRhfV3WpwPAoE3Z7kBw",
         "LswwdoUaIvS8ltyTt5jkRh4J50vUPVVHtR2YPi5kE",
         "hCtSmYh+iHYCEqBWrE7C7hYmtUk="},
    };
    for (const SigningVector& v : vectors) {
        // SCOPED_TRACE adds the vector's name to any failure inside the loop, so a failure shows
        // which vector broke.
        SCOPED_TRACE(v.name);
        const QString base = OAuth1::SignatureBaseString(v.method, v.url, v.params);
        // On a mismatch the base string is printed, which tells whether the base string or the
        // keyed hash is wrong.
        EXPECT_EQ(OAuth1::Signature(base, v.consumerSecret, v.tokenSecret), v.signature)
            << base.toStdString();
    }
}

// Unreserved characters pass through unchanged. A blank becomes %20, never "+". Reserved
// characters become uppercase hex. Each UTF-8 byte of a multibyte character is encoded on its own.
TEST(TwitterSigning, PercentEncodingIsRfc3986OverUtf8) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"+&=%/?#*'!", "%2B%26%3D%25%2F%3F%23%2A%27%21"},
        {"\xC3\xA9", "%C3%A9"},               // é
        {"\xE6\x97\xA5", "%E6%97%A5"},        // 日
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"}, // an emoji (a surrogate pair in UTF-16)
    };
    // The emoji row only passes if the UTF-16 surrogate pair is turned into one four-byte UTF-8
    // sequence before encoding.
    for (const auto& r : rows)
        EXPECT_EQ(PercentEncode(QString::fromUtf8(r.in)), r.out) << r.in;
}

TEST(TwitterSigning, KeyJoinsBothEncodedSecrets) {
    // The key is the encoded consumer secret, then "&", then the encoded token secret. The "&"
    // stays even when the token secret is empty, as it is before any token has been issued.
    EXPECT_EQ(OAuth1::SigningKey("consumer", ""), "consumer&")
        << "an empty token secret still ends the key with &";
    // Each secret is encoded before joining: "a&b" becomes "a%26b" and "c d" becomes "c%20d", so
    // the only literal "&" is the separator.
    EXPECT_EQ(OAuth1::SigningKey("a&b", "c d"), "a%26b&c%20d");
}

// ---- the client's own base strings --------------------------------------------------------------

// The parameter part of a base string (after the second "&").
QString parameterPart(const QString& base) {
    // The parameter string inside a base string is itself percent-encoded, so its inner "&" appear
    // as %26. section(..., 2) therefore returns everything after the method and URL fields.
    return base.section(QLatin1Char('&'), 2);
}

TEST(TwitterClient, RequestTokenBaseStringStartsWithTheCallbackAndKeepsTheEmptyToken) {
    TwitterCli cli("ckey", "csecret");
    // The content of the base string depends on the current step, so LastInternalReq is set before
    // GenerateBaseURL. For the request-token step the callback is included.
    cli.LastInternalReq = trRequestToken;
    cli.GenerateBaseURL("GET", "https://api.example/oauth/request_token");
    EXPECT_TRUE(cli.SignBase.startsWith("GET&https%3A%2F%2Fapi.example%2Foauth%2Frequest_token&"));
    EXPECT_TRUE(
        parameterPart(cli.SignBase).startsWith("oauth_callback%3Doob%26oauth_consumer_key%3Dckey%26"));
    // The token is still empty at this step, yet "oauth_token=" is kept in the signed parameters.
    EXPECT_TRUE(cli.SignBase.contains("%26oauth_token%3D%26oauth_version%3D1.0"))
        << cli.SignBase.toStdString();
    // GenerateBaseURL also makes a fresh nonce of exactly twenty uppercase letters.
    EXPECT_EQ(cli.Nonce.size(), 20);
    EXPECT_TRUE(QRegularExpression("^[A-Z]{20}$").match(cli.Nonce).hasMatch());

    cli.BuildSignature();
    // No token secret exists before the request-token step, so the key is "csecret&".
    EXPECT_EQ(cli.Signature, OAuth1::Signature(cli.SignBase, "csecret", ""));
    const QString header = cli.AuthorizationHeader();
    // The header lists nonce, callback, token and signature method in that fixed order, not the
    // sorted order of the base string.
    EXPECT_TRUE(header.startsWith("Authorization: OAuth oauth_nonce=\"" + cli.Nonce +
                                  "\", oauth_callback=\"oob\", "
                                  "oauth_token=\"\", oauth_signature_method=\"HMAC-SHA1\""))
        << header.toStdString();
    // A Base64 signature can contain "+", "/" and "=", so the header carries it percent-encoded.
    EXPECT_TRUE(header.contains("oauth_signature=\"" + PercentEncode(cli.Signature) + "\""));
}

// ---- against the fake ---------------------------------------------------------------------------

class TwitterClientFake : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake.start());
        cli =
            std::make_unique<TwitterCli>(FakeTwitterService::ConsumerKey, FakeTwitterService::ConsumerSecret);
        // Each completed request, successful or not, bumps done once; finished() waits on this
        // counter.
        cli->FOnReqDone = [this](TwitterCli*) { ++done; };
    }
    // Waits for the next notification.
    bool finished() {
        // The target is taken from the count at call time, so each call waits for exactly one
        // further notification.
        const int target = done + 1;
        return TestUtil::waitUntil([&] { return done >= target; });
    }
    // Runs the two-step PIN sign-in, using the PIN the fake issued in place of one a user would
    // type.
    void signIn() {
        cli->Login(tlPIN, false);
        ASSERT_TRUE(finished());
        ASSERT_EQ(cli->LastHttpStatus, 200);
        cli->AccessPIN = fake.pin;
        cli->ContinuePINLogin();
        ASSERT_TRUE(finished());
        ASSERT_EQ(cli->LastHttpStatus, 200);
    }

    // Declared before cli, so it is destroyed after the client, and the client never outlives the
    // server it talks to.
    FakeTwitterService fake;
    // Collects the URLs the client asks to open so tests can count and compare them.
    RecordingUrlOpener opener;
    std::unique_ptr<TwitterCli> cli;
    int done = 0;
};

TEST_F(TwitterClientFake, PinSignInGetsTheAccessTokenAndOpensThePageOnlyWhenAsked) {
    // The second argument asks the client to open the authorize page once a request token is read.
    cli->Login(tlPIN, true);
    // Login returns at once; the answer arrives later through the event loop.
    EXPECT_TRUE(cli->RequestInProgress());
    ASSERT_TRUE(finished());
    EXPECT_EQ(cli->LastHttpStatus, 200);
    // LastReq names the action the caller asked for, while LastInternalReq names the protocol step
    // that finished.
    EXPECT_EQ(cli->LastReq, trLogin);
    EXPECT_EQ(cli->LastInternalReq, trRequestToken);
    EXPECT_EQ(cli->OAuthToken, fake.lastRequestToken);
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened()[0].toString(),
              fake.http().baseUrl() + "/oauth/authorize?oauth_token=" + fake.lastRequestToken);
    // An empty header value means the request carried no Referer.
    EXPECT_EQ(fake.http().requests("POST", "/oauth/request_token")[0].header("Referer"), QByteArray())
        << "no referring page unless the owner set one";

    cli->AccessPIN = fake.pin;
    cli->ContinuePINLogin();
    ASSERT_TRUE(finished());
    EXPECT_EQ(cli->LastHttpStatus, 200);
    EXPECT_EQ(cli->LastInternalReq, trRequestAccess);
    EXPECT_EQ(cli->AccessToken, fake.lastAccessToken);
    EXPECT_EQ(cli->AccessTokenSecret, fake.lastAccessSecret);
    EXPECT_EQ(cli->AccessUserID, fake.userId);
    EXPECT_EQ(cli->AccessScreenName, fake.screenName);
    EXPECT_EQ(cli->OAuthToken, cli->AccessToken) << "later requests are signed with the access token";
    // Both token steps are POST requests, signed as such (the fake signs the method it received).
    for (const char* step : {"/oauth/request_token", "/oauth/access_token"}) {
        EXPECT_EQ(fake.http().requests("POST", step).size(), 1) << step;
        EXPECT_TRUE(fake.http().requests("GET", step).isEmpty()) << step;
    }
    // The fake records a reason each time a request's signature or parameters fail its checks.
    EXPECT_TRUE(fake.rejections.isEmpty()) << fake.rejections.join("; ").toStdString();
    EXPECT_EQ(opener.opened().size(), 1);

    // With false as the second argument a new sign-in still runs, but the opener count must stay
    // at one.
    cli->Login(tlPIN, false);
    ASSERT_TRUE(finished());
    EXPECT_EQ(opener.opened().size(), 1) << "without AutoRequestPIN the client opens nothing";
}

// Fields are looked up by name, so reordering and a trailing CRLF are fine. A false callback
// confirmation, a missing secret, a missing user_id, an empty token or a non-form page refuses the
// answer and reports status 0.
TEST_F(TwitterClientFake, AnswersAreReadByNameAndABadOneStopsTheSignIn) {
    const struct {
        const char* path;
        QByteArray answer;
        bool accepted;
    } rows[] = {
        {"/oauth/request_token", "oauth_callback_confirmed=true&oauth_token_secret=S1&oauth_token=T1", true},
        {"/oauth/request_token", "oauth_token=T1&oauth_token_secret=S1&oauth_callback_confirmed=false",
         false},
        {"/oauth/request_token", "oauth_token=T1&oauth_callback_confirmed=true", false},
        {"/oauth/request_token", "<html>maintenance</html>", false},
        {"/oauth/access_token", "screen_name=v&user_id=9&oauth_token_secret=S2&oauth_token=T2\r\n", true},
        {"/oauth/access_token", "oauth_token=T2&oauth_token_secret=S2&screen_name=v", false},
        {"/oauth/access_token", "user_id=9&oauth_token=&oauth_token_secret=S2", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.answer.toStdString());
        // Only one step is overridden per row, so the access rows still get a real request token
        // first.
        fake.answerOverride.clear();
        fake.answerOverride.insert(r.path, r.answer);
        // The opener keeps URLs from earlier rows, so only the growth per row is checked.
        const int opened = opener.opened().size();
        const bool access = QByteArray(r.path) == "/oauth/access_token";
        cli->Login(tlPIN, true);
        ASSERT_TRUE(finished());
        if (access) {
            ASSERT_EQ(cli->LastHttpStatus, 200);
            const QString requestToken = cli->OAuthToken;
            // Preset values make it visible whether a refused access answer overwrote anything.
            cli->AccessToken = "OldToken"; // what a refused exchange must leave alone
            cli->AccessTokenSecret = "OldSecret";
            cli->AccessPIN = fake.pin;
            cli->ContinuePINLogin();
            ASSERT_TRUE(finished());
            EXPECT_EQ(cli->LastHttpStatus, r.accepted ? 200 : 0);
            EXPECT_EQ(cli->AccessToken, r.accepted ? "T2" : "OldToken");
            EXPECT_EQ(cli->AccessTokenSecret, r.accepted ? "S2" : "OldSecret");
            // On refusal the client keeps signing with the request token rather than switching to
            // a partial access token.
            EXPECT_EQ(cli->OAuthToken, r.accepted ? QString("T2") : requestToken);
            if (r.accepted) {
                EXPECT_EQ(cli->AccessUserID, "9");
            }
        } else {
            EXPECT_EQ(cli->LastHttpStatus, r.accepted ? 200 : 0);
            EXPECT_EQ(opener.opened().size(), opened + (r.accepted ? 1 : 0))
                << "the page is opened only for a request token that was read";
            if (r.accepted) {
                EXPECT_EQ(cli->OAuthToken, "T1");
                EXPECT_EQ(cli->OAuthTokenSecret, "S1");
            }
        }
    }
}

// Posts go to POST /2/tweets as JSON {"text": …}; the JSON body is not signed, so the base string
// holds the OAuth parameters alone. The service's 201 counts as success; a refusal keeps the
// service's own reason.
TEST_F(TwitterClientFake, PostsSendTheTextAsJsonAndARefusalKeepsTheServiceReason) {
    signIn();
    const QStringList texts = {
        "a b",
        "Hello Ladies + Gentlemen, a signed OAuth request!",
        "100% & more = fun? #tag ~x_y.z- \"quoted\" back\\slash",
        QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"),
        "line\nbreak",
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        cli->SendTwit(text);
        EXPECT_EQ(cli->LastReq, trTwit);
        // The body is parsed and compared as JSON, so key order and escape style do not matter.
        EXPECT_EQ(QJsonDocument::fromJson(cli->Postvars).object(), (QJsonObject{{"text", text}}));
        EXPECT_FALSE(parameterPart(cli->SignBase).contains("oauth_callback")) << "a post carries no callback";
        EXPECT_FALSE(parameterPart(cli->SignBase).contains("text")) << "a JSON body is not signed";
        ASSERT_TRUE(finished());
        // Success is reported as 200 here even for a created post.
        EXPECT_EQ(cli->LastHttpStatus, 200);
        EXPECT_TRUE(cli->LastErrorText.isEmpty());
        ASSERT_FALSE(fake.statuses.isEmpty());
        EXPECT_EQ(fake.statuses.last(), text);
    }
    EXPECT_TRUE(fake.rejections.isEmpty()) << fake.rejections.join("; ").toStdString();
    const FakeHttpServer::Request last = fake.http().requests("POST", "/2/tweets").last();
    EXPECT_EQ(last.header("Content-Type"), "application/json");
    // For posts the header starts with the consumer key, unlike the nonce-first header of the
    // request-token step.
    EXPECT_TRUE(last.header("Authorization").startsWith("OAuth oauth_consumer_key=")) << last.header("Authorization").toStdString();

    // The same text again: the service refuses it, and its reason is kept.
    cli->SendTwit(texts.last());
    ASSERT_TRUE(finished());
    // The repeated text is refused with 403, and the JSON reason replaces any generic text.
    EXPECT_EQ(cli->LastHttpStatus, 403);
    EXPECT_EQ(cli->LastErrorText, "You are not allowed to create a Tweet with duplicate content.");
}

// The order tried is detail, then the first error's message, then title. For a non-JSON page it is
// "HTTP" plus the status, and with status 0 it is the given fallback. The first two rows show
// detail winning over title, then errors winning over title.
TEST(TwitterErrors, TheServiceReasonIsReadFromEachAnswerForm) {
    const struct {
        const char* body;
        int status;
        const char* expected;
    } cases[] = {
        {R"({"title":"Forbidden","detail":"Duplicate.","type":"about:blank","status":403})", 403, "Duplicate."},
        {R"({"errors":[{"message":"Not allowed."}],"title":"Forbidden"})", 403, "Not allowed."},
        {R"({"errors":[{"code":453,"message":"Subset of endpoints only."}]})", 403, "Subset of endpoints only."},
        {R"({"title":"Too Many Requests","type":"about:blank","status":429})", 429, "Too Many Requests"},
        {"<html>Bad gateway</html>", 502, "HTTP 502"},
        {"", 0, "Connection refused"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TwitterErrorText(c.body, c.status, "Connection refused"), c.expected) << c.body;
}

TEST_F(TwitterClientFake, StoredLoginSignsPostsAndAWrongSecretIsRefused) {
    const auto [token, secret] = fake.grantAccess();
    // A stored token and secret skip the sign-in steps; the next post is signed with them
    // directly.
    cli->SetStoredLogin(token, secret);
    cli->SendTwit("stored");
    ASSERT_TRUE(finished());
    EXPECT_EQ(cli->LastHttpStatus, 200);
    EXPECT_EQ(fake.statuses, QStringList{"stored"});

    // Keeping the token but changing the secret makes the signature differ, which the fake reports
    // as a mismatch.
    cli->SetStoredLogin(token, "not-the-secret");
    cli->SendTwit("refused");
    ASSERT_TRUE(finished());
    EXPECT_EQ(cli->LastHttpStatus, 401);
    EXPECT_EQ(cli->LastErrorText, "Unauthorized");
    // The refused post never reaches the fake's list of statuses.
    EXPECT_EQ(fake.statuses, QStringList{"stored"});
    EXPECT_EQ(fake.rejections, QStringList{"signature mismatch"});
}

TEST_F(TwitterClientFake, XAuthSendsTheEncodedPasswordAndGetsAnAccessToken) {
    cli->xUser = fake.webUser;
    cli->xPass = fake.webPassword; // holds "&", "=", a blank, "+" and "%"
    cli->Login(tlPIN, false);
    // The mode is set after Login but before the answer is handled; the request-token answer is
    // what decides the next step.
    cli->LoginMode = tlxAuth; // nothing in the program selects this mode; the flow still holds
    ASSERT_TRUE(finished());
    EXPECT_EQ(cli->LastInternalReq, trRequestAccess);
    EXPECT_EQ(cli->LastHttpStatus, 200);
    EXPECT_EQ(cli->AccessToken, fake.lastAccessToken);
    const auto posts = fake.http().requests("POST", "/oauth/access_token");
    ASSERT_EQ(posts.size(), 1);
    // Every special character in the password is percent-encoded, so "&", "=", the blank, "+" and
    // "%" cannot split or alter the form fields.
    EXPECT_EQ(posts[0].body,
              "x_auth_username=viewer&x_auth_password=p%26ss%3Dw%20rd%2B%25&x_auth_mode=client_auth");
    // The xAuth exchange is signed without any token parameter.
    EXPECT_FALSE(posts[0].header("Authorization").contains("oauth_token="));
    EXPECT_TRUE(fake.rejections.isEmpty()) << fake.rejections.join("; ").toStdString();
}

TEST_F(TwitterClientFake, SimulatedWebSignInReadsThePinFromThePage) {
    cli->xUser = fake.webUser;
    cli->xPass = fake.webPassword;
    cli->Login(tlPIN, false);
    cli->LoginMode = tlSimulatexAuth;
    ASSERT_TRUE(finished());
    EXPECT_EQ(cli->LastHttpStatus, 200);
    EXPECT_EQ(cli->LastInternalReq, trRequestAccess);
    EXPECT_EQ(cli->AccessToken, fake.lastAccessToken);
    const auto form = fake.http().requests("POST", "/oauth/authorize");
    ASSERT_EQ(form.size(), 1);
    EXPECT_TRUE(form[0].body.contains("session%5Bpassword%5D=p%26ss%3Dw%20rd%2B%25"));
    // The client sends back the fake's session cookies, joined by ";", together with the sign-in
    // form.
    EXPECT_EQ(form[0].header("Cookie"), "_twitter_sess=Sess1on;guest_id=v1%3A42");
    EXPECT_EQ(form[0].header("Origin"), fake.http().baseUrl().toUtf8());

    // A wrong password: no PIN on the page, status 0, the sign-in ends there.
    cli->xPass = "wrong";
    cli->Login(tlPIN, false);
    cli->LoginMode = tlSimulatexAuth;
    ASSERT_TRUE(finished());
    EXPECT_EQ(cli->LastHttpStatus, 0);
    // With no PIN on the page the flow stops after the raw authorize step. The access_token count
    // stays at the single earlier exchange.
    EXPECT_EQ(cli->LastInternalReq, trRequestRawAccess);
    EXPECT_TRUE(cli->AccessPIN.isEmpty());
    EXPECT_EQ(fake.http().requests("POST", "/oauth/access_token").size(), 1);
}

TEST_F(TwitterClientFake, AFreedClientReportsNothing) {
    // The answer is held back, so the client is destroyed while its post is still in flight.
    fake.postDelayMs = 300;
    const auto [token, secret] = fake.grantAccess();
    cli->SetStoredLogin(token, secret);
    cli->SendTwit("in flight");
    cli.reset();
    // Events are pumped longer than the delay, so a late callback would have time to arrive and
    // raise done.
    TestUtil::pumpEvents(500);
    EXPECT_EQ(done, 0);
}

} // namespace
