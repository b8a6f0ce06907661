// File > Print Settings from the menu bar: the real set-up dialog and question run offscreen,
// the file dialog answers with a fixed name, and poppler reads the written sheet back.
#include "app/dialogs/frminput.h"
#include "app/pages/pageswindow.h"
#include "app/updates/updatescontroller.h"
#include "pages/paramodel.h"
#include "platform/inifile.h"
#include "platform/modal.h"
#include "platform/shell.h"
#include "support/pagecontrols.h"
#include "support/useractions.h"
#include "ui_firmwarepage.h"
#include "ui_frminput.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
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

// A picture or a line of text on a page of the sheet, in points with y growing down.
struct SheetBox {
    QRectF rect;
    QString text; // empty for a picture
};

struct SheetContents {
    QSizeF page;
    QList<SheetBox> pictures, texts;
};

// What poppler finds on each page of the sheet and where. It writes the pictures beside the PDF.
QList<SheetContents> ReadSheet(const QString &pdf)
{
    QList<SheetContents> pages;
    QXmlStreamReader xml(run("pdftohtml", {"-xml", "-zoom", "1", "-stdout", pdf}));
    const auto number = [&xml](const char *name) { return xml.attributes().value(name).toDouble(); };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QRectF rect(number("left"), number("top"), number("width"), number("height"));
        if (xml.name() == QLatin1String("page"))
            pages.append({QSizeF(number("width"), number("height")), {}, {}});
        else if (pages.isEmpty())
            continue;
        else if (xml.name() == QLatin1String("image"))
            pages.last().pictures.append({rect, QString()});
        else if (xml.name() == QLatin1String("text"))
            pages.last().texts.append({rect, xml.readElementText(QXmlStreamReader::IncludeChildElements)});
    }
    return pages;
}

// The pixel width of every picture of the sheet, in the order they are drawn.
QList<int> PictureWidths(const QString &pdf)
{
    QList<int> widths;
    const QStringList lines = run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2))
        widths << line.split(' ', Qt::SkipEmptyParts).value(3).toInt();
    return widths;
}

// The resolution across and down of every picture of the sheet (pixels per inch as drawn).
QList<std::pair<int, int>> PictureResolutions(const QString &pdf)
{
    QList<std::pair<int, int>> ppi;
    const QStringList lines = run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.split(' ', Qt::SkipEmptyParts);
        ppi.append({columns.value(12).toInt(), columns.value(13).toInt()});
    }
    return ppi;
}

std::string Describe(const SheetBox &box)
{
    const QRectF &r = box.rect;
    return QStringLiteral("%1 (%2,%3 %4x%5)")
        .arg(box.text.isEmpty() ? QStringLiteral("picture") : box.text)
        .arg(r.left())
        .arg(r.top())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

// Every picture and line lies on the sheet; no two pictures and no two lines overlap; a
// caption touches a picture only with its descenders (it sits on the picture's top edge).
void ExpectNothingOverlaps(const SheetContents &sheet)
{
    const QRectF page(QPointF(0, 0), sheet.page);
    for (const SheetBox &box : sheet.pictures + sheet.texts)
        EXPECT_TRUE(page.contains(box.rect)) << Describe(box) << " leaves the sheet";
    for (const QList<SheetBox> *kind : {&sheet.pictures, &sheet.texts})
        for (qsizetype i = 0; i < kind->size(); ++i)
            for (qsizetype j = i + 1; j < kind->size(); ++j) {
                const QRectF common = kind->at(i).rect.intersected(kind->at(j).rect);
                EXPECT_TRUE(common.isEmpty())
                    << Describe(kind->at(i)) << " overlaps " << Describe(kind->at(j));
            }
    for (const SheetBox &text : sheet.texts)
        for (const SheetBox &picture : sheet.pictures)
            EXPECT_LE(text.rect.intersected(picture.rect).height(), text.rect.height() / 3)
                << Describe(text) << " is written over " << Describe(picture);
}

const QSizeF kA4(595, 842); // points
constexpr double kReadablePoints = 6;

// Pixel size of the smallest parameter name on a page (or a caption of the calculator).
int SmallestName(const QWidget *page)
{
    int smallest = 0;
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        const QString name = label->objectName();
        if (label->text().isEmpty() || !(name.startsWith("lItem") || name.startsWith("calcLabel")))
            continue;
        const int pixels = QFontInfo(label->font()).pixelSize();
        smallest = smallest ? std::min(smallest, pixels) : pixels;
    }
    return smallest;
}

