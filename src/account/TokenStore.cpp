#include "TokenStore.h"

#include "app/Logging.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {
// Runs a keyring job to its end; the job may finish inside start() (no keyring at all), before any
// awaiter would be connected.
QCoro::Task<> finish(QKeychain::Job *job)
{
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished)
        co_await qCoro(job, &QKeychain::Job::finished);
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
    co_await finish(job.get());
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
    co_await finish(remove.get());
    const bool removed = remove->error() == QKeychain::NoError || remove->error() == QKeychain::EntryNotFound;
    if (!removed)
        qCWarning(lcAccount) << "keyring delete failed:" << remove->errorString();
    if (!token)
        co_return removed;

    const std::unique_ptr<QKeychain::WritePasswordJob> write(new QKeychain::WritePasswordJob(m_service));
    write->setAutoDelete(false);
    write->setInsecureFallback(false);
    write->setKey(server);
    write->setTextData(*token);
    co_await finish(write.get());
    if (write->error() != QKeychain::NoError) {
        qCWarning(lcAccount) << "keyring write failed:" << write->errorString();
        co_return false;
    }
    co_return true;
}
