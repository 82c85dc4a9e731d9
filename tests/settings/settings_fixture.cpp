/*
 * Builds a throwaway user account in a temporary folder for each test and starts the settings
 * panel on it. The constructor lays out a documents folder and a program folder holding a 4×3
 * background picture, points the hive files and autostart folder under a fake .config, and clears
 * the vault's stored password. start() discards the previous run and builds a new scene,
 * transitions and panel wired to the same registry, vault, proxy page and chooser, so only state
 * held in those shared members carries over from one run to the next. The remaining helpers read
 * the hive back, write one by hand, or search files for a string.
 */
#include "tests/settings/settings_fixture.h"

#include "scene/form_loader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include <fstream>
#include <sstream>

namespace settings_test {

SettingsTest::SettingsTest()
{
    const QString root = m_dir.path();
    // The blank and non-ASCII letters in both folder names check that paths pass through the
    // program unchanged.
    m_documents = root + QStringLiteral("/home/我的 文档");
    QDir().mkpath(m_documents);
    m_programFolder = root + QStringLiteral("/opt/Lumbra 5/");
    QDir().mkpath(m_programFolder + QStringLiteral("skin/bg"));
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    picture.save(m_programFolder + QStringLiteral("skin/bg/year_2014.png"));
    m_executable = (m_programFolder + QStringLiteral("Lumbra5")).toStdString();

    const std::filesystem::path config = (root + QStringLiteral("/home/.config")).toStdString();
    m_locations.userHive = config / "lumbra" / "user.reg";
    m_locations.machineHive = config / "lumbra" / "machine.reg";
    m_locations.autostartDir = config / "autostart";
    // Only the name DOCUMENTS resolves to a folder; every other name yields an empty string.
    m_locations.userDir = [documents = m_documents.toStdString()](std::string_view name) {
        return name == "DOCUMENTS" ? documents : std::string();
    };
    m_registry = platform::makeHiveRegistry(m_locations);
    // A password left from an earlier test run must not leak into this one.
    m_vault.removeNow();
}

ProgramRun& SettingsTest::start()
{
    // The old run is reset before emplace, so its panel and scene are destroyed before the new
    // ones are built.
    m_run.reset();
    m_run.emplace();
    QStringList problems;
    m_run->scene = mainwindow::loadMainScene(&problems);
    EXPECT_TRUE(m_run->scene) << problems.join(u'\n').toStdString();
    m_run->transitions = std::make_unique<mainwindow::PanelTransitions>(m_run->scene->form);
    m_run->panel = std::make_unique<settings::SettingsPanel>(
        m_run->scene->form,
        settings::SettingsPanel::Services{*m_registry, m_vault, m_proxy, m_chooser, *m_run->transitions,
                                          m_programFolder, m_executable});
    // Handlers that find no element are ignored here; the tests click elements through the panel's
    // own bindings.
    const auto unbound = scene::bindHandlers(*m_run->scene->scene.root(), m_run->scene->handlers,
                                             m_run->panel->handlers());
    Q_UNUSED(unbound);
    m_run->panel->InitSet();
    return *m_run;
}

std::filesystem::path SettingsTest::autostartFile() const { return m_locations.autostartDir / "Lumbra.desktop"; }

std::string SettingsTest::hiveText() const
{
    std::ifstream file(m_locations.userHive);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::string> SettingsTest::typed(std::string_view key, std::string_view value)
{
    return m_registry->ReadValueAsTypedText(platform::RootKey::CurrentUser, key, value);
}

void SettingsTest::writeHive(const std::string& body)
{
    std::filesystem::create_directories(m_locations.userHive.parent_path());
    // The file is replaced whole and always starts with the registry export header, so body only
    // needs to supply the keys.
    std::ofstream(m_locations.userHive) << "Windows Registry Editor Version 5.00\r\n\r\n" << body;
}

QStringList SettingsTest::filesContaining(const QString& text) const
{
    QStringList found;
    const QByteArray needle = text.toUtf8();
    QStringList folders{m_dir.path()};
    // The wrapper of the test run gives the program a home of its own; a real home is not searched.
    if (QDir::homePath().startsWith(QDir::tempPath()))
        folders << QDir::homePath();
    for (const QString& folder : folders) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // A file that cannot be opened is skipped without a word; the others are read whole
            // and searched for the UTF-8 bytes.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
                found << file.fileName();
        }
    }
    return found;
}

}  // namespace settings_test
