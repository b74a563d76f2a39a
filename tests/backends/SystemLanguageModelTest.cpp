#include "backends/SystemLanguageModel.h"
#include "backends/LanguageModelSession.h"
#include "core/HttpClient.h"
#include "support/BackgroundTestHttpServer.h"
#include "support/RunTask.h"
#include "support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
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

namespace {

const Availability available = Availability::available();
const Availability notReady = Availability::unavailable(Reason::modelNotReady);
const Availability other = Availability::unavailable(Reason::other);

QString describe(const Availability& availability)
{
    if (availability.isAvailable())
        return u"available"_s;
    switch (*availability.unavailableReason()) {
    case Reason::deviceNotEligible:
        return u"deviceNotEligible"_s;
    case Reason::appleIntelligenceNotEnabled:
        return u"appleIntelligenceNotEnabled"_s;
    case Reason::modelNotReady:
        return u"modelNotReady"_s;
    case Reason::other:
        return u"other"_s;
    }
    return {};
}

QByteArray modelList(const QStringList& ids)
{
    QJsonArray data;
    for (const QString& id : ids)
        data.append(QJsonObject{{u"id"_s, id}, {u"object"_s, u"model"_s}});
    return QJsonDocument(QJsonObject{{u"object"_s, u"list"_s}, {u"data"_s, data}}).toJson();
}

// Long enough that a busy machine does not turn the first answer into a provisional one; no
// background look unless a test asks for it.
SystemLanguageModel::Timing patientTiming()
{
    return {.firstProbeBound = 5s, .probeTimeout = 5s, .probeInterval = 1h};
}

struct Fixture {
    BackgroundTestHttpServer server;
    HttpClient client;
    std::unique_ptr<SystemLanguageModel> model;

    explicit Fixture(const QString& modelName = u"m"_s,
                     SystemLanguageModel::Timing timing = patientTiming())
        : model(std::make_unique<SystemLanguageModel>(server.url(u"/v1"_s).toString(), modelName,
                                                      client, timing))
    {
    }

    // No look may outlive the client it uses.
    ~Fixture()
    {
        if (model)
            (void)QTest::qWaitFor([this] { return !model->isProbing(); }, 10'000);
    }

    Availability probe()
    {
        return runTask(model->probe({})).value_or(Availability::unavailable(Reason::other));
    }
};

// Sends everything QtNetwork would send elsewhere to a proxy that records it.
struct ApplicationProxy {
    BackgroundTestHttpServer proxy;

    ApplicationProxy()
    {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy.port()));
    }
    ~ApplicationProxy() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
};

} // namespace

class SystemLanguageModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both ways of looking at the server, the first synchronous one and the background one,
    // must come to the same answer.
    void availabilityStates_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("modelName");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("effectiveModel");
        const auto list = [](const QStringList& ids) {
            return ScriptedReply::json(200, modelList(ids));
        };
        QTest::newRow("list with the model")
            << list({u"a"_s, u"m"_s}) << u"m"_s << u"available"_s << u"m"_s;
        QTest::newRow("list without the model")
            << list({u"a"_s, u"b"_s}) << u"m"_s << u"modelNotReady"_s << QString();
        QTest::newRow("empty list") << list({}) << u"m"_s << u"modelNotReady"_s << QString();
        QTest::newRow("no name: the first listed")
            << list({u"first"_s, u"second"_s}) << QString() << u"available"_s << u"first"_s;
        QTest::newRow("no name, empty list")
            << list({}) << QString() << u"modelNotReady"_s << QString();
        QTest::newRow("plain name, listed with :latest")
            << list({u"llama3.2:latest"_s}) << u"llama3.2"_s << u"available"_s
            << u"llama3.2:latest"_s;
        QTest::newRow("plain name, listed with another tag")
            << list({u"llama3.2:1b"_s}) << u"llama3.2"_s << u"modelNotReady"_s << QString();
        QTest::newRow("entries without an id are skipped")
            << ScriptedReply::json(200, R"({"data":[{"object":"model"},{"id":7},{"id":"x"}]})")
            << QString() << u"available"_s << u"x"_s;
        QTest::newRow("503 while loading")
            << ScriptedReply::json(503, R"({"error":{"message":"loading model"}})") << u"m"_s
            << u"modelNotReady"_s << QString();
        QTest::newRow("404") << ScriptedReply::json(404, "not found") << u"m"_s << u"other"_s
                             << QString();
        QTest::newRow("garbage body") << ScriptedReply::json(200, "<html>It works!</html>")
                                      << u"m"_s << u"other"_s << QString();
        QTest::newRow("JSON but no list") << ScriptedReply::json(200, R"({"data":{"id":"m"}})")
                                          << u"m"_s << u"other"_s << QString();
        QTest::newRow("empty body")
            << ScriptedReply::json(200, {}) << u"m"_s << u"other"_s << QString();
        ScriptedReply dropped = list({u"m"_s});
        dropped.ending = ScriptedReply::Ending::dropBeforeAnswer;
        QTest::newRow("connection dropped") << dropped << u"m"_s << u"other"_s << QString();
        ScriptedReply cut = list({u"m"_s});
        cut.ending = ScriptedReply::Ending::dropMidBody;
        QTest::newRow("cut in the middle") << cut << u"m"_s << u"other"_s << QString();
    }

    void availabilityStates()
    {
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, modelName);
        QFETCH(QString, expected);
        QFETCH(QString, effectiveModel);

        Fixture first(modelName);
        first.server.setDefaultReply(reply);
        QCOMPARE(describe(first.model->availability()), expected);
        QCOMPARE(first.model->effectiveModelName(), effectiveModel);
        const QList<ReceivedRequest> requests = first.server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, "GET");
        QCOMPARE(requests[0].path, "/v1/models");

        Fixture background(modelName);
        background.server.setDefaultReply(reply);
        QCOMPARE(describe(background.probe()), expected);
        QCOMPARE(describe(background.model->availability()), expected); // kept, not asked again
        QCOMPARE(background.model->effectiveModelName(), effectiveModel);
        // QtNetwork sends a request again once when the connection drops before any answer.
        const QList<ReceivedRequest> looks = background.server.requests();
        QVERIFY(!looks.isEmpty());
        QVERIFY(std::ranges::all_of(looks, [](const auto& r) { return r.path == "/v1/models"; }));
    }

    void refusedPortAnswersAtOnce()
    {
        HttpClient client;
        SystemLanguageModel model(
            u"http://127.0.0.1:%1/v1"_s.arg(TestHttpServer::refusedPort()), u"m"_s, client,
            // A refused port is a final answer: it must not wait for the bound.
            {.firstProbeBound = 1h, .probeTimeout = 5s, .probeInterval = 1h});
        QCOMPARE(describe(model.availability()), u"other"_s);
        QVERIFY(!model.isProbing()); // nothing left to find out
        QCOMPARE(describe(runTask(model.probe({})).value_or(available)), u"other"_s);
    }

    // This is how the promise "the answer is returned at once" is checked: once an answer is
    // kept, no number of questions reaches the server, even when the server's state changes.
    void keptAnswerDoesNotTouchTheServer()
    {
        Fixture f;
        auto loading = std::make_shared<std::atomic<bool>>(false);
        f.server.setHandler([loading](const ReceivedRequest&) {
            return *loading ? ScriptedReply::json(503, {})
                            : ScriptedReply::json(200, modelList({u"m"_s}));
        });
        QSignalSpy changed(f.model.get(), &SystemLanguageModel::availabilityChanged);
        QVERIFY(f.model->isAvailable());
        QCOMPARE(f.server.requests().size(), 1);

        *loading = true;
        for (int i = 0; i < 100; ++i)
            QVERIFY(f.model->isAvailable());
        QTest::qWait(100);
        QVERIFY(!f.model->isProbing());
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(changed.size(), 0);

        // A screen asks for a fresh look: the change is published.
        f.model->refresh();
        QVERIFY(changed.wait(5000));
        QCOMPARE(describe(f.model->availability()), u"modelNotReady"_s);
        QCOMPARE(f.server.requests().size(), 2);
        QCOMPARE(changed.size(), 1);
    }

    void staleAnswerIsRefreshedInTheBackground()
    {
        Fixture f(u"m"_s, {.firstProbeBound = 5s, .probeTimeout = 5s, .probeInterval = 50ms});
        auto loading = std::make_shared<std::atomic<bool>>(false);
        f.server.setHandler([loading](const ReceivedRequest&) {
            return *loading ? ScriptedReply::json(503, {})
                            : ScriptedReply::json(200, modelList({u"m"_s}));
        });
        QSignalSpy changed(f.model.get(), &SystemLanguageModel::availabilityChanged);
        QVERIFY(f.model->isAvailable());
        *loading = true;
        QTest::qWait(100);
        QVERIFY(!f.model->isProbing());
        // The old answer comes back at once; the look it starts publishes the new one.
        QVERIFY(f.model->isAvailable());
        QVERIFY(f.model->isProbing());
        QVERIFY(changed.wait(5000));
        QCOMPARE(describe(f.model->availability()), u"modelNotReady"_s);
    }

    void lookAtStartAnswersTheFirstQuestion()
    {
        Fixture f;
        f.server.setDefaultReply(ScriptedReply::json(200, modelList({u"m"_s})));
        QVERIFY(QTest::qWaitFor(
            [&] { return f.server.requests().size() == 1 && !f.model->isProbing(); }, 5000));
        QVERIFY(f.model->isAvailable()); // kept from the look at start, not asked again
        QTest::qWait(50);
        QCOMPARE(f.server.requests().size(), 1);
    }

    void slowFirstAnswerIsCorrectedInTheBackground()
    {
        Fixture f(u"m"_s, {.firstProbeBound = 200ms, .probeTimeout = 5s, .probeInterval = 1h});
        auto seen = std::make_shared<std::atomic<int>>(0);
        f.server.setHandler([seen](const ReceivedRequest&) {
            return (*seen)++ == 0 ? ScriptedReply::withEnding(ScriptedReply::Ending::never)
                                  : ScriptedReply::json(200, modelList({u"m"_s}));
        });
        QSignalSpy changed(f.model.get(), &SystemLanguageModel::availabilityChanged);
        QCOMPARE(describe(f.model->availability()), u"other"_s); // provisional
        QVERIFY(f.model->isProbing());
        QVERIFY(changed.wait(5000));
        QVERIFY(f.model->isAvailable());
        QCOMPARE(f.server.requests().size(), 2);
    }

    void changesOfAddressOrModelLookAfresh()
    {
        Fixture f(u"a"_s);
        f.server.setDefaultReply(ScriptedReply::json(200, modelList({u"a"_s, u"b"_s})));
        // Settings pushed in before anybody asked start no look.
        f.model->setModelName(u"b"_s);
        QVERIFY(!f.model->isProbing());
        QCOMPARE(f.server.requests().size(), 0);
        f.model->setModelName(u"a"_s);

        QSignalSpy changed(f.model.get(), &SystemLanguageModel::availabilityChanged);
        QVERIFY(f.model->isAvailable());
        f.model->setModelName(u"c"_s);
        QVERIFY(changed.wait(5000));
        QCOMPARE(describe(f.model->availability()), u"modelNotReady"_s);

        f.model->setModelName(u"b"_s);
        QVERIFY(changed.wait(5000));
        QVERIFY(f.model->isAvailable());
        QCOMPARE(f.model->effectiveModelName(), u"b"_s);

        BackgroundTestHttpServer loading;
        loading.setDefaultReply(ScriptedReply::json(503, {}));
        f.model->setServerURL(loading.url(u"/v1/"_s).toString());
        QVERIFY(changed.wait(5000));
        QCOMPARE(describe(f.model->availability()), u"modelNotReady"_s);
        QCOMPARE(loading.requests().size(), 1);
        QCOMPARE(loading.requests()[0].path, "/v1/models"); // the trailing slash is not doubled

        // An address off this machine is known to be unusable without looking.
        const qsizetype before = changed.size();
        f.model->setServerURL(u"http://192.0.2.1/v1"_s);
        QCOMPARE(changed.size(), before + 1);
        QCOMPARE(describe(f.model->availability()), u"other"_s);
        QVERIFY(!f.model->isProbing());
    }

    // Nothing is ever sent to an address off this machine. Whatever QtNetwork would send
    // elsewhere goes to a recording proxy (see proxyRecordsContactAttempts); the model server
    // itself records what reaches it directly.
    void onlyLoopbackAddresses_data()
    {
        QTest::addColumn<QString>("address"); // %1 is the model server's port
        QTest::addColumn<bool>("allowed");
        QTest::newRow("127.0.0.1") << u"http://127.0.0.1:%1/v1"_s << true;
        QTest::newRow("127.1") << u"http://127.1:%1/v1"_s << true;
        QTest::newRow("decimal 2130706433") << u"http://2130706433:%1/v1"_s << true;
        QTest::newRow("localhost") << u"http://localhost:%1/v1"_s << true;
        QTest::newRow("LocalHost, trailing slash") << u"http://LocalHost:%1/v1/"_s << true;
        QTest::newRow("user info before a loopback host")
            << u"http://user:secret@127.0.0.1:%1/v1"_s << true;
        QTest::newRow("surrounding blanks") << u"  http://127.0.0.1:%1/v1 \n"_s << true;
        QTest::newRow("TEST-NET 192.0.2.1") << u"http://192.0.2.1:%1/v1"_s << false;
        QTest::newRow("localhost.evil.com") << u"http://localhost.evil.com:%1/v1"_s << false;
        QTest::newRow("loopback as user info") << u"http://127.0.0.1@192.0.2.1:%1/v1"_s << false;
        QTest::newRow("loopback behind a fragment")
            << u"http://192.0.2.1:%1#@127.0.0.1/v1"_s << false;
        QTest::newRow("loopback-looking name") << u"http://127.0.0.1.nip.io:%1/v1"_s << false;
        QTest::newRow("trailing dot") << u"http://127.0.0.1.:%1/v1"_s << false;
        QTest::newRow("0.0.0.0") << u"http://0.0.0.0:%1/v1"_s << false;
        QTest::newRow("mapped non-loopback") << u"http://[::ffff:192.0.2.1]:%1/v1"_s << false;
        QTest::newRow("https") << u"https://127.0.0.1:%1/v1"_s << false;
        QTest::newRow("no scheme") << u"127.0.0.1:%1/v1"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void onlyLoopbackAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        ApplicationProxy watch;
        BackgroundTestHttpServer server;
        server.setDefaultReply(ScriptedReply::json(200, modelList({u"m"_s})));
        HttpClient client;
        SystemLanguageModel model(address.contains(u"%1") ? address.arg(server.port()) : address,
                                  u"m"_s, client, patientTiming());

        QCOMPARE(describe(model.availability()), allowed ? u"available"_s : u"other"_s);
        if (!allowed)
            QVERIFY(!model.isProbing()); // answered without waiting for anything
        model.refresh();
        QCOMPARE(describe(runTask(model.probe({})).value_or(notReady)),
                 allowed ? u"available"_s : u"other"_s);
        const auto response =
            runTask(LanguageModelSession(model, u"i"_s).respond(u"secret text"_s, {}, {}));
        QVERIFY(response);
        QCOMPARE(response->has_value(), false); // the server has no chat endpoint scripted
        QVERIFY(QTest::qWaitFor([&] { return !model.isProbing(); }, 5000));

        QVERIFY(watch.proxy.requests().isEmpty());
        const QList<ReceivedRequest> received = server.requests();
        if (allowed) {
            QVERIFY(received.size() >= 3);
            QVERIFY(std::ranges::any_of(received, [](const ReceivedRequest& r) {
                return r.path == "/v1/chat/completions";
            }));
        } else {
            QVERIFY(received.isEmpty());
            const auto* error = response->error().as<GenerationError>();
            QVERIFY(error);
            QCOMPARE(error->kind, GenerationError::Kind::modelUnavailable);
        }
    }

    // Shows that the recording proxy of onlyLoopbackAddresses would see a request that was
    // sent off this machine.
    void proxyRecordsContactAttempts()
    {
        ApplicationProxy watch;
        HttpClient client;
        const auto result =
            runTask(client.send(HttpRequest{.url = QUrl(u"http://192.0.2.1:9/v1/models"_s)}, {}));
        QVERIFY(result && result->has_value());
        const QList<ReceivedRequest> requests = watch.proxy.requests();
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests[0].path.contains("192.0.2.1"));
    }

    void ipv6Loopback()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHostIPv6, 0))
            QSKIP("no IPv6 loopback here");
        probe.close();
        BackgroundTestHttpServer server(QHostAddress::LocalHostIPv6);
        server.setDefaultReply(ScriptedReply::json(200, modelList({u"m"_s})));
        HttpClient client;
        SystemLanguageModel model(u"http://[::1]:%1/v1"_s.arg(server.port()), u"m"_s, client,
                                  patientTiming());
        QVERIFY(model.isAvailable());
        QCOMPARE(describe(runTask(model.probe({})).value_or(other)), u"available"_s);
        QCOMPARE(server.requests().size(), 2);
    }

    void destroyedWhileLooking()
    {
        BackgroundTestHttpServer server;
        server.setDefaultReply(ScriptedReply::withEnding(ScriptedReply::Ending::never));
        HttpClient client;
        auto model = std::make_unique<SystemLanguageModel>(server.url(u"/v1"_s).toString(), u"m"_s,
                                                           client, patientTiming());
        model->refresh();
        QVERIFY(model->isProbing());
        QVERIFY(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 5000));
        model.reset();
        QTest::qWait(50); // the look ends with the model, before the client goes
    }
};

LEXWICK_TEST(SystemLanguageModelTest)
#include "SystemLanguageModelTest.moc"
