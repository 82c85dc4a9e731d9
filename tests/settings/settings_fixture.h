// A user account of its own for each test: hive files, autostart folder and documents folder in a
// temporary folder, the main window's real element tree, and the settings panel on it.
#pragma once

#include "platform/desktop.h"
#include "platform/registry.h"
#include "mainwindow/main_scene.h"
#include "mainwindow/panel_transitions.h"
#include "settings/page_proxy.h"
#include "settings/password_vault.h"
#include "settings/settings_panel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace settings_test {

class AnsweringChooser final : public platform::FolderChooser {
public:
    std::optional<std::string> choose(std::string_view title, std::string_view) override
    {
        askedTitle = title;
        return answer;
    }
    std::optional<std::string> answer;
    std::string askedTitle;
};

// One run of the program: a fresh element tree and panel on the account's hives.
struct ProgramRun {
    std::unique_ptr<mainwindow::MainScene> scene;
    std::unique_ptr<mainwindow::PanelTransitions> transitions;
    std::unique_ptr<settings::SettingsPanel> panel;
    mainwindow::MainForm& form() { return scene->form; }
    void click(scene::Element* element) { element->click(); }
};

class SettingsTest : public testing::Test {
protected:
    SettingsTest();

    // Starts the program anew on the same account and runs InitSet.
    ProgramRun& start();
    // Where the start-with-session entry lands.
    std::filesystem::path autostartFile() const;
    QString documents() const { return m_documents; }
    std::string hiveText() const;
    std::optional<std::string> typed(std::string_view key, std::string_view value);
    // Writes a hive file by hand, as a user or another system would have left it.
    void writeHive(const std::string& body);
    // Every file under the account's folders and the home folder whose bytes contain `text`.
    QStringList filesContaining(const QString& text) const;

    QTemporaryDir m_dir;
    platform::RegistryLocations m_locations;
    std::unique_ptr<platform::Registry> m_registry;
    QString m_documents;
    QString m_programFolder;
    std::filesystem::path m_executable;
    AnsweringChooser m_chooser;
    settings::PasswordVault m_vault{QStringLiteral("Lumbra5-test"), QStringLiteral("proxy-password")};
    settings::PageProxy m_proxy;
    std::optional<ProgramRun> m_run;
};

}  // namespace settings_test
