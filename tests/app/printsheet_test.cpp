// File > Print Settings from the menu bar: the real set-up dialog and question run offscreen,
// the file dialog answers with a fixed name, and poppler reads the written sheet back.
#include "app/dialogs/frminput.h"
#include "app/pages/pageswindow.h"
#include "platform/modal.h"
#include "platform/shell.h"
#include "ui_frminput.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(program), arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString bare(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

class PrintSheetTest : public ::testing::Test, public PagesWindow
{
protected:
    PrintSheetTest()
    {
        SetModalRunner([this](QDialog *d) {
            if (auto *files = qobject_cast<QFileDialog *>(d)) {
                ++fileDialogs;
                if (answer.isEmpty())
                    return int(QDialog::Rejected);
                files->selectFile(answer);
                return int(QDialog::Accepted);
            }
            if (!qobject_cast<TfrmInput *>(d) && !qobject_cast<QMessageBox *>(d)) {
                QStringList texts;
                for (QLabel *l : d->findChildren<QLabel *>())
                    texts << l->text();
                messages << texts.join(QLatin1Char('|'));
                return 1;
            }
            QTimer::singleShot(0, d, [this, d] {
                if (auto *input = qobject_cast<TfrmInput *>(d)) {
                    ++inputDialogs;
                    if (closeInput)
                        input->close();
                    else
                        input->ui->btnOk->click();
                } else if (auto *box = qobject_cast<QMessageBox *>(d)) {
                    questions << box->text();
                    box->button(QMessageBox::Yes)->click();
                }
            });
            return d->exec();
        });
        SetShellHandler([this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    ~PrintSheetTest() override
    {
        SetModalRunner(nullptr);
        SetShellHandler(nullptr);
    }
    // The demonstration model of the version menu with the most pages.
    void showLargestDemo()
    {
        QAction *largest = nullptr;
        int most = 0;
        for (QAction *item : w->ui->Version1->actions()) {
            if (item->objectName() != QLatin1String("VersionItem"))
                continue;
            item->trigger();
            if (w->FVersion.tab > most) {
                most = w->FVersion.tab;
                largest = item;
            }
        }
        ASSERT_TRUE(largest);
        largest->trigger();
    }
    void printFromMenu()
    {
        ASSERT_TRUE(w->menuBar()->actions().contains(w->ui->File1->menuAction()));
        ASSERT_TRUE(w->ui->File1->actions().contains(w->ui->Print1));
        ASSERT_TRUE(w->ui->Print1->isEnabled());
        w->ui->Print1->trigger();
    }

    QString answer;
    bool closeInput = false;
    int fileDialogs = 0, inputDialogs = 0;
    QStringList questions, opened, messages;
};

TEST_F(PrintSheetTest, SheetOfTheLargestModelInEnglishAndChinese)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
        QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils missing (scripts/setup-deps installs it)";
    start();
    w->show();
    showLargestDemo();
    ASSERT_GT(w->FVersion.tab, 0);

    for (TUiLanguage language : {ulEnglish, ulChinese}) {
        SCOPED_TRACE(int(language));
        w->SetUiLanguage(language);
        const QString name = QStringLiteral("sheet%1.pdf").arg(int(language));
        answer = folder.path(name);
        opened.clear();
        printFromMenu();
        ASSERT_TRUE(folder.read(name).startsWith("%PDF-"));
        EXPECT_EQ(opened, QStringList{answer});
        EXPECT_FALSE(w->FCaptureMode);
        EXPECT_FALSE(w->FGraphForm);

        const QString text = bare(run("pdftotext", {answer, "-"}));
        EXPECT_TRUE(text.contains(bare(w->CommonText("export_title", "Setup Sheet")))) << text.toStdString();
        EXPECT_TRUE(text.contains(bare(w->CommonText("export_version", "Written by Quendral"))))
            << text.toStdString();
        const QString page1 = w->FVersion.tabs[0]._ename;
        if (language == ulEnglish) {
            EXPECT_TRUE(text.contains(bare(page1))) << text.toStdString();
        }
        // Rendered whole, in the sheet's proportions.
        const QString info = run("pdfinfo", {answer});
        EXPECT_TRUE(info.contains("2479 x 3508")) << info.toStdString();
        EXPECT_EQ(run("pdftoppm", {"-r", "4", "-png", answer, folder.path("render")}), QString());
        EXPECT_TRUE(QFileInfo(folder.path("render-1.png")).size() > 0 ||
                    QFileInfo(folder.path("render-01.png")).size() > 0);
    }
}

TEST_F(PrintSheetTest, CancelWritesNothing)
{
    start();
    w->show();
    showLargestDemo();
    answer.clear(); // the file dialog cancelled
    printFromMenu();
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(inputDialogs, 0);

    // The set-up dialog closed by its title bar: no sheet, an earlier one left as it was.
    answer = folder.path("sheet.pdf");
    folder.write("sheet.pdf", "earlier");
    closeInput = true;
    printFromMenu();
    EXPECT_EQ(inputDialogs, 1);
    EXPECT_EQ(folder.read("sheet.pdf"), "earlier");
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PrintSheetTest, AFailedWriteIsReportedAndKeepsNoFile)
{
    start();
    w->show();
    showLargestDemo();
    answer = folder.path("missing/sheet.pdf");
    printFromMenu();
    EXPECT_FALSE(QFileInfo::exists(answer));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages.join('\n').contains("could not be saved")) << messages.join('\n').toStdString();
    EXPECT_TRUE(questions.isEmpty());
}

} // namespace
