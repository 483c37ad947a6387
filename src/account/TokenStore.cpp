#include "TokenStore.h"

#include "base/Logging.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {
// A keyring that never answers (a prompt nobody can see, a hung service) must not hold up every backend
// request: past this the job counts as failed, and deleting it lets QtKeychain's queue go on.
constexpr std::chrono::seconds jobTimeout{10};

// Runs a keyring job to its end; false when it did not finish in time. The job may finish inside start()
// (no keyring at all), before any awaiter would be connected.
QCoro::Task<bool> finish(QKeychain::Job *job)
{
    bool finished = false;
    const QMetaObject::Connection flag =
        QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished, jobTimeout);
    QObject::disconnect(flag); // the job may outlive this frame
    if (!finished)
        qCWarning(lcAccount) << "the keyring did not answer within" << jobTimeout.count() << "s";
    co_return finished;
}
} // namespace

KeychainTokenStore::KeychainTokenStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainTokenStore::token(QString server)
{
    // Deleted by us, not by the job: its results are read after the finished signal.
    const std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(server);
    if (!co_await finish(job.get()))
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        if (job->error() != QKeychain::EntryNotFound)
            qCWarning(lcAccount) << "keyring read failed:" << job->errorString();
        co_return std::nullopt;
    }
    QString value = job->textData();
    if (value.isEmpty())
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<bool> KeychainTokenStore::setToken(std::optional<QString> token, QString server)
{
    const std::unique_ptr<QKeychain::DeletePasswordJob> remove(new QKeychain::DeletePasswordJob(m_service));
    remove->setAutoDelete(false);
    remove->setInsecureFallback(false);
    remove->setKey(server);
    const bool answered = co_await finish(remove.get());
    const bool removed =
        answered && (remove->error() == QKeychain::NoError || remove->error() == QKeychain::EntryNotFound);
    if (answered && !removed)
        qCWarning(lcAccount) << "keyring delete failed:" << remove->errorString();
    if (!token)
        co_return removed;

    const std::unique_ptr<QKeychain::WritePasswordJob> write(new QKeychain::WritePasswordJob(m_service));
    write->setAutoDelete(false);
    write->setInsecureFallback(false);
    write->setKey(server);
    write->setTextData(*token);
    if (!co_await finish(write.get()))
        co_return false;
    if (write->error() != QKeychain::NoError) {
        qCWarning(lcAccount) << "keyring write failed:" << write->errorString();
        co_return false;
    }
    co_return true;
}
