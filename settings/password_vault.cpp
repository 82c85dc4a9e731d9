#include "settings/password_vault.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <iostream>
#include <memory>

namespace settings {

PasswordVault::PasswordVault(QString service, QString key, QObject* parent)
    : QObject(parent), m_service(std::move(service)), m_key(std::move(key))
{
}

QString PasswordVault::sessionOnlyNotice()
{
    return QStringLiteral("未找到密钥服务，代理密码只保留到程序退出");
}

void PasswordVault::setSessionOnly(bool sessionOnly)
{
    if (m_sessionOnly == sessionOnly)
        return;
    m_sessionOnly = sessionOnly;
    Q_EMIT sessionOnlyChanged(sessionOnly);
}

void PasswordVault::run(Kind kind, const QString& password, Done done, std::chrono::milliseconds limit)
{
    QKeychain::Job* job = nullptr;
    switch (kind) {
    case Kind::Read:
        job = new QKeychain::ReadPasswordJob(m_service, this);
        break;
    case Kind::Write: {
        auto* write = new QKeychain::WritePasswordJob(m_service, this);
        write->setTextData(password);
        job = write;
        break;
    }
    case Kind::Remove:
        job = new QKeychain::DeletePasswordJob(m_service, this);
        break;
    }
    job->setKey(m_key);
    job->setAutoDelete(true);
    // Never the library's fallback: it would keep the password as plain text in a settings file.
    job->setInsecureFallback(false);

    // The program uses a new password at once, whatever the secret service answers.
    if (kind != Kind::Read)
        m_password = kind == Kind::Write ? password : QString();
    ++m_pending;

    // The answer goes out once: from the job, or from the time limit; the other is then ignored.
    auto answered = std::make_shared<bool>(false);
    auto finish = [this, kind, done, answered](bool serviceAnswered, const QString& fromService,
                                                         const QString& problem) {
        if (*answered)
            return;
        *answered = true;
        Result result;
        result.stored = serviceAnswered;
        result.problem = problem;
        // A password given while the service was away is newer than anything the service holds
        // (it may have just appeared, empty): a read keeps it, and it stays this run's only, until
        // the next save stores it.
        const bool keepSessionPassword = kind == Kind::Read && m_sessionOnly && !m_password.isEmpty();
        if (kind == Kind::Read && serviceAnswered && !keepSessionPassword)
            m_password = fromService;
        result.password = m_password;
        if (!serviceAnswered)
            std::cerr << "proxy password: the secret service cannot be used (" << problem.toStdString()
                      << "); the password is kept until the program ends\n";
        if (!keepSessionPassword)
            setSessionOnly(!serviceAnswered);
        --m_pending;
        if (done)
            done(result);
        Q_EMIT jobAnswered();
    };
    connect(job, &QKeychain::Job::finished, this, [kind, finish](QKeychain::Job* finished) {
        const auto error = finished->error();
        // Nothing stored, or nothing to delete, is an answer of the service.
        if (error == QKeychain::NoError || error == QKeychain::EntryNotFound) {
            QString text;
            if (kind == Kind::Read && error == QKeychain::NoError)
                text = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
            finish(true, text, {});
        } else {
            finish(false, {}, finished->errorString());
        }
    });
    QTimer::singleShot(limit, this, [finish] { finish(false, {}, QStringLiteral("no answer in time")); });
    job->start();
}

PasswordVault::Result PasswordVault::wait(Kind kind, const QString& password, std::chrono::milliseconds limit)
{
    QEventLoop loop;
    Result result;
    bool ended = false;
    run(kind, password,
        [&](const Result& answer) {
            result = answer;
            ended = true;
            loop.quit();
        },
        limit);
    if (!ended)
        loop.exec();
    return result;
}

void PasswordVault::read(Done done, std::chrono::milliseconds limit) { run(Kind::Read, {}, std::move(done), limit); }

void PasswordVault::write(const QString& password, Done done, std::chrono::milliseconds limit)
{
    run(Kind::Write, password, std::move(done), limit);
}

void PasswordVault::remove(Done done, std::chrono::milliseconds limit) { run(Kind::Remove, {}, std::move(done), limit); }

PasswordVault::Result PasswordVault::readNow(std::chrono::milliseconds limit) { return wait(Kind::Read, {}, limit); }

PasswordVault::Result PasswordVault::writeNow(const QString& password, std::chrono::milliseconds limit)
{
    return wait(Kind::Write, password, limit);
}

PasswordVault::Result PasswordVault::removeNow(std::chrono::milliseconds limit) { return wait(Kind::Remove, {}, limit); }

}  // namespace settings
