/*
 * Connects the settings panel's form controls to the hive, the secret service and the hidden
 * page's proxy. InitSet reads everything through SettingsStore::load, fills the controls, takes
 * the proxy password from PasswordVault and hands the proxy to PageProxy through SetNetproxy. The
 * click handlers change only userSets, the preview and the form fields. OK writes the start entry,
 * then the appearance, then the proxy key, each through the store, and starts a background vault
 * job. It then applies the proxy and leaves through PanelTransitions. The notice label follows the
 * vault's sessionOnlyChanged signal for the panel's whole life.
 */
#include "settings/settings_panel.h"

#include "platform/desktop.h"
#include "scene/kinds.h"
#include "mainwindow/main_scene.h"
#include "mainwindow/panel_transitions.h"
#include "settings/page_proxy.h"
#include "settings/password_vault.h"
#include "settings/save_path.h"
#include "settings/settings_keys.h"

#include <iostream>

namespace settings {
namespace {

// Both empty text and the picture setting choose the picture fill; any other text is tried as a
// colour.
bool isPictureBackground(const QString& img)
{
    return img.isEmpty() || img == QString::fromUtf8(keys::pictureBackground);
}

}  // namespace

SettingsPanel::SettingsPanel(mainwindow::MainForm& form, Services services, QObject* parent)
    : QObject(parent), f(form), m_services(std::move(services)), m_store(m_services.registry)
{
    // One short line under the proxy fields; shown only while the secret service cannot be used.
    m_notice = &f.RectNet->add<scene::Label>(QStringLiteral("lbProxyPasswordNotice"));
    m_notice->setBounds(38, 205, 420, 22);
    m_notice->setHorizontalAlign(scene::TextAlign::Near);
    m_notice->setTextColor(QColor::fromRgba(0xFFC0392B));
    m_notice->setText(PasswordVault::sessionOnlyNotice());
    m_notice->setVisible(false);
    // Connect first and then show the current state, so a change of the vault's mode between the
    // two steps is not lost.
    connect(&m_services.vault, &PasswordVault::sessionOnlyChanged, this, &SettingsPanel::showNotice);
    showNotice(m_services.vault.sessionOnly());
    // The password is never shown in the clear.
    f.PasswordTextBox->setPassword(true);
}

void SettingsPanel::showNotice(bool sessionOnly) { m_notice->setVisible(sessionOnly); }

void SettingsPanel::applyBackground(std::initializer_list<scene::Rectangle*> targets, const QString& img)
{
    if (isPictureBackground(img)) {
        // Picture fill; a missing or broken file leaves the picture each fill has.
        scene::Picture picture;
        // The file path is programFolder followed by a relative path, which relies on
        // programFolder ending in "/".
        const bool loaded =
            picture.loadFromFile(m_services.programFolder + QString::fromUtf8(keys::pictureBackgroundFile));
        for (scene::Rectangle* target : targets)
            target->setFillPicture(loaded ? picture : target->fillPicture(), target->fillWrap());
        return;
    }
    for (scene::Rectangle* target : targets) {
        // A text that is no colour is reported once for each target, so OK can print the same
        // message twice.
        if (!target->setFillColorText(img)) {
            std::cerr << "settings: the background \"" << img.toStdString()
                      << "\" is no #AARRGGBB colour; the background stays as it is\n";
        }
    }
}

QString SettingsPanel::loadPassword(const StoredSettings& stored)
{
    auto& vault = m_services.vault;
    // A password left in the hive wins over the secret service. After writeNow, vault.password()
    // holds that password even when the service refused it, because the vault keeps it for this
    // run.
    if (!stored.proxy.password.isEmpty()) {
        // A password brought over in the hive moves into the secret service; without one it stays
        // where it is until a later start can move it.
        if (vault.writeNow(stored.proxy.password).stored)
            m_store.forgetStoredPassword();
        return vault.password();
    }
    // No stored address means no proxy, so start-up does not ask the secret service or wait up to
    // the vault's limit.
    if (stored.proxy.address.isEmpty())
        return {};
    return vault.readNow().password;
}

void SettingsPanel::InitSet()
{
    mainwindow::loadSkin(f, m_services.programFolder);
    const StoredSettings stored = m_store.load();

    userSets.isAuto = stored.isAuto;
    f.IsAutoStart->setChecked(userSets.isAuto);

    userSets.img = stored.background.text;
    // The background is applied only when its key opened; unlike OK, this also paints the preview
    // rectangle.
    if (stored.background.opened)
        applyBackground({f.pnFmPlay, f.pnFmList, f.RectangleDemo}, userSets.img);

    // Also when the key could not be opened: the form's own text is no folder of this system.
    savePath = stored.downloadFolder();
    f.saveText->setText(savePath);

    // Called before the address check, so a hive password moves to the secret service even without
    // an address.
    const QString password = loadPassword(stored);
    // Without a stored address the proxy controls keep the form's own texts and check state.
    if (!stored.proxy.address.isEmpty()) {
        f.IsUseProxy->setChecked(true);
        f.AddressTextBox->setText(stored.proxy.address);
        f.PortTextBox->setText(stored.proxy.port);
        f.UserTextBox->setText(stored.proxy.user);
        f.PasswordTextBox->setText(password);
    }
    // A bad port costs only the proxy: the rest of the start-up goes on.
    SetNetproxy(f.IsUseProxy->isChecked());
}

void SettingsPanel::IsAutoStartClick()
{
    // The box raises its click before it flips.
    userSets.isAuto = !f.IsAutoStart->isChecked();
}

void SettingsPanel::Rectangle10Click(scene::Element& sender)
{
    auto* swatch = dynamic_cast<scene::Rectangle*>(&sender);
    if (!swatch)
        return;
    // The swatch's colour text becomes the pending background; only the preview changes until OK.
    userSets.img = swatch->fillColorText();
    f.RectangleDemo->setFillColorText(userSets.img);
}

void SettingsPanel::bg_year_2014Click()
{
    userSets.img = QString::fromUtf8(keys::pictureBackground);
    applyBackground({f.RectangleDemo}, userSets.img);
}

void SettingsPanel::btnOpenDirClick()
{
    // A cancelled chooser leaves the field as it was; the text becomes savePath only on OK.
    if (const auto chosen = m_services.folders.choose("选择音乐文件下载目录", ""))
        f.saveText->setText(QString::fromStdString(*chosen));
}

bool SettingsPanel::btnSetClient_OKClick()
{
    try {
        // A throw here or in the following writes leaves the earlier writes stored and skips the
        // rest, including the vault job.
        m_store.writeAutoStart(userSets.isAuto, m_services.executable);
        // The panels' background and savePath change before writeAppearance, so they stay changed
        // even if that write throws.
        applyBackground({f.pnFmPlay, f.pnFmList}, userSets.img);
        savePath = f.saveText->text();
        m_store.writeAppearance(userSets.img, f.saveText->text());
        const bool useProxy = f.IsUseProxy->isChecked();
        const ProxyFields fields{f.AddressTextBox->text(), f.PortTextBox->text(), f.UserTextBox->text(),
                                 f.PasswordTextBox->text()};
        m_store.writeProxy(useProxy, fields);
        // In the background: the window keeps working while the secret service answers.
        if (useProxy)
            m_services.vault.write(fields.password, {});
        else
            m_services.vault.remove({});
    } catch (const std::exception& error) {
        std::cerr << "settings: not saved: " << error.what() << '\n';
        return false;
    }
    // Reached only after every write succeeded, so a bad port leaves the hive updated but the
    // panel open.
    if (!SetNetproxy(f.IsUseProxy->isChecked()))
        return false;
    btnSetClient_EscClick();
    return true;
}

void SettingsPanel::btnSetClient_EscClick() { m_services.transitions.btnSetClient_EscClick(); }

bool SettingsPanel::SetNetproxy(bool IsUseProxy)
{
    auto& proxy = m_services.proxy;
    // Turning the proxy off clears only apply and keeps the address and credentials already in
    // force.
    if (!IsUseProxy) {
        auto configuration = proxy.configuration();
        configuration.apply = false;
        proxy.apply(configuration);
        return true;
    }
    // The port is checked before anything is applied; for example, "8o80" leaves the earlier proxy
    // in force.
    const auto port = parsePort(f.PortTextBox->text());
    if (!port) {
        std::cerr << "proxy: the port \"" << f.PortTextBox->text().toStdString()
                  << "\" is no number from 1 to 65535; the proxy setting in force stays\n";
        return false;
    }
    proxy.apply({true, f.AddressTextBox->text(), *port, f.UserTextBox->text(), f.PasswordTextBox->text()});
    return true;
}

scene::HandlerMap SettingsPanel::handlers()
{
    // The boolean from btnSetClient_OKClick is dropped here; a failure shows only on stderr and in
    // the panel staying open.
    return {
        {QStringLiteral("IsAutoStartClick"), [this](scene::Element&) { IsAutoStartClick(); }},
        {QStringLiteral("Rectangle10Click"), [this](scene::Element& sender) { Rectangle10Click(sender); }},
        {QStringLiteral("bg_year_2014Click"), [this](scene::Element&) { bg_year_2014Click(); }},
        {QStringLiteral("btnOpenDirClick"), [this](scene::Element&) { btnOpenDirClick(); }},
        {QStringLiteral("btnSetClient_OKClick"), [this](scene::Element&) { btnSetClient_OKClick(); }},
        {QStringLiteral("btnSetClient_EscClick"), [this](scene::Element&) { btnSetClient_EscClick(); }},
    };
}

}  // namespace settings
