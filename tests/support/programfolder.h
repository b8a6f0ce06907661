#pragma once
// A temporary program folder with copies of the shipped data files, plus recorders for the
// modal dialogs and desktop handlers that tests must not block on.
#include "app/window/frminterface.h"
#include "platform/modal.h"
#include "platform/shell.h"
#include "support/shippedfiles.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <functional>

class ProgramFolder : public ShippedFiles
{
public:
    // Makes the copy the program folder.
    ProgramFolder()
    {
        TfrmInterface::SetProgramFolder(folder());
        SetModalRunner([this](QDialog *d) {
            record(*d);
            answerQuestion(*d);
            return 1;
        });
        SetShellHandler([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    ~ProgramFolder()
    {
        SetModalRunner(nullptr);
        SetShellHandler(nullptr);
        TfrmInterface::SetProgramFolder(QString());
    }

    // Keeps the labels of a dialog that was shown, and the dialog while it lives.
    void record(QDialog &d)
    {
        QStringList texts;
        for (const QLabel *l : d.findChildren<QLabel *>())
            texts << l->text();
        dialogs << texts.join(QLatin1Char('|'));
        m_lastShown = &d;
    }
    // The last dialog shown, when it is a D and still there (as a dialog kept for reuse is).
    template <typename D> D *lastShown() const { return qobject_cast<D *>(m_lastShown.data()); }
    // A Yes/No question is answered with its button: Yes when `questionsYes` is set, else No.
    void answerQuestion(QDialog &d) const
    {
        if (auto *box = qobject_cast<QMessageBox *>(&d))
            if (QAbstractButton *button = box->button(questionsYes ? QMessageBox::Yes : QMessageBox::No))
                button->click();
    }
    // File dialogs take the name `answer` gives them (empty: the user cancels); the other
    // dialogs are recorded and closed.
    void answerFileDialogs(std::function<QString(QFileDialog &)> answer)
    {
        SetModalRunner([this, answer = std::move(answer)](QDialog *d) {
            if (auto *files = qobject_cast<QFileDialog *>(d)) {
                const QString name = answer(*files);
                if (name.isEmpty())
                    return int(QDialog::Rejected);
                files->selectFile(name);
                return int(QDialog::Accepted);
            }
            record(*d);
            answerQuestion(*d);
            return 1;
        });
    }

    bool questionsYes = false;
    QStringList dialogs; // label texts of every modal dialog shown
    QList<QUrl> opened;  // what was handed to the desktop

private:
    QPointer<QDialog> m_lastShown;
};
