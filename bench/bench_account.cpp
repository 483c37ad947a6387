// The account client's refresh against the local backend over TLS on loopback, one connection reused,
// next to curl asking the same endpoint with the same token in the same run (one curl process for all
// requests, so it reuses its connection too). Needs the test desktop's keyring (./pello bench).
#include "BackendRig.h"
#include "BenchTasks.h"
#include "account/AccountClient.h"
#include "account/TokenStore.h"
#include "account/WebAuthSession.h"
#include "app/PelloSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
using bench::finish;
using bench::report;

constexpr int calls = 50;

struct Fixture
{
    rig::SmtpSink sink;
    rig::Backend backend;
    QTemporaryDir dir;
    std::unique_ptr<PelloSettings> settings;
    KeychainTokenStore tokens{u"de.tarvo.pello.bench.session"_s};
    QNetworkAccessManager network;
    WebAuthSession web{[](const QUrl &) { return false; }};
    std::unique_ptr<AccountClient> client;
    QString token;

    bool start()
    {
        rig::Backend::Options options;
        if (!sink.start())
            return false;
        options.smtpPort = sink.port();
        if (!backend.start(options))
            return false;
        settings = std::make_unique<PelloSettings>(
            nullptr, std::make_unique<QSettings>(dir.filePath(u"s.ini"_s), QSettings::IniFormat));
        settings->setApiOverride(backend.origin());
        client = std::make_unique<AccountClient>(*settings, tokens, network, web);
        client->setExtraCertificateAuthorities(QSslCertificate::fromPath(rig::Backend::caFile()));
        const QString email = u"bench@example.de"_s;
        if (!finish(client->startEmailLogin(email)))
            return false;
        const QString code = sink.waitForCode(email);
        if (code.isEmpty() || !finish(client->verifyEmail(email, code)))
            return false;
        token = bench::result(tokens.token(client->tokenKey())).value_or(std::nullopt).value_or(QString());
        return !token.isEmpty();
    }
};
} // namespace

static void accountRefresh(benchmark::State &run)
{
    Fixture f;
    if (!f.start()) {
        run.SkipWithError("the local backend or the keyring did not come up (run under ./pello bench)");
        return;
    }
    std::vector<double> pello;
    std::vector<double> curl;
    for (auto _ : run) {
        finish(f.client->refresh()); // warm: the connection is open from here on
        for (int i = 0; i < calls; ++i) {
            QElapsedTimer timer;
            timer.start();
            if (!finish(f.client->refresh())) {
                run.SkipWithError("refresh failed");
                return;
            }
            pello.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // The keyring read that every request makes first (a D-Bus round trip to the Secret Service).
        std::vector<double> keyring;
        for (int i = 0; i < calls; ++i) {
            QElapsedTimer timer;
            timer.start();
            (void)bench::result(f.tokens.token(f.client->tokenKey()));
            keyring.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        report(run, keyring, "keyring_");
        // curl: the same request 1 + 50 times in one process; per-transfer times from its own clock.
        QStringList arguments{u"-sS"_s,      u"--fail"_s,
                              u"--cacert"_s, rig::Backend::caFile(),
                              u"-H"_s,       u"Authorization: Bearer "_s + f.token,
                              u"-w"_s,       u"%{time_total}\\n"_s};
        for (int i = 0; i <= calls; ++i)
            arguments << u"-o"_s << u"/dev/null"_s << f.backend.origin().resolved(QUrl(u"/api/pello/me"_s)).toString();
        QProcess process;
        process.start(u"curl"_s, arguments);
        process.waitForFinished(60'000);
        if (process.exitCode() != 0) {
            run.SkipWithError(("curl failed: " + process.readAllStandardError().toStdString()).c_str());
            return;
        }
        const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) // the first one opens the connection
            curl.push_back(lines[i].toDouble() * 1000);
    }
    report(run, pello);
    report(run, curl, "curl_");
}
BENCHMARK(accountRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
