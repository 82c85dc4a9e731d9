// Starts the real program: the emulation value, the single instance, the refusal to start without it,
// and the update agent it starts from its own folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtCore/qtestsupport_core.h>

#include <filesystem>

#include "tests/support/private_home.h"

namespace {

struct ProcessRun {
    int exitCode = -1;
    QString errors;
};

class ProgramEntry : public ::testing::Test {
protected:
    QProcessEnvironment environment() const
    {
        // The private home is this process's environment, so the program inherits it.
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        env.insert(QStringLiteral("LUMBRA_SERVICE_URL"), QStringLiteral("about:blank"));
        env.insert(QStringLiteral("LUMBRA_MACHINE_HIVE"), machineHive());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
        return env;
    }
    QString machineHive() const { return m_home.filePath(QStringLiteral("machine/machine.reg")); }
    QString userHive() const { return m_home.filePath(QStringLiteral("config/lumbra/user.reg")); }

    void start(QProcess& process, const QProcessEnvironment& env,
               const QString& program = QStringLiteral(LUMBRA_BIN_DIR "/Lumbra5")) const
    {
        process.setProcessEnvironment(env);
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    ProcessRun runToEnd(const QProcessEnvironment& env) const
    {
        QProcess process;
        start(process, env);
        ProcessRun run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitCode();
        run.errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    static QString readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // What these wait for is written by the program in its own process; nothing here is told of it,
    // so the condition is looked at again every few milliseconds.
    static bool waitFor(const std::function<bool()>& condition, int ms = 30000)
    {
        return QTest::qWaitFor(condition, ms);
    }

    test_support::PrivateHome m_home;
};

TEST_F(ProgramEntry, FirstStartWritesTheEmulationValueAndASecondStartEndsAtOnce)
{
    QProcess first;
    start(first, environment());
    ASSERT_TRUE(waitFor([&] { return readFile(machineHive()).contains(QStringLiteral("\"Lumbra5\"=dword:00000000")); }))
        << readFile(machineHive()).toStdString();
    EXPECT_TRUE(readFile(machineHive()).contains(
        QStringLiteral("\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION]")));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(userHive()); }));

    const ProcessRun second = runToEnd(environment());
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance is unaffected";

    first.terminate();
    first.waitForFinished(20000);
    // After the first instance has ended, the next start runs normally.
    QProcess third;
    start(third, environment());
    EXPECT_FALSE(third.waitForFinished(3000)) << "a start after the first one ended keeps running";
    third.terminate();
    third.waitForFinished(20000);
}

TEST_F(ProgramEntry, UnwritableMachineHiveStopsTheStartWithTheErrorText)
{
    // Root ignores permissions, so the hive's folder is made impossible: its parent is a file.
    QFile blocker(m_home.filePath(QStringLiteral("machine")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const ProcessRun run = runToEnd(environment());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("Application Error: Failed to set data for 'Lumbra5': ")
                                    + m_home.filePath(QStringLiteral("machine"))))
        << "the box names the file that could not be written: " << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(userHive())) << "no window, no settings: the start stopped before";
}

// The program in a folder of its own, with a stand-in agent beside it that records its arguments.
TEST_F(ProgramEntry, StartsTheAgentBesideItWithTwoBase64ArgumentsAndRunsOnWithoutIt)
{
    const QString folder = m_home.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/Lumbra5");
    std::error_code linkError;
    // A link is cheap where both folders share a file system; the agent is found beside the name started.
    std::filesystem::create_hard_link(LUMBRA_BIN_DIR "/Lumbra5", program.toStdString(), linkError);
    if (linkError) {
        ASSERT_TRUE(QFile::copy(QStringLiteral(LUMBRA_BIN_DIR "/Lumbra5"), program));
    }
    const QString record = m_home.filePath(QStringLiteral("agent-arguments"));
    const QString agent = folder + QStringLiteral("/upfetch");
    {
        QFile script(agent);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                         .arg(record)
                         .toUtf8());
    }
    ASSERT_TRUE(QFile::setPermissions(agent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("LUMBRA_NO_UPDATE_AGENT"));
    env.insert(QStringLiteral("LUMBRA_WEB_HOST"), QStringLiteral("updates.lumbra.invalid:8080"));
    {
        QProcess process;
        start(process, env, program);
        ASSERT_TRUE(waitFor([&] { return QFile::exists(record); })) << "the agent was not started";
        const QStringList arguments = readFile(record).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(arguments.size(), 2) << readFile(record).toStdString();
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(arguments[0].toLatin1())), program);
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(arguments[1].toLatin1())),
                  QStringLiteral("http://updates.lumbra.invalid:8080/Lumbra5_auto_update.php"));
        process.terminate();
        process.waitForFinished(20000);
    }

    ASSERT_TRUE(QFile::remove(agent));
    QProcess withoutAgent;
    start(withoutAgent, env, program);
    EXPECT_FALSE(withoutAgent.waitForFinished(5000)) << "a missing agent ends nothing: "
                                                     << withoutAgent.readAllStandardError().toStdString();
    withoutAgent.terminate();
    withoutAgent.waitForFinished(20000);
}

}  // namespace
