// Keeps the proxy password in the desktop's secret service, never in a file of the program.
// Without a secret service the password lives in this object for the current run only.
#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

namespace settings {

class PasswordVault : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool stored = false;  // the secret service answered (for a read: also when it held nothing)
        QString password;     // what the program uses from now on
        QString problem;      // why the secret service did not answer, when it did not
    };
    using Done = std::function<void(const Result&)>;

    explicit PasswordVault(QString service = QStringLiteral("Lumbra5"),
                           QString key = QStringLiteral("proxy-password"), QObject* parent = nullptr);

    // The secret service's jobs run in the background; `done` is called on this thread once, when the
    // job has ended or after `limit`, whichever comes first.
    void read(Done done, std::chrono::milliseconds limit = defaultLimit);
    void write(const QString& password, Done done, std::chrono::milliseconds limit = defaultLimit);
    void remove(Done done, std::chrono::milliseconds limit = defaultLimit);

    // The same, waiting in a local event loop: for start-up, before the window takes input.
    Result readNow(std::chrono::milliseconds limit = defaultLimit);
    Result writeNow(const QString& password, std::chrono::milliseconds limit = defaultLimit);
    Result removeNow(std::chrono::milliseconds limit = defaultLimit);

    // The password of this run: the last one written, or read from the secret service. One written
    // while the service could not be used stays until a write reaches the service.
    const QString& password() const { return m_password; }

    // True while the secret service cannot be used: the password is then kept for this run only,
    // and the panel shows sessionOnlyNotice().
    bool sessionOnly() const { return m_sessionOnly; }
    static QString sessionOnlyNotice();

    static constexpr std::chrono::milliseconds defaultLimit{10000};

    // Jobs started and not yet answered.
    int pendingJobs() const { return m_pending; }

Q_SIGNALS:
    void sessionOnlyChanged(bool sessionOnly);
    void jobAnswered();

private:
    enum class Kind { Read, Write, Remove };
    void run(Kind kind, const QString& password, Done done, std::chrono::milliseconds limit);
    Result wait(Kind kind, const QString& password, std::chrono::milliseconds limit);
    void setSessionOnly(bool sessionOnly);

    QString m_service;
    QString m_key;
    QString m_password;
    bool m_sessionOnly = false;
    int m_pending = 0;
};

}  // namespace settings
