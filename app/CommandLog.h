#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QShowEvent;

namespace tolvik {

// Every command of the session with its result, its time and the chip it
// was given, one line each, newest last: a window of its own opened from
// View, kept until the program ends and savable as plain text.
class TCommandLog final : public QWidget {
    Q_OBJECT

public:
    explicit TCommandLog(QWidget& owner);

    // "01:02:03  Erase + Program + Verify  PIC16F877, LPT 1  1.2 s  Down load data ..."
    void Add(const QString& clock, const QString& command, const QString& chip,
             const QString& time, const QString& result);
    QStringList Lines() const { return Entries; }
    // The log as text into the file; false with the reason in *error.
    bool SaveTo(const QString& path, QString* error) const;
    // Asks where, then saves; a failure is said in a message.
    void SaveAs();

    QPlainTextEdit* Text = nullptr;
    QPushButton* SaveButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget& Owner;
    QStringList Entries;
};

} // namespace tolvik
