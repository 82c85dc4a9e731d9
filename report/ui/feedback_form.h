// The feedback popup of the player panel: a ready-made suggestion to start from, the contact box's
// placeholder, and one anonymous comment sent in the background when the user confirms.
#pragma once

#include "report/reports.h"
#include "mainwindow/main_form.h"

#include <QString>

#include <memory>
#include <string>

namespace report {

class FeedbackForm {
public:
    // Without sources the reports go where the environment says (defaultReportSources at sending).
    explicit FeedbackForm(mainwindow::MainForm& form, std::shared_ptr<ReportSources> sources = {});

    // Refills the suggestion, asks modally, and sends the two texts when the user confirms.
    void btnFmPlay_SuggestClick();
    // The secondary-button way in: the same popup, nothing refilled, and nothing sent either way.
    void btnFmPlay_SuggestContextClick();

    void mmoNoEnterFocus();
    void mmoNoKillFocus();

private:
    mainwindow::MainForm& f;
    std::shared_ptr<ReportSources> m_sources;
};

// A memo's lines run together: each line followed by a line break, then every line break removed.
std::string memoTextForReport(const QString& memoText);

}  // namespace report
