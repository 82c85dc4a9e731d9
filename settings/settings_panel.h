// The settings panel's handlers on the main window's elements: loading the stored settings at
// start-up, the panel's clicks, and OK (store and apply) and Cancel (leave).
#pragma once

#include "scene/form_loader.h"
#include "mainwindow/main_form.h"
#include "settings/settings_store.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <initializer_list>

namespace mainwindow { class PanelTransitions; }
namespace platform { class FolderChooser; }
namespace scene {
class Element;
class Label;
class Rectangle;
}

namespace settings {

class PageProxy;
class PasswordVault;

class SettingsPanel : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::Registry& registry;
        PasswordVault& vault;
        PageProxy& proxy;
        platform::FolderChooser& folders;
        mainwindow::PanelTransitions& transitions;
        QString programFolder;              // with a trailing "/"
        std::filesystem::path executable;   // what the start-with-session entry starts
    };

    SettingsPanel(mainwindow::MainForm& form, Services services, QObject* parent = nullptr);

    // The skin pictures, then the stored settings, each applied. Never throws: a setting that cannot
    // be read or applied is said on stderr and the others still load.
    void InitSet();

    void IsAutoStartClick();
    // `sender` is the clicked colour swatch.
    void Rectangle10Click(scene::Element& sender);
    void bg_year_2014Click();
    void btnOpenDirClick();
    // Stores and applies, then leaves the panel. Stops at the first write that fails, and before
    // leaving when the proxy port is no number; both are said on stderr and the panel stays open.
    // Returns whether the panel was left.
    bool btnSetClient_OKClick();
    void btnSetClient_EscClick();
    // Hands the proxy fields to the hidden page's proxy. A port that is no number from 1 to 65535
    // changes nothing in force and returns false.
    bool SetNetproxy(bool IsUseProxy);

    // The handlers by the names the form binds them with.
    scene::HandlerMap handlers();

    TSets userSets;

    // The line under the proxy fields that says the password lasts for this run only.
    scene::Label* proxyNotice() const { return m_notice; }

private:
    // The picture background is decoded once for all targets.
    void applyBackground(std::initializer_list<scene::Rectangle*> targets, const QString& img);
    QString loadPassword(const StoredSettings& stored);
    void showNotice(bool sessionOnly);

    mainwindow::MainForm& f;
    Services m_services;
    SettingsStore m_store;
    scene::Label* m_notice = nullptr;
};

}  // namespace settings
