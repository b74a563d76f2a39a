#include "backends/SystemLanguageModel.h"
#include "backends/LanguageModelSession.h"
#include "core/HttpClient.h"
#include "support/BackgroundTestHttpServer.h"
#include "support/RunTask.h"
#include "support/TestMain.h"

#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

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

ScriptedReply list(const QByteArray& entries)
{
    return ScriptedReply::json(200, R"({"object":"list","data":[)" + entries + "]}");
}

// The model on the given address (%1 stands for the test server's port). Long enough bounds
// that a busy machine does not turn the first answer into a provisional one.
struct Fixture {
    BackgroundTestHttpServer server;
    HttpClient client;
    SystemLanguageModel model;

    explicit Fixture(const QString& name = u"m"_s,
                     const QString& address = u"http://127.0.0.1:%1/v1"_s)
        : model(address.contains(u"%1") ? address.arg(server.port()) : address, name, client,
                {.firstProbeBound = 5s, .probeTimeout = 5s, .probeInterval = 1h})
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
    // The first, synchronous look and a background one come to the same answer.
    void availabilityStates_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Availability>("expected");
        QTest::addColumn<QString>("effectiveModel");
        const QString here = u"http://127.0.0.1:%1/v1"_s;
        const ScriptedReply am = list(R"({"id":"a"},{"id":"m"})");
        QTest::newRow("list with the model") << here << am << u"m"_s << available << u"m"_s;
        QTest::newRow("list without the model")
            << here << list(R"({"id":"a"},{"id":"b"})") << u"m"_s << notReady << QString();
        QTest::newRow("empty list") << here << list({}) << u"m"_s << notReady << QString();
        QTest::newRow("no name: the first listed")
            << here << am << QString() << available << u"a"_s;
        QTest::newRow("503 while loading")
            << here << ScriptedReply::json(503, R"({"error":{"message":"loading model"}})")
            << u"m"_s << notReady << QString();
        QTest::newRow("garbage body") << here << ScriptedReply::json(200, "<html>It works!</html>")
                                      << u"m"_s << other << QString();
        QTest::newRow("refused port")
            << u"http://127.0.0.1:%1/v1"_s.arg(TestHttpServer::refusedPort()) << am << u"m"_s
            << other << QString();
    }

    void availabilityStates()
    {
        QFETCH(QString, address);
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, name);
        QFETCH(Availability, expected);
        QFETCH(QString, effectiveModel);
        for (bool first : {true, false}) {
            Fixture f(name, address);
            f.server.setDefaultReply(reply);
            QVERIFY(first ? f.model.availability() == expected
                          : runTask(f.model.probe({})) == expected);
            QVERIFY(f.model.availability() == expected);
            QCOMPARE(f.model.effectiveModelName(), effectiveModel);
            for (const ReceivedRequest& request : f.server.requests())
                QCOMPARE(request.method + ' ' + request.path, "GET /v1/models");
        }
    }

    // Once an answer is kept, no number of questions reaches the server, even when the
    // server's state changes; a fresh look publishes the change.
    void keptAnswerDoesNotTouchTheServer()
    {
        Fixture f;
        auto loading = std::make_shared<std::atomic<bool>>(false);
        f.server.setHandler([loading](const ReceivedRequest&) {
            return *loading ? ScriptedReply::json(503, {}) : list(R"({"id":"m"})");
        });
        QSignalSpy changed(&f.model, &SystemLanguageModel::availabilityChanged);
        QVERIFY(f.model.isAvailable());
        *loading = true;
        for (int i = 0; i < 100; ++i)
            QVERIFY(f.model.isAvailable());
        QTest::qWait(100);
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(changed.size(), 0);

        f.model.refresh();
        QVERIFY(changed.wait(5000));
        QVERIFY(f.model.availability() == notReady);
        QCOMPARE(f.server.requests().size(), 2);
    }

    // %1 is the model server's port. A refused address is answered at once, without a look.
    void loopbackSpellings_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("127.1") << u"http://127.1:%1/v1"_s << true;
        QTest::newRow("decimal 2130706433") << u"http://2130706433:%1/v1"_s << true;
        QTest::newRow("LocalHost, trailing slash") << u"http://LocalHost:%1/v1/"_s << true;
        QTest::newRow("user info") << u"http://user:secret@127.0.0.1:%1/v1"_s << true;
        QTest::newRow("surrounding blanks") << u"  http://127.0.0.1:%1/v1 \n"_s << true;
        QTest::newRow("TEST-NET") << u"http://192.0.2.1:%1/v1"_s << false;
        QTest::newRow("localhost.evil.com") << u"http://localhost.evil.com:%1/v1"_s << false;
        QTest::newRow("loopback as user info") << u"http://127.0.0.1@192.0.2.1:%1/v1"_s << false;
        QTest::newRow("behind a fragment") << u"http://192.0.2.1:%1#@127.0.0.1/v1"_s << false;
        QTest::newRow("loopback-looking name") << u"http://127.0.0.1.nip.io:%1/v1"_s << false;
        QTest::newRow("trailing dot") << u"http://127.0.0.1.:%1/v1"_s << false;
        QTest::newRow("0.0.0.0") << u"http://0.0.0.0:%1/v1"_s << false;
        QTest::newRow("mapped") << u"http://[::ffff:192.0.2.1]:%1/v1"_s << false;
        QTest::newRow("https") << u"https://127.0.0.1:%1/v1"_s << false;
        QTest::newRow("no scheme") << u"127.0.0.1:%1/v1"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void loopbackSpellings()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        Fixture f(u"m"_s, address);
        f.server.setDefaultReply(list(R"({"id":"m"})"));
        QVERIFY(f.model.availability() == (allowed ? available : other));
        QVERIFY(allowed || !f.model.isProbing());
        QCOMPARE(f.server.requests().size(), allowed ? 1 : 0);
    }

    // Whatever QtNetwork would send off this machine goes to a proxy that records it.
    void nonLoopbackServerIsNeverContacted()
    {
        BackgroundTestHttpServer proxy;
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy.port()));
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        {
            Fixture f(u"m"_s, u"http://192.0.2.1/v1"_s);
            QVERIFY(f.model.availability() == other);
            f.model.refresh();
            QVERIFY(runTask(f.model.probe({})) == other);
            const auto response =
                runTask(LanguageModelSession(f.model, u"i"_s).respond(u"secret"_s, {}, {}));
            QVERIFY(response && !response->has_value());
            QCOMPARE(response->error().as<GenerationError>()->kind,
                     GenerationError::Kind::modelUnavailable);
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
