#include "app/CommandLog.h"

#include "app/WindowPlace.h"

#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace tolvik {

TCommandLog::TCommandLog(QWidget& owner) : QWidget(nullptr, Qt::Window), Owner(owner) {
    setWindowTitle(QStringLiteral("Command log"));
    auto* layout = new QVBoxLayout(this);
    Text = new QPlainTextEdit(this);
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(Text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    SaveButton = new QPushButton(QStringLiteral("Save as text..."), this);
    buttons->addWidget(SaveButton);
    layout->addLayout(buttons);
    connect(SaveButton, &QPushButton::clicked, this, &TCommandLog::SaveAs);
    resize(720, 300);
}

void TCommandLog::showEvent(QShowEvent* event) {
    KeepAbove(*this, Owner);
    QWidget::showEvent(event);
}

void TCommandLog::Add(const QString& clock, const QString& command, const QString& chip,
                      const QString& time, const QString& result) {
    QString line = clock + QStringLiteral("  ") + command + QStringLiteral("  ") + chip;
    if (!time.isEmpty())
        line += QStringLiteral("  ") + time;
    if (!result.isEmpty())
        line += QStringLiteral("  ") + QString(result).replace(QLatin1Char('\n'), QStringLiteral(" / "));
    Entries << line;
    Text->appendPlainText(line);
}

bool TCommandLog::SaveTo(const QString& path, QString* error) const {
    // Written whole or not at all: an old log of that name is not cut short.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    for (const QString& line : Entries)
        file.write((line + QLatin1Char('\n')).toUtf8());
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void TCommandLog::SaveAs() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the log"), QString(),
                                                      QStringLiteral("Text (*.txt);;All  files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveTo(path, &error))
        QMessageBox::warning(this, QStringLiteral("TOLVIK"), path + QStringLiteral(": ") + error);
}

} // namespace tolvik
