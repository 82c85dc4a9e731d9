#include "report/ui/feedback_form.h"

#include "report/feedback.h"
#include "report/report_threads.h"

#include <QRegularExpression>
#include <QStringList>

namespace report {

namespace {

constexpr int kConfirmed = 1;

QString placeholder()
{
    return QString::fromUtf8(kContactPlaceholder.data(), qsizetype(kContactPlaceholder.size()));
}

}  // namespace

std::string memoTextForReport(const QString& memoText)
{
    // A memo's Lines: a trailing line break ends the last line rather than starting an empty one.
    QStringList lines = memoText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return StripLineBreaks(text.toStdString());
}

FeedbackForm::FeedbackForm(mainwindow::MainForm& form, std::shared_ptr<ReportSources> sources)
    : f(form), m_sources(std::move(sources))
{
}

void FeedbackForm::btnFmPlay_SuggestClick()
{
    const std::string_view suggestion = randomSuggestion();
    f.mmoSuggest->setText(QString::fromUtf8(suggestion.data(), qsizetype(suggestion.size())));
    if (f.MessagePopup1->showModal() != kConfirmed)
        return;
    std::string suggest = memoTextForReport(f.mmoSuggest->text());
    std::string contact = memoTextForReport(f.mmoNo->text());
    TSendSuggest::Create(std::move(contact), std::move(suggest),
                         m_sources ? *m_sources : defaultReportSources());
}

void FeedbackForm::btnFmPlay_SuggestContextClick()
{
    // Opened this way no handler waits for the answer, so confirming only closes the popup.
    f.MessagePopup1->showModal();
}

void FeedbackForm::mmoNoEnterFocus()
{
    if (f.mmoNo->text() == placeholder())
        f.mmoNo->setText(QString());
}

void FeedbackForm::mmoNoKillFocus()
{
    if (f.mmoNo->text().isEmpty())
        f.mmoNo->setText(placeholder());
}

}  // namespace report
