// The settings panel on the real element tree and real hive files: first start, OK and Cancel,
// backgrounds, the autostart entry, the download folder, the proxy fields and hand-edited hives.
#include "tests/settings/settings_fixture.h"

#include "scene/kinds.h"
#include "settings/save_path.h"
#include "settings/settings_keys.h"

#include <fstream>

namespace settings_test {
namespace {

using namespace settings::keys;

TEST_F(SettingsTest, FirstStartOnACleanAccount)
{
    auto& run = start();
    auto& f = run.form();
    EXPECT_FALSE(f.IsAutoStart->isChecked());
    EXPECT_FALSE(run.panel->userSets.isAuto);
    EXPECT_TRUE(run.panel->userSets.img.isEmpty());
    // With no stored background, all three panels show the program folder's picture, the 4×3 image
    // the fixture wrote.
    for (auto* panel : {f.pnFmPlay, f.pnFmList, f.RectangleDemo}) {
        EXPECT_EQ(panel->fillMode(), scene::FillMode::Picture) << panel->name().toStdString();
        EXPECT_EQ(panel->fillPicture().size(), QSize(4, 3)) << "the program folder's picture";
    }
    EXPECT_EQ(f.saveText->text(), documents());
    EXPECT_EQ(settings::savePath, documents());
    EXPECT_FALSE(f.IsUseProxy->isChecked());
    for (auto* box : {f.AddressTextBox, f.PortTextBox, f.UserTextBox, f.PasswordTextBox})
        EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(f.PasswordTextBox->password());
    // Empty strings rather than no value: the first start writes both keys with empty values.
    EXPECT_EQ(typed(lumbraKey, backgroundValue), "");
    EXPECT_EQ(typed(proxyKey, proxyAddressValue), "") << "both keys exist after the start";
    EXPECT_FALSE(m_proxy.configuration().apply);
}

TEST_F(SettingsTest, AutoStartEntryIsWrittenAndRemovedAtOk)
{
    auto& run = start();
    // The click changes userSets at once, but the autostart file and the run value appear only
    // after OK.
    run.click(run.form().IsAutoStart);
    EXPECT_TRUE(run.panel->userSets.isAuto) << "the box shows the new state";
    EXPECT_FALSE(std::filesystem::exists(autostartFile())) << "nothing before OK";
    ASSERT_TRUE(run.panel->btnSetClient_OKClick());
    ASSERT_TRUE(std::filesystem::exists(autostartFile()));
    // The run value is the executable path, blank left unquoted, followed by the argument
    // registry.
    EXPECT_EQ(typed(runKey, runValue), m_executable.string() + " registry") << "unquoted, with its blank";
    std::ifstream entry(autostartFile());
    const std::string content((std::istreambuf_iterator<char>(entry)), {});
    // Only the presence of an Exec line is checked; the rest of the desktop entry is not pinned.
    EXPECT_NE(content.find("Exec="), std::string::npos);

    // The second start reads the stored state back into the box; unticking it and pressing OK
    // deletes the file.
    auto& again = start();
    EXPECT_TRUE(again.form().IsAutoStart->isChecked());
    again.click(again.form().IsAutoStart);
    EXPECT_FALSE(again.panel->userSets.isAuto);
    ASSERT_TRUE(again.panel->btnSetClient_OKClick());
    EXPECT_FALSE(std::filesystem::exists(autostartFile()));
    EXPECT_FALSE(start().form().IsAutoStart->isChecked());
}

TEST_F(SettingsTest, EachBackgroundFormIsPreviewedStoredAndAppliedAtOk)
{
    struct Case {
        const char* what;
        const char* swatch;   // clicked colour swatch, or none
        bool picture;         // then the picture swatch
        const char* stored;   // "BGImg" after OK; nullptr: the swatch's colour
    };
    // No click leaves BGImg empty; a colour swatch stores its colour text; a swatch followed by
    // the picture stores year_2014, because the later click wins.
    const std::vector<Case> cases{
        {"no choice", nullptr, false, ""},
        {"a colour", "Rectangle10", false, nullptr},
        {"a colour, then the picture", "bg_green", true, "year_2014"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& run = start();
        auto& f = run.form();
        QString colour;
        if (c.swatch) {
            // Swatches are looked up by name in the scene; a missing name or an element that is
            // not a Rectangle stops this case.
            auto* swatch = dynamic_cast<scene::Rectangle*>(run.scene->scene.findByName(QString::fromUtf8(c.swatch)));
            ASSERT_TRUE(swatch);
            colour = swatch->fillColorText();
            const auto panelBefore = f.pnFmPlay->fillMode();
            run.click(swatch);
            EXPECT_EQ(f.RectangleDemo->fillMode(), scene::FillMode::Solid);
            EXPECT_EQ(f.RectangleDemo->fillColorText(), colour);
            // A swatch click only previews on RectangleDemo; pnFmPlay keeps its earlier mode until
            // OK.
            EXPECT_EQ(f.pnFmPlay->fillMode(), panelBefore) << "the panels wait for OK";
        }
        if (c.picture) {
            run.click(f.bg_year_2014);
            EXPECT_EQ(f.RectangleDemo->fillMode(), scene::FillMode::Picture);
        }
        const QString expected = c.stored ? QString::fromUtf8(c.stored) : colour;
        EXPECT_EQ(run.panel->userSets.img, expected);
        ASSERT_TRUE(run.panel->btnSetClient_OKClick());
        EXPECT_EQ(typed(lumbraKey, backgroundValue), expected.toStdString());
        // start() destroys the run used above, so run and f must not be touched after this line.
        auto& next = start();  // the earlier run's elements are gone now
        for (auto* panel : {next.form().pnFmPlay, next.form().pnFmList, next.form().RectangleDemo}) {
            if (c.stored) {
                EXPECT_EQ(panel->fillMode(), scene::FillMode::Picture);
            } else {
                EXPECT_EQ(panel->fillMode(), scene::FillMode::Solid);
                EXPECT_EQ(panel->fillColorText(), colour);
            }
        }
    }
}

TEST_F(SettingsTest, CancelKeepsTheEditsButStoresAndAppliesNothing)
{
    auto& run = start();
    auto& f = run.form();
    // The hive text taken here proves, after Cancel, that nothing was written.
    const auto before = hiveText();
    run.click(f.Rectangle10);
    const QString colour = f.Rectangle10->fillColorText();
    // The chooser answers with a subfolder of documents and records the title it was asked with.
    m_chooser.answer = (documents() + QStringLiteral("/歌")).toStdString();
    run.click(f.btnOpenDir);
    EXPECT_EQ(m_chooser.askedTitle, "选择音乐文件下载目录");
    EXPECT_EQ(f.saveText->text(), documents() + QStringLiteral("/歌"));
    EXPECT_EQ(settings::savePath, documents()) << "downloads wait for OK";

    // Cancel writes nothing and leaves the panels as they were, yet the edits stay in the form and
    // in userSets, so the later OK still applies them.
    run.panel->btnSetClient_EscClick();
    EXPECT_EQ(hiveText(), before);
    EXPECT_EQ(f.pnFmPlay->fillMode(), scene::FillMode::Picture);
    EXPECT_EQ(f.RectangleDemo->fillColorText(), colour);
    EXPECT_EQ(run.panel->userSets.img, colour);
    EXPECT_EQ(settings::savePath, documents());

    // With no answer the chooser returns nullopt, as a cancelled folder dialog would.
    m_chooser.answer.reset();
    run.click(f.btnOpenDir);
    EXPECT_EQ(f.saveText->text(), documents() + QStringLiteral("/歌")) << "a cancelled browser changes nothing";

    ASSERT_TRUE(run.panel->btnSetClient_OKClick());
    EXPECT_EQ(f.pnFmPlay->fillColorText(), colour);
    EXPECT_EQ(f.pnFmList->fillColorText(), colour);
    EXPECT_EQ(settings::savePath, documents() + QStringLiteral("/歌"));
    EXPECT_EQ(typed(lumbraKey, savePathValue), (documents() + QStringLiteral("/歌")).toStdString());
}

TEST_F(SettingsTest, ProxyFieldsAreStoredOnlyWhileProxyUseIsOn)
{
    auto& run = start();
    auto& f = run.form();
    // The fields are set directly, without clicks, before OK reads them.
    f.IsUseProxy->setChecked(true);
    f.AddressTextBox->setText(QStringLiteral("127.0.0.1"));
    f.PortTextBox->setText(QStringLiteral("3128"));
    f.UserTextBox->setText(QStringLiteral("radio"));
    f.PasswordTextBox->setText(QStringLiteral("s3cret"));
    ASSERT_TRUE(run.panel->btnSetClient_OKClick());
    EXPECT_EQ(typed(proxyKey, proxyAddressValue), "127.0.0.1");
    EXPECT_EQ(typed(proxyKey, proxyPortValue), "3128");
    EXPECT_EQ(typed(proxyKey, proxyUserValue), "radio");
    EXPECT_EQ(typed(proxyKey, proxyPasswordValue), "") << "never in the hive";
    // The whole configuration is compared: apply, address, the port as the number 3128, user and
    // password.
    EXPECT_EQ(m_proxy.configuration(),
              (settings::ProxyConfiguration{true, QStringLiteral("127.0.0.1"), 3128, QStringLiteral("radio"),
                                            QStringLiteral("s3cret")}));

    auto& next = start();
    EXPECT_TRUE(next.form().IsUseProxy->isChecked());
    EXPECT_EQ(next.form().PortTextBox->text(), QStringLiteral("3128"));
    EXPECT_EQ(next.form().PasswordTextBox->text(), m_vault.sessionOnly() ? QString() : QStringLiteral("s3cret"));
    EXPECT_TRUE(m_proxy.configuration().apply);

    next.form().IsUseProxy->setChecked(false);
    ASSERT_TRUE(next.panel->btnSetClient_OKClick());
    // No value at all, not an empty one: with proxy use off, OK deletes the proxy key instead of
    // emptying it.
    EXPECT_EQ(typed(proxyKey, proxyAddressValue), std::nullopt) << "the whole key goes";
    EXPECT_FALSE(m_proxy.configuration().apply);
    EXPECT_EQ(m_proxy.configuration().address, QStringLiteral("127.0.0.1")) << "off keeps the other values";

    auto& third = start();
    EXPECT_FALSE(third.form().IsUseProxy->isChecked());
    EXPECT_TRUE(third.form().AddressTextBox->text().isEmpty());

    // On with an empty address: stored, but only a non-empty address turns proxy use on.
    third.form().IsUseProxy->setChecked(true);
    third.form().PortTextBox->setText(QStringLiteral("8080"));
    ASSERT_TRUE(third.panel->btnSetClient_OKClick());
    EXPECT_EQ(typed(proxyKey, proxyPortValue), "8080");
    // The port 8080 is stored, but with no address the next start shows proxy use off.
    EXPECT_FALSE(start().form().IsUseProxy->isChecked());
}

TEST_F(SettingsTest, ABadStoredPortFailsOnlyTheProxy)
{
    // A valid colour and save path, and a port 80x that does not parse as a number.
    writeHive("[HKEY_CURRENT_USER\\Software\\Lumbra]\r\n\"BGImg\"=\"#FF112233\"\r\n"
              "\"savePath\"=\"/srv/songs\"\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Lumbra\\Proxy]\r\n\"Address\"=\"127.0.0.1\"\r\n\"Port\"=\"80x\"\r\n\r\n");
    // Stderr is captured around start only, so any mention of 80x comes from loading the hive.
    testing::internal::CaptureStderr();
    auto& run = start();
    const std::string said = testing::internal::GetCapturedStderr();
    auto& f = run.form();
    EXPECT_NE(said.find("80x"), std::string::npos) << said;
    EXPECT_FALSE(m_proxy.configuration().apply) << "the proxy stays off";
    EXPECT_TRUE(f.IsUseProxy->isChecked());
    EXPECT_EQ(f.PortTextBox->text(), QStringLiteral("80x")) << "shown, so it can be corrected";
    EXPECT_EQ(f.pnFmPlay->fillColorText(), QStringLiteral("#FF112233")) << "the rest loads";
    EXPECT_EQ(settings::savePath, QStringLiteral("/srv/songs"));

    // OK with the bad port stores everything, keeps the panel open and changes no proxy in force.
    f.UserTextBox->setText(QStringLiteral("radio"));
    // OK returns false with the bad port, yet it still writes the values, as the stored user
    // shows, and applies no proxy; a valid port then makes OK return true and apply it.
    EXPECT_FALSE(run.panel->btnSetClient_OKClick());
    EXPECT_EQ(typed(proxyKey, proxyUserValue), "radio");
    EXPECT_FALSE(m_proxy.configuration().apply);
    f.PortTextBox->setText(QStringLiteral("8080"));
    EXPECT_TRUE(run.panel->btnSetClient_OKClick());
    EXPECT_TRUE(m_proxy.configuration().apply);
}

TEST_F(SettingsTest, AValueOfTheWrongTypeCostsOnlyItself)
{
    // BGImg as a dword and Address as hex bytes are of the wrong type; each is reported by name
    // and treated as absent, while savePath loads and AppUID, which the panel does not use, is
    // left alone.
    writeHive("[HKEY_CURRENT_USER\\Software\\Lumbra]\r\n\"BGImg\"=dword:00000010\r\n"
              "\"savePath\"=\"/srv/songs\"\r\n\"AppUID\"=\"abc\"\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Lumbra\\Proxy]\r\n\"Address\"=hex:01,02\r\n\"Port\"=\"3128\"\r\n\r\n");
    testing::internal::CaptureStderr();
    auto& run = start();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("BGImg"), std::string::npos) << said;
    EXPECT_NE(said.find("Address"), std::string::npos) << said;
    // The unreadable BGImg falls back to the program folder's picture.
    EXPECT_EQ(run.form().pnFmPlay->fillMode(), scene::FillMode::Picture);
    EXPECT_EQ(settings::savePath, QStringLiteral("/srv/songs"));
    // With its address unreadable the proxy box stays off, though the port is valid.
    EXPECT_FALSE(run.form().IsUseProxy->isChecked());
    ASSERT_TRUE(run.panel->btnSetClient_OKClick());
    // OK writes the panel's own values without removing other values under the same key.
    EXPECT_EQ(typed(lumbraKey, "AppUID"), "abc") << "a value written from outside survives OK";
    EXPECT_EQ(typed(lumbraKey, savePathValue), "/srv/songs");
}

TEST_F(SettingsTest, AnUnreadableHiveIsNeitherLostNorOverwritten)
{
    // A hive the program cannot read: here a folder where the file should be.
    std::filesystem::create_directories(m_locations.userHive);
    testing::internal::CaptureStderr();
    auto& run = start();
    EXPECT_EQ(run.form().saveText->text(), documents());
    // Start still falls back to the documents folder; OK then cannot write over the folder,
    // returns false, reports not saved, and leaves the folder in place.
    EXPECT_FALSE(run.panel->btnSetClient_OKClick()) << "the write fails and the panel stays open";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("not saved"), std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_directory(m_locations.userHive));
}

TEST_F(SettingsTest, AnUnwritableConfigFolderStillStarts)
{
    // The configuration folder cannot be made: a file stands where it belongs.
    std::filesystem::create_directories(m_locations.userHive.parent_path().parent_path());
    // A plain file takes the name of the config folder, so the folder for the hives cannot be
    // created.
    std::ofstream(m_locations.userHive.parent_path()) << "not a folder";
    testing::internal::CaptureStderr();
    auto& run = start();
    const std::string said = testing::internal::GetCapturedStderr();
    // Start reports that the folder cannot be made and still loads defaults: documents for
    // downloads and the picture background.
    EXPECT_NE(said.find("cannot be made"), std::string::npos) << said;
    EXPECT_EQ(run.form().saveText->text(), documents()) << "downloads still have a folder";
    EXPECT_EQ(settings::savePath, documents());
    EXPECT_EQ(run.form().pnFmPlay->fillMode(), scene::FillMode::Picture);
}

}  // namespace
}  // namespace settings_test
