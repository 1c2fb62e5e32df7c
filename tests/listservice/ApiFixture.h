#pragma once
// A list-service API client talking to a fresh loopback fake of the service, with its callback
// outcomes and diagnostic lines recorded.
#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

#include "listservice/MALApiV3.h"
#include "support/FakeListService.h"

// Gives `api` tokens as a finished sign-in at `fake` leaves them, not yet due.
inline void SignInWithFake(FakeListService& fake, TMALApi& api) {
    api.mAuth->ServerPort = "0"; // the redirect listener takes any free port
    const auto [access, refresh] = fake.grantTokens();
    ROAResponse& t = api.mAuth->Tokens;
    t.token_type = "Bearer";
    t.access_token = access;
    t.refresh_token = refresh;
    t.expires_in = fake.expiresIn;
    t.LastTokenRefresh = QDateTime::currentSecsSinceEpoch();
    t.TokenRefreshTime = t.LastTokenRefresh + 100000;
    api.AuthReady = true; // both tokens: ready, as the program starts with stored tokens
}

class ApiFixture : public ::testing::Test {
protected:
    struct Call {
        CallbackReasons reason;
        QString caller;
    };

    void SetUp() override {
        ASSERT_TRUE(fake.start());
        makeApi();
    }

    void makeApi() {
        api = std::make_unique<TMALApi>();
        api->mAuth->ServerPort = "0"; // the redirect listener takes any free port
        api->FAuthCallback = [this](CallbackReasons r, const QString& c) { calls.append({r, c}); };
        api->FAddDebug = [this](const QString& txt, quint8, bool) { debugLines.append(txt); };
    }

    // Starts with tokens as a finished sign-in leaves them, not yet due.
    void signedIn() { SignInWithFake(fake, *api); }

    bool called(CallbackReasons r) const {
        for (const Call& c : calls)
            if (c.reason == r) return true;
        return false;
    }

    const RResponseVars& response() const { return api->mAuth->Response; }

    FakeListService fake;
    std::unique_ptr<TMALApi> api;
    QList<Call> calls;
    QStringList debugLines;
};