bool HasHeader(const QString &type)
{
    return type != "AIRPLANE_ESC" && type != "AIRPLANE_ESC_HV" && type != "BOAT_ESC" &&
           !type.contains("Veltrion");
}

bool HasCalculator(const QString &type)
{
    return type == "AIRPLANE_ESC" || type == "AIRPLANE_ESC_HV";
}

// Every page of the sheet prints on A4 as it is, with nothing over another and every line and
// every parameter name on the pictures of the pages at kReadablePoints or more, each picture
// taken at twice the screen resolution. `names`: the captions of the pages and curve editors.
void ExpectReadableOnA4(const TfrmInterface &w, const QString &pdf, const QStringList &names)
{
    const QList<SheetContents> sheet = ReadSheet(pdf);
    ASSERT_FALSE(sheet.isEmpty());
    QList<SheetBox> pictures;
    for (const SheetContents &page : sheet) {
        EXPECT_EQ(page.page, kA4);
        ExpectNothingOverlaps(page);
        for (const SheetBox &text : page.texts)
            EXPECT_GE(text.rect.height() * kA4.height() / page.page.height(), kReadablePoints)
                << Describe(text) << " is too small to read";
        for (const SheetBox &picture : page.pictures)
            pictures << SheetBox{QRectF(picture.rect.topLeft() * kA4.height() / page.page.height(),
                                        picture.rect.size() * kA4.height() / page.page.height()),
                                 picture.text};
    }
    const QString type = w.session().deviceType();
    const bool header = HasHeader(type), calculator = HasCalculator(type);
    ASSERT_EQ(pictures.size(), int(header) + names.size() + int(calculator));
    const QList<int> widths = PictureWidths(pdf);
    ASSERT_EQ(widths.size(), pictures.size());
    // Each picture keeps the proportions of the window it shows.
    for (const auto &[across, down] : PictureResolutions(pdf)) {
        EXPECT_GT(across, 0);
        EXPECT_NEAR(across, down, 1) << "a picture drawn at " << across << " x " << down << " ppi";
    }

    // The pictures of the pages, and the calculator's last of all.
    QList<std::pair<int, const QWidget *>> pages;
    for (int n = 1; n <= w.pages().version().tab; ++n)
        pages.append({int(header) + n - 1, w.pages().page(n)});
    if (calculator)
        pages.append({int(pictures.size()) - 1, w.calculator().page()});
    const int screenWidth = w.ui->Panel3->width();
    for (const auto &[index, page] : pages) {
        const double pointsPerPixel = pictures[index].rect.width() / screenWidth;
        const int smallest = SmallestName(page);
        if (smallest > 0) {
            EXPECT_GE(smallest * pointsPerPixel, kReadablePoints)
                << page->objectName().toStdString() << ": " << Describe(pictures[index]);
        }
        EXPECT_EQ(widths[index], 2 * screenWidth) << page->objectName().toStdString();
    }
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
                    if (onInput)
                        onInput(input);
                    else if (closeInput)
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
            if (w->pages().version().tab > most) {
                most = w->pages().version().tab;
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
    std::function<void(TfrmInput *)> onInput; // the user's part in the set-up dialog
    int fileDialogs = 0, inputDialogs = 0;
    QStringList questions, opened, messages;
};

// The first parameter with a curve editor of the model's pages.
int FirstCurveOnThePages(const TfrmInterface &w)
{
    const VERSION &m = w.pages().version();
    for (int k = 0; k < m.item; ++k)
        if ((m.items[size_t(k)]._mode == imTableGraph || m.items[size_t(k)]._mode == imCurveGraph) &&
            w.pages().itemControls(k).companion)
            return k;
    return -1;
}

// Names in the interface language of the pages and of the curve and table parameters on
// them: the captions the sheet should carry.
QStringList Captions(const TfrmInterface &w, TUiLanguage language)
{
    QStringList names;
    for (int n = 0; n < w.pages().version().tab; ++n) {
        const TTabPage &page = w.pages().version().tabs[size_t(n)];
        names << ByLanguage(language, page._cname, page._ename, page._dname, page._jname);
        for (const GroupEntry &entry : ParseGroupList(page._group)) {
            if (entry.groupBox || entry.index < 0 || entry.index >= w.pages().version().item)
                continue;
            const ITEM &item = w.pages().version().items[size_t(entry.index)];
            if (item._mode == imTableGraph || item._mode == imCurveGraph)
                names << ByLanguage(language, item._cname, item._ename, item._dname, item._jname);
        }
    }
    return names;
}

TEST_F(PrintSheetTest, SheetOfTheLargestModelInEveryLanguage)
{
    for (const char *tool : {"pdftotext", "pdftoppm", "pdftohtml", "pdfinfo"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << "poppler-utils missing (scripts/setup-deps installs it)";
    start();
    w->show();
    showLargestDemo();
    ASSERT_GT(w->pages().version().tab, 0);

    const struct {
        TUiLanguage language;
        QAction *item;
    } languages[] = {{ulEnglish, w->ui->English1},
                     {ulChinese, w->ui->Chinese1},
                     {ulGerman, w->ui->German1},
                     {ulJapanese, w->ui->Japanese1}};
    for (const auto &[language, item] : languages) {
        SCOPED_TRACE(int(language));
        item->trigger();
        const QString name = QStringLiteral("sheet%1.pdf").arg(int(language));
        answer = folder.path(name);
        opened.clear();
        printFromMenu();
        ASSERT_TRUE(folder.read(name).startsWith("%PDF-"));
        EXPECT_EQ(opened, QStringList{answer});
        EXPECT_FALSE(w->pages().graphForm());
        // The sheet's capture has ended: a curve editor opened from the pages runs as a dialog
        // again, and is not left open.
        const int curve = FirstCurveOnThePages(*w);
        ASSERT_GE(curve, 0);
        bool ran = false;
        user::whenShown<QDialog>([](QDialog &editor) { editor.close(); }, &ran);
        w->pages().EditItemText(curve);
        EXPECT_TRUE(ran);
        EXPECT_FALSE(w->pages().graphForm());

        // Every caption in the interface language, in a font that shows it.
        // Read line by line: the wide Latin letters of the CJK fonts would split a line into columns.
        const QString text = bare(run("pdftotext", {"-layout", answer, "-"}));
        QStringList expected = Captions(*w, language);
        ASSERT_GT(expected.size(), w->pages().version().tab) << "the model shows no curve editor";
        expected << w->texts().CommonText("export_title", "Setup Sheet")
                 << w->texts()
                        .CommonText("export_version", "Written by Quendral %1")
                        .arg(w->updates().localProgramVersion());
        for (const QString &caption : expected)
            EXPECT_TRUE(text.contains(bare(caption)))
                << caption.toStdString() << " not in " << text.toStdString();

        // The header, one picture per page and per editor, all on the sheet, none over another.
        ExpectReadableOnA4(*w, answer, Captions(*w, language));

        EXPECT_EQ(run("pdftoppm", {"-r", "4", "-png", answer, folder.path("render")}), QString());
        EXPECT_TRUE(QFileInfo(folder.path("render-1.png")).size() > 0 ||
                    QFileInfo(folder.path("render-01.png")).size() > 0);
    }
}

TEST_F(PrintSheetTest, EveryDemonstrationModelPrintsReadablyOnA4)
{
    for (const char *tool : {"pdftohtml", "pdfimages"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << "poppler-utils missing (scripts/setup-deps installs it)";
    start();
    w->show();
    const QStringList shipped = IniFile(QStringLiteral(QUENDRAL_DATA_DIR "/lang.ini")).sections();
    int printed = 0;
    for (QAction *model : w->ui->Version1->actions()) {
        if (model->objectName() != QLatin1String("VersionItem") ||
            !shipped.contains(model->data().toString()))
            continue;
        model->trigger();
        SCOPED_TRACE(w->session().deviceType().toStdString());
        if (w->pages().version().tab < 1)
            continue;
        answer = folder.path(QStringLiteral("model%1.pdf").arg(printed++));
        printFromMenu();
        ExpectReadableOnA4(*w, answer, Captions(*w, ulEnglish));
    }
    EXPECT_GE(printed, 3);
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

// No desktop handler takes the document: Help, Revision History and the sheet's "Open it
// now?" name what could not be opened, in the log and the message dialog.
TEST_F(PrintSheetTest, WhatTheDesktopCannotOpenIsNamed)
{
    // A relative history name is looked up in the current folder first: here an empty one of
    // the test's own, wherever the suite was started.
    QTemporaryDir elsewhere;
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const auto back = qScopeGuard([&started] { QDir::setCurrent(started); });
    start();
    w->show();
    showLargestDemo();
    QList<QUrl> handed;
    SetShellHandler([&handed](const QUrl &url) {
        handed << url;
        return false;
    });
    answer = folder.path("sheet.pdf");
    const struct {
        const char *what;
        QStringList menu;
        QString path;
        bool missing; // the document is gone before the menu item is chosen
    } cases[] = {
        {"help", {"Help(H)", "Help(H)..."}, folder.path("help/help_en.html"), false},
        {"history", {"Help(H)", "Revision History(R)..."}, folder.path("help/history.html"), false},
        {"sheet", {"File", "Print Settings"}, folder.path("sheet.pdf"), false},
        {"missing history", {"Help(H)", "Revision History(R)..."}, folder.path("help/history.html"), true},
    };
    for (const auto &c : cases) {
        if (c.missing)
            QFile::remove(c.path);
        handed.clear();
        messages.clear();
        w->firmware().form().eMessage->clear();
        QAction *item = user::menuItem(w->menuBar(), c.menu);
        ASSERT_NE(item, nullptr) << c.what;
        item->trigger();
        const QString shown = QDir::toNativeSeparators(c.path);
        EXPECT_EQ(handed, c.missing ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(c.path)}) << c.what;
        ASSERT_EQ(messages.size(), 1) << c.what;
        EXPECT_TRUE(messages[0].contains("Could not open: " + shown)) << messages[0].toStdString();
        EXPECT_TRUE(page::LogText(*w).contains(shown)) << c.what;
    }
}

// "Other" chosen in the rotor box and a value typed: the next sheet's dialog shows it again.
TEST_F(PrintSheetTest, ATypedRotorComesBackInTheNextSheet)
{
    start();
    w->show();
    showLargestDemo();
    answer = folder.path("sheet.pdf");
    onInput = [](TfrmInput *d) {
        QComboBox *rotor = d->ui->eRotor;
        rotor->setFocus();
        user::pressKey(rotor, Qt::Key_End); // "Other", the last entry
        ASSERT_TRUE(rotor->isEditable());
        rotor->lineEdit()->selectAll();
        user::type(rotor->lineEdit(), "Custom 12.1mm");
        user::click(d->ui->btnOk);
    };
    printFromMenu();
    ASSERT_EQ(inputDialogs, 1);

    QString rotorShown;
    bool rotorEditable = true;
    onInput = [&](TfrmInput *d) {
        rotorShown = d->ui->eRotor->currentText();
        rotorEditable = d->ui->eRotor->isEditable();
        user::click(d->ui->btnOk);
    };
    printFromMenu();
    ASSERT_EQ(inputDialogs, 2);
    EXPECT_EQ(rotorShown, "Custom 12.1mm");
    EXPECT_FALSE(rotorEditable);

    // A listed rotor chosen later replaces the typed one.
    onInput = [](TfrmInput *d) {
        d->ui->eRotor->setFocus();
        user::pressKey(d->ui->eRotor, Qt::Key_Home); // "Standard"
        user::click(d->ui->btnOk);
    };
    printFromMenu();
    onInput = [&](TfrmInput *d) {
        rotorShown = d->ui->eRotor->currentText();
        user::click(d->ui->btnOk);
    };
    printFromMenu();
    EXPECT_EQ(rotorShown, "Standard");
}
