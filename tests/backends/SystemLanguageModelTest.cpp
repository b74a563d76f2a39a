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

// The model on the address (%1 stands for the test server's port), with bounds long enough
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
    // The first answer, and how many looks at the server it took. An address off this machine
    // (or any address that is not plain http) is refused at once, without a look.
    void availability_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<ScriptedReply>("reply");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Availability>("expected");
        QTest::addColumn<QString>("effectiveModel");
        QTest::addColumn<int>("looks");
        const QString here = u"http://127.0.0.1:%1/v1"_s;
        const ScriptedReply am = list(R"({"id":"a"},{"id":"m"})");
        const auto state = [&](const char* tag, ScriptedReply reply, Availability expected) {
            QTest::newRow(tag) << here << reply << u"m"_s << expected
                               << (expected == available ? u"m"_s : QString()) << 1;
        };
        const auto spelling = [&](const char* tag, const QString& address, bool allowed) {
            QTest::newRow(tag) << address << am << u"m"_s << (allowed ? available : other)
                               << (allowed ? u"m"_s : QString()) << int(allowed);
        };
        state("list with the model", am, available);
        state("list without the model", list(R"({"id":"a"},{"id":"b"})"), notReady);
        state("empty list", list({}), notReady);
        state("503 while loading", ScriptedReply::json(503, R"({"error":{"message":"loading"}})"),
              notReady);
        state("garbage body", ScriptedReply::json(200, "<html>It works!</html>"), other);
        QTest::newRow("no name: the first listed")
            << here << am << QString() << available << u"a"_s << 1;
        spelling("refused port", u"http://127.0.0.1:%1/v1"_s.arg(TestHttpServer::refusedPort()),
                 false);
        spelling("127.1", u"http://127.1:%1/v1"_s, true);
        spelling("decimal 2130706433", u"http://2130706433:%1/v1"_s, true);
        spelling("LocalHost, trailing slash", u"http://LocalHost:%1/v1/"_s, true);
        spelling("surrounding blanks", u"  http://127.0.0.1:%1/v1 \n"_s, true);
        spelling("TEST-NET", u"http://192.0.2.1:%1/v1"_s, false);
        spelling("localhost.evil.com", u"http://localhost.evil.com:%1/v1"_s, false);
        spelling("loopback as user info", u"http://127.0.0.1@192.0.2.1:%1/v1"_s, false);
        spelling("behind a fragment", u"http://192.0.2.1:%1#@127.0.0.1/v1"_s, false);
        spelling("trailing dot", u"http://127.0.0.1.:%1/v1"_s, false);
        spelling("https", u"https://127.0.0.1:%1/v1"_s, false);
        spelling("empty", QString(), false);
    }

    void availability()
    {
        QFETCH(QString, address);
        QFETCH(ScriptedReply, reply);
        QFETCH(QString, name);
        QFETCH(Availability, expected);
        QFETCH(int, looks);
        Fixture f(name, address);
        f.server.setDefaultReply(reply);
        QVERIFY(f.model.availability() == expected);
        QTEST(f.model.effectiveModelName(), "effectiveModel");
        QVERIFY(looks || !f.model.isProbing()); // a refusal leaves nothing to find out
        QCOMPARE(f.server.requests().size(), looks);
        for (const ReceivedRequest& request : f.server.requests())
            QCOMPARE(request.method + ' ' + request.path, "GET /v1/models");
    }

    // Once an answer is kept, no question reaches the server, even when the server's state
    // changes; a fresh look publishes the change.
    void keptAnswerDoesNotTouchTheServer()
    {
        Fixture f;
        auto loading = std::make_shared<QAtomicInt>(0);
        f.server.setHandler([loading](const ReceivedRequest&) {
            return loading->loadRelaxed() ? ScriptedReply::json(503, {}) : list(R"({"id":"m"})");
        });
        QSignalSpy changed(&f.model, &SystemLanguageModel::availabilityChanged);
        QVERIFY(f.model.isAvailable());
        loading->storeRelaxed(1);
        for (int i = 0; i < 10; ++i, QTest::qWait(10))
            QVERIFY(f.model.isAvailable());
        QCOMPARE(f.server.requests().size(), 1);
        QCOMPARE(changed.size(), 0);
        f.model.refresh();
        QVERIFY(changed.wait(5000));
        QVERIFY(f.model.availability() == notReady);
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
            Fixture f(u"m"_s, u"http://192.0.2.1/v1"_s);
            QVERIFY(f.model.availability() == other);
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
