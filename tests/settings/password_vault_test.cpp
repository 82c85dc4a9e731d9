// The proxy password with the test run's own secret service, without any, and with one that starts
// after the program: it never reaches a file the program writes, and a password brought over in the
// hive moves into the secret service.
#include "tests/settings/settings_fixture.h"

#include "scene/kinds.h"
#include "settings/settings_keys.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <cstdio>

namespace settings_test {
namespace {

using namespace settings::keys;

// Both passwords carry a blank and non-ASCII letters, so the byte search of files and the trip
// through the hive and the secret service are tested with more than plain ASCII.
const QString broughtOver = QStringLiteral("old pass 旧");
const QString typedIn = QStringLiteral("n3w-密码 x");

// Runs the event loop in 50 ms slices until the vault has no pending jobs or 30 seconds pass; a
// timeout returns quietly and leaves the failure to the checks that follow.
void waitForVault(settings::PasswordVault& vault)
{
    QDeadlineTimer deadline(30000);
    while (vault.pendingJobs() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

class PasswordTest : public SettingsTest {
protected:
    void leaveOldPassword()
    {
        // Plants a proxy key holding the password in plain text, so each test can see where that
        // value ends up after start.
        writeHive("[HKEY_CURRENT_USER\\Software\\Lumbra\\Proxy]\r\n\"Address\"=\"127.0.0.1\"\r\n\"Port\"=\"3128\"\r\n"
                  "\"User\"=\"radio\"\r\n\"Password\"=\"" + broughtOver.toStdString() + "\"\r\n\r\n");
    }
    void confirm(ProgramRun& run, const QString& password)
    {
        run.form().PasswordTextBox->setText(password);
        // The wait after OK is needed because the vault's writes run as jobs; reading before they
        // finish could still see the old value.
        ASSERT_TRUE(run.panel->btnSetClient_OKClick());
        waitForVault(m_vault);
    }
    QString readWithFreshVault()
    {
        // A second vault under the same two names as m_vault reads straight from the secret
        // service, so it shows what a later process would find rather than m_vault's copy in
        // memory.
        settings::PasswordVault fresh{QStringLiteral("Lumbra5-test"), QStringLiteral("proxy-password")};
        return fresh.readNow().password;
    }
};

using SecretService = PasswordTest;
using NoSecretService = PasswordTest;
using SecretServiceLater = PasswordTest;

TEST_F(SecretService, ThePasswordLivesInTheSecretServiceOnly)
{
    leaveOldPassword();
    auto& run = start();
    // An empty string rather than no value: the entry stays in the hive, emptied, once the secret
    // service has taken the password.
    EXPECT_EQ(typed(proxyKey, proxyPasswordValue), "") << "moved out of the hive";
    EXPECT_EQ(run.form().PasswordTextBox->text(), broughtOver);
    EXPECT_EQ(m_proxy.configuration().password, broughtOver);
    EXPECT_EQ(readWithFreshVault(), broughtOver);
    EXPECT_FALSE(run.panel->proxyNotice()->visible());

    confirm(run, typedIn);
    EXPECT_FALSE(m_vault.sessionOnly());
    EXPECT_EQ(readWithFreshVault(), typedIn);
    EXPECT_EQ(start().form().PasswordTextBox->text(), typedIn);
    // Checks the raw bytes of every file the account can reach, so neither password may be written
    // anywhere, even encoded as UTF-8.
    EXPECT_EQ(filesContaining(typedIn), QStringList());
    EXPECT_EQ(filesContaining(broughtOver), QStringList());

    auto& off = start();
    off.form().IsUseProxy->setChecked(false);
    ASSERT_TRUE(off.panel->btnSetClient_OKClick());
    waitForVault(m_vault);
    // Turning proxy use off and pressing OK also removes the stored password, so a fresh vault
    // reads an empty string.
    EXPECT_EQ(readWithFreshVault(), QString()) << "proxy use off forgets the password, as it forgets the rest";
}

TEST_F(NoSecretService, ThePasswordLastsForThisRunAndThePanelSaysSo)
{
    leaveOldPassword();
    auto& run = start();
    EXPECT_TRUE(m_vault.sessionOnly());
    EXPECT_TRUE(run.panel->proxyNotice()->visible());
    EXPECT_EQ(run.panel->proxyNotice()->text(), settings::PasswordVault::sessionOnlyNotice());
    EXPECT_EQ(run.form().PasswordTextBox->text(), broughtOver) << "used for this run";
    // Unlike the case with a secret service, start leaves the old password in the hive; only OK
    // removes it.
    EXPECT_EQ(typed(proxyKey, proxyPasswordValue), broughtOver.toStdString())
        << "kept where it was until a secret service can take it";

    confirm(run, typedIn);
    EXPECT_EQ(m_proxy.configuration().password, typedIn);
    EXPECT_EQ(m_vault.password(), typedIn);
    EXPECT_EQ(filesContaining(typedIn), QStringList());
    // After OK the typed password exists only in m_vault's memory; m_vault outlives each
    // ProgramRun, which is why the next start still shows it.
    EXPECT_EQ(filesContaining(broughtOver), QStringList()) << "OK takes the old one out of the hive";
    EXPECT_EQ(start().form().PasswordTextBox->text(), typedIn) << "still there while the program runs";
}

// The keyring comes up after the program (a session whose keyring daemon starts late, or is started
// again): what the user typed meanwhile is kept for the run, and the next save puts it there.
TEST_F(SecretServiceLater, TheNextSaveAfterTheKeyringAppearsStoresThePassword)
{
    leaveOldPassword();
    auto& run = start();
    // Precondition: nothing answers as a secret service when the test begins, or the late start
    // would prove nothing.
    ASSERT_TRUE(m_vault.sessionOnly()) << "a secret service answered before the test started one";
    confirm(run, typedIn);
    EXPECT_TRUE(m_vault.sessionOnly());
    EXPECT_EQ(m_vault.password(), typedIn) << "kept for this run";
    EXPECT_EQ(filesContaining(typedIn), QStringList());

    // An empty line unlocks (and first creates) the login keyring without a prompt.
    QProcess keyring;
    // sh pipes an empty line into the daemon; it must exit with 0 within 30 seconds, and its
    // stderr is printed when it does not.
    keyring.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("echo '' | gnome-keyring-daemon --unlock --components=secrets")});
    ASSERT_TRUE(keyring.waitForFinished(30000));
    ASSERT_EQ(keyring.exitCode(), 0) << keyring.readAllStandardError().toStdString();
    const auto bus = QDBusConnection::sessionBus().interface();
    // The daemon's exit does not mean its bus name is up, so the test polls the session bus for up
    // to 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")); },
                                10000));

    auto& later = start();
    EXPECT_EQ(later.form().PasswordTextBox->text(), typedIn) << "the typed password is what the panel shows";
    // A new start alone does not move the password into the keyring; sessionOnly and the notice
    // stay until the next save.
    EXPECT_TRUE(m_vault.sessionOnly()) << "not in the keyring yet";
    EXPECT_TRUE(later.panel->proxyNotice()->visible());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(later.panel->btnSetClient_OKClick());
    waitForVault(m_vault);
    // Prints the time from OK until the vault's jobs end, for the test log only; nothing asserts
    // on it.
    std::printf("keyring started late: the next save stored the password after %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_FALSE(m_vault.sessionOnly());
    EXPECT_FALSE(later.panel->proxyNotice()->visible());
    EXPECT_EQ(readWithFreshVault(), typedIn);
    EXPECT_EQ(start().form().PasswordTextBox->text(), typedIn);
    EXPECT_EQ(filesContaining(typedIn), QStringList());
    EXPECT_EQ(filesContaining(broughtOver), QStringList());
}

}  // namespace
}  // namespace settings_test
