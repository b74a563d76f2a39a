// SPDX-License-Identifier: MIT
#include "localmodel/SystemLanguageModel.h"
#include "localmodel/LanguageModelSession.h"
#include "support/BackgroundTestHttpServer.h"
#include "support/RunTask.h"
#include "support/TestMain.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>

using namespace lexwick;
using namespace lexwick::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

using Availability = SystemLanguageModel::Availability;
using Reason = SystemLanguageModel::UnavailableReason;

Q_DECLARE_METATYPE(lexwick::test::ScriptedReply)
Q_DECLARE_METATYPE(Availability)

namespace {

const Availability available = Availability::available();
const Availability notReady = Availability::unavailable(Reason::modelNotReady);
const Availability other = Availability::unavailable(Reason::other);
const Availability loading = Availability::unavailable(Reason::loading);
const Availability needsKey = Availability::unavailable(Reason::needsKey);

// The model "m" on the address (%1: the test server's port), patient enough for busy machines.
struct Fixture {
    BackgroundTestHttpServer server;
    HttpClient client;
    SystemLanguageModel model;

    explicit Fixture(const QString& address = u"http://127.0.0.1:%1/v1"_s,
                     SystemLanguageModel::Timing timing = {5s, 5s, 1h})
        : model(address.contains(u"%1") ? address.arg(server.port()) : address, u"m"_s, client,
                timing)
    {
    }
    // No look may outlive the client it uses.
    ~Fixture()
    {
        (void)QTest::qWaitFor([this] { return !model.isProbing(); }, 10'000);
    }
};

} // namespace

class SystemLanguageModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void availability_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<Availability>("expected");
        const QString here = u"http://127.0.0.1:%1/v1"_s;
        const auto list = [](QByteArray ids) {
            return ScriptedReply::json(200, "{\"data\":[" + ids + "]}");
        };
        const ScriptedReply am = list(R"({"id":"a"},{"id":"m"})");
        QTest::newRow("list with the model") << here << am << available;
        QTest::newRow("list without the model") << here << list(R"({"id":"b"})") << notReady;
        QTest::newRow("empty list") << here << list({}) << notReady;
        QTest::newRow("503 while loading") << here << ScriptedReply::json(503, {}) << loading;
        QTest::newRow("401 without a key") << here << ScriptedReply::json(401, {}) << needsKey;
        QTest::newRow("403 with a wrong key") << here << ScriptedReply::json(403, {}) << needsKey;
        QTest::newRow("garbage body") << here << ScriptedReply::json(200, "<html>") << other;
        QTest::newRow("refused port") << here.arg(TestHttpServer::refusedPort()) << am << other;
        QTest::newRow("listed as m:latest") << here << list(R"({"id":"m:latest"})") << available;
        QTest::newRow("m:7b is another model") << here << list(R"({"id":"m:7b"})") << notReady;
        QTest::newRow("surrounding blanks, trailing slash")
            << u"  http://LocalHost:%1/v1/ \n"_s << am << available;
        QTest::newRow("off this machine") << u"http://192.0.2.1:%1/v1"_s << am << other;
    }

    void availability()
    {
        QFETCH(QString, address);
        QFETCH(ScriptedReply, reply);
        QFETCH(Availability, expected);
        // Loopback addresses look once; the others are refused without a look.
        const int looks = expected == available || address == u"http://127.0.0.1:%1/v1"_s;
        Fixture f(address);
        f.server.setDefaultReply(reply);
        QVERIFY(f.model.availability() == expected);
        QVERIFY(looks || !f.model.isProbing()); // a refusal leaves nothing to find out
        QCOMPARE(f.server.requests().size(), looks);
        QVERIFY(!looks || f.server.requests()[0].path == "/v1/models");
    }

    // The address rule alone, on spellings that no name server needs to resolve.
    void onlyLoopbackAddressesPass_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loopback");
        for (const char* url : {"http://127.0.0.1:11434/v1", "http://127.1/v1", "http://[::1]:8080/",
                                "http://LOCALHOST/v1", "http://127.255.0.9/"})
            QTest::newRow(url) << QString::fromLatin1(url) << true;
        for (const char* url :
             {"http://localhost.evil.com/v1", "http://127.0.0.1@evil.com/", "http://128.0.0.1/",
              "http://10.0.0.1/", "https://127.0.0.1/", "127.0.0.1:11434", "http://127.0.0.1./",
              "http://192.0.2.1:80#@127.0.0.1/v1", ""})
            QTest::newRow(*url ? url : "empty") << QString::fromLatin1(url) << false;
    }

    void onlyLoopbackAddressesPass()
    {
        QFETCH(QString, url);
        QTEST(SystemLanguageModel::isLoopbackServer(QUrl(url)), "loopback");
    }

    // An answer older than the probe interval is still given at once, and looked at again.
    void staleAnswerIsLookedAtAgain()
    {
        Fixture f(u"http://127.0.0.1:%1/v1"_s, {5s, 5s, 200ms});
        f.server.enqueue(ScriptedReply::json(200, R"({"data":[{"id":"m"}]})"));
        f.server.setDefaultReply(ScriptedReply::json(503, {}));
        QVERIFY(f.model.isAvailable());
        QSignalSpy changed(&f.model, &SystemLanguageModel::availabilityChanged);
        QTest::qWait(300);
        QCOMPARE(f.server.requests().size(), 1);
        QVERIFY(f.model.isAvailable()); // stale: kept, and a look starts
        QVERIFY(changed.wait(5000));
        QVERIFY(f.model.availability() == loading);
        QCOMPARE(f.server.requests().size(), 2);
    }

    // A first look that runs out of time answers "no" for now and keeps looking.
    void provisionalAnswerIsFollowedByABackgroundLook()
    {
        Fixture f(u"http://127.0.0.1:%1/v1"_s, {100ms, 5s, 1h});
        ScriptedReply slow = ScriptedReply::json(200, R"({"data":[{"id":"m"}]})");
        slow.delay = 500ms;
        f.server.setDefaultReply(slow);
        QSignalSpy changed(&f.model, &SystemLanguageModel::availabilityChanged);
        QVERIFY(f.model.availability() == other);
        QCOMPARE(changed.size(), 0); // a question's news is published a turn later
        QTRY_COMPARE(changed.size(), 1);
        QVERIFY(changed.wait(5000));
        QVERIFY(f.model.isAvailable());
    }

    // Screens wait for the news; the first answer is news too, even from a background look.
    void firstBackgroundAnswerIsPublished()
    {
        Fixture f;
        f.server.setDefaultReply(ScriptedReply::json(200, R"({"data":[{"id":"other"}]})"));
        QSignalSpy changed(&f.model, &SystemLanguageModel::availabilityChanged);
        f.model.refresh();
        QVERIFY(changed.wait(5000));
        QVERIFY(f.model.availability() == notReady);
    }

    // Once an answer is kept, no question reaches the server, even when the server's state
    // changes (after the first look it answers 503); a fresh look publishes the change.
    void keptAnswerDoesNotTouchTheServer()
    {
        Fixture f;
        f.model.setModelName({}); // stands for the first model listed
        f.server.enqueue(ScriptedReply::json(200, R"({"data":[{"id":"a"},{"id":"m"}]})"));
        f.server.setDefaultReply(ScriptedReply::json(503, {}));
        QVERIFY(f.model.isAvailable());
        QCOMPARE(f.model.effectiveModelName(), u"a"_s);
        QTest::qWait(0); // the first answer's news
        QSignalSpy changed(&f.model, &SystemLanguageModel::availabilityChanged);
        for (int i = 0; i < 10; ++i, QTest::qWait(10))
            QVERIFY(f.model.isAvailable());
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(changed.size(), 0);
        f.model.refresh();
        QVERIFY(changed.wait(5000));
        QVERIFY(f.model.availability() == loading);
        QCOMPARE(f.server.requests().size(), 2);
    }

    // Whatever QtNetwork would send off this machine goes to a proxy that records it.
    void nonLoopbackServerIsNeverContacted()
    {
        BackgroundTestHttpServer proxy;
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy.port()));
        const auto noProxy =
            qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        {
            Fixture f(u"http://192.0.2.1/v1"_s);
            QVERIFY(f.model.availability() == other);
            QVERIFY(!runTask(LanguageModelSession(f.model, u"i"_s).respond(u"secret"_s, {}, {}, {}))
                         .value_or(LanguageModelSession::Response{}));
        }
        QVERIFY(proxy.requests().isEmpty());
        // The proxy does see what is sent elsewhere.
        HttpClient client;
        QVERIFY(runTask(client.send(HttpRequest{.url = QUrl(u"http://192.0.2.1:9/v1"_s)}, {})));
        QCOMPARE(proxy.requests().size(), 1);
    }
};

LEXWICK_TEST(SystemLanguageModelTest)
#include "SystemLanguageModelTest.moc"
