// The proxy password with the test run's own secret service, and without any: it never reaches a
// file the program writes, and a password brought over in the hive moves into the secret service.
#include "tests/settings/settings_fixture.h"

#include "scene/kinds.h"
#include "settings/settings_keys.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace settings_test {
namespace {

using namespace settings::keys;

const QString broughtOver = QStringLiteral("old pass 旧");
const QString typedIn = QStringLiteral("n3w-密码 x");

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
        writeHive("[HKEY_CURRENT_USER\\Software\\Lumbra\\Proxy]\r\n\"Address\"=\"127.0.0.1\"\r\n\"Port\"=\"3128\"\r\n"
                  "\"User\"=\"radio\"\r\n\"Password\"=\"" + broughtOver.toStdString() + "\"\r\n\r\n");
    }
    void confirm(ProgramRun& run, const QString& password)
    {
        run.form().PasswordTextBox->setText(password);
        ASSERT_TRUE(run.panel->btnSetClient_OKClick());
        waitForVault(m_vault);
    }
    QString readWithFreshVault()
    {
        settings::PasswordVault fresh{QStringLiteral("Lumbra5-test"), QStringLiteral("proxy-password")};
        return fresh.readNow().password;
    }
};

using SecretService = PasswordTest;
using NoSecretService = PasswordTest;

TEST_F(SecretService, ThePasswordLivesInTheSecretServiceOnly)
{
    leaveOldPassword();
    auto& run = start();
    EXPECT_EQ(typed(proxyKey, proxyPasswordValue), "") << "moved out of the hive";
    EXPECT_EQ(run.form().PasswordTextBox->text(), broughtOver);
    EXPECT_EQ(m_proxy.configuration().password, broughtOver);
    EXPECT_EQ(readWithFreshVault(), broughtOver);
    EXPECT_FALSE(run.panel->proxyNotice()->visible());

    confirm(run, typedIn);
    EXPECT_FALSE(m_vault.sessionOnly());
    EXPECT_EQ(readWithFreshVault(), typedIn);
    EXPECT_EQ(start().form().PasswordTextBox->text(), typedIn);
    EXPECT_EQ(filesContaining(typedIn), QStringList());
    EXPECT_EQ(filesContaining(broughtOver), QStringList());

    auto& off = start();
    off.form().IsUseProxy->setChecked(false);
    ASSERT_TRUE(off.panel->btnSetClient_OKClick());
    waitForVault(m_vault);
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
    EXPECT_EQ(typed(proxyKey, proxyPasswordValue), broughtOver.toStdString())
        << "kept where it was until a secret service can take it";

    confirm(run, typedIn);
    EXPECT_EQ(m_proxy.configuration().password, typedIn);
    EXPECT_EQ(m_vault.password(), typedIn);
    EXPECT_EQ(filesContaining(typedIn), QStringList());
    EXPECT_EQ(filesContaining(broughtOver), QStringList()) << "OK takes the old one out of the hive";
    EXPECT_EQ(start().form().PasswordTextBox->text(), typedIn) << "still there while the program runs";
}

}  // namespace
}  // namespace settings_test
