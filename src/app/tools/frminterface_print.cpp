// File > Print Settings: the settings as a one-page PDF setup sheet made of pictures of the
// program's own windows (set-up header, every parameter page, the curve editors, the speed
// calculator), placed by the layout keys of lang.ini [common].
#include "app/frminterface.h"

#include "app/dialogs/filedialogs.h"
#include "app/dialogs/frminput.h"
#include "platform/inifile.h"
#include "platform/jpeg.h"
#include "platform/modal.h"
#include "platform/pdfdoc.h"
#include "ui_frminput.h"
#include "ui_frminterface.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <algorithm>

namespace
{

constexpr int kSheetWidth = 2479;
constexpr int kSheetHeight = 3508;
constexpr int kCellGap = 130;  // between pictures side by side
constexpr int kRowGap = 70;    // between rows, room for the next row's captions
constexpr int kHeaderTop = 60; // below the title and version lines

// A picture's place in sheet units: x to the right of the left margin, y down from the top margin.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
};

// The default layout keeps every picture on the sheet without overlaps: title and version
// line at the top, the header, two rows of three pages, one row of three editor cells per
// page row, then the calculator. Each editor keeps its aspect ratio inside its cell.
struct SheetLayout {
    QSize page; // page capture size
    int headerHeight;

    // Columns cycle every three pages; with a 644 wide page, n = 1 and 4 give 5, n = 2 gives 779,
    // and n = 3 gives 1553.
    int column(int n) const { return 5 + ((n - 1) % 3) * (page.width() + kCellGap); }
    int rowTop(int row) const
    {
        // Rows 0 and 1 hold pages, 2 and 3 editors, 4 the calculator. With no header height and a
        // 441 high page, row 0 starts at 130 and row 1 at 641.
        return kHeaderTop + headerHeight + kRowGap + row * (page.height() + kRowGap);
    }
    Placement pageAt(int n) const { return {column(n), rowTop((n - 1) / 3), page.width(), page.height()}; }
    Placement editorAt(int n, QSize editor) const
    {
        // Editors are only ever shrunk: 800 x 400 fits the 644 x 441 cell as 644 x 322, while a
        // 300 x 200 editor keeps its size.
        QSize fit = editor.scaled(page, Qt::KeepAspectRatio);
        if (editor.width() <= page.width() && editor.height() <= page.height())
            fit = editor;
        // Every editor of page n gets the spot two rows under that page, in the page's own column.
        return {column(n), rowTop(2 + (n - 1) / 3), fit.width(), fit.height()};
    }
    // The calculator takes the first column of row 4.
    Placement calculatorAt() const { return {5, rowTop(4), page.width(), page.height()}; }
};

// The types named here, and any containing "Veltrion", get no header picture.
bool HasHeader(const QString &type)
{
    return type != QLatin1String("AIRPLANE_ESC") && type != QLatin1String("AIRPLANE_ESC_HV") &&
           type != QLatin1String("BOAT_ESC") && !type.contains(QLatin1String("Veltrion"));
}

bool HasCalculator(const QString &type)
{
    return type == QLatin1String("AIRPLANE_ESC") || type == QLatin1String("AIRPLANE_ESC_HV");
}

// Chinese and Japanese get their own fonts; every other language uses the Latin one.
PdfFont FontOf(TUiLanguage language)
{
    switch (language) {
    case ulChinese:
        return PdfFont::Chinese;
    case ulJapanese:
        return PdfFont::Japanese;
    default:
        return PdfFont::Latin;
    }
}

// Closes the curve editor left open for a capture, whatever way the capture ended.
struct CaptureEditor {
    TfrmInterface &w;
    ~CaptureEditor()
    {
        if (w.FGraphForm) {
            w.FGraphForm->close();
            delete w.FGraphForm.data();
        }
        w.FGraphForm.clear();
        w.FCaptureMode = false;
        w.ui->Panel6->show();
    }
};

class SheetWriter
{
public:
    SheetWriter(TfrmInterface &w, PdfDocument &pdf) : w(w), pdf(pdf) {}

    int key(const char *name, int def) const
    {
        // Each layout key falls back to its default when no lang.ini is loaded.
        return w.FLangIni ? w.FLangIni->readInteger(QStringLiteral("common"), QLatin1String(name), def) : def;
    }
    int key(const QString &name, int def) const
    {
        return w.FLangIni ? w.FLangIni->readInteger(QStringLiteral("common"), name, def) : def;
    }
    Placement placement(const QString &stem, const Placement &def) const
    {
        // Each of the four values can be set on its own, for example export_tab2_x.
        return {key(stem + QLatin1String("_x"), def.x), key(stem + QLatin1String("_y"), def.y),
                key(stem + QLatin1String("_w"), def.w), key(stem + QLatin1String("_h"), def.h)};
    }
    // The picture with its top edge at T - y and its caption on that edge, 60 units in.
    void place(const QString &name, const QImage &image, const Placement &p, const QString &caption,
               double captionSize)
    {
        pdf.addJpeg(name, EncodeJpeg(image, 100));
        // The PDF's y axis runs upward, so a top-down placement becomes top - y - h at its bottom
        // edge.
        pdf.drawImage(name, left + p.x, top - p.y - p.h, p.w, p.h);
        pdf.setFont(FontOf(w.UiLanguage()), captionSize);
        pdf.textOut(left + p.x + 60, top - p.y, caption);
    }
    void showPage(int n)
    {
        // List index n belongs to navigation item n + 1; the repaint lets the grab see the newly
        // shown page.
        w.ui->ListBox1->setSelectedIndex(n);
        w.ListBoxItemClick(w.NavigationItem(n + 1));
        w.repaint();
    }
    // Only Panel3, the page area, is grabbed.
    QImage pageArea() const { return w.ui->Panel3->grab().toImage(); }

    TfrmInterface &w;
    PdfDocument &pdf;
    int left = 0, top = 0;
};

bool AskOpenSheet(TfrmInterface &w, const QString &file)
{
    QMessageBox box(QMessageBox::Question, w.windowTitle(),
                    w.CommonText(QStringLiteral("printopen"), QStringLiteral("The setup sheet is written:")) +
                        QLatin1Char(' ') + QDir::toNativeSeparators(file) + QLatin1Char('\n') +
                        w.CommonText(QStringLiteral("printopenask"), QStringLiteral("Open it now?")),
                    QMessageBox::Yes | QMessageBox::No, &w);
    box.setObjectName(QStringLiteral("PrintOpenQuestion"));
    box.setDefaultButton(QMessageBox::Yes);
    RunModal(&box);
    // Yes is the default button, so only an explicit Yes opens the sheet.
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

} // namespace

void TfrmInterface::ConnectPrintMenu()
{
    connect(ui->Print1, &QAction::triggered, this, [this] { Print1Click(); });
}

void TfrmInterface::Print1Click()
{
    // Without pages there is nothing to print.
    if (FVersion.tab < 1)
        return;
    const QString file = ChooseFile(this, TFileKind::SetupSheet);
    if (file.isEmpty())
        return;

    PdfDocument pdf;
    SheetWriter sheet(*this, pdf);
    sheet.left = sheet.key("export_left", 138);
    // The top margin key is counted down from the sheet's top; sheet.top keeps it as a PDF y.
    sheet.top = kSheetHeight - sheet.key("export_top", 54);
    pdf.addPage(kSheetWidth, kSheetHeight);
    const TUiLanguage language = UiLanguage();
    const double pageCaptionSize = language == ulChinese || language == ulJapanese ? 34 : 38;
    // Page captions shrink to 34 for Chinese and Japanese, editor captions only for Chinese.
    const double editorCaptionSize = language == ulChinese ? 34 : 38;

    const QString type = FSession->FDeviceType;
    // Pages keep their proportions inside the designed 644 x 441 cell.
    SheetLayout layout{ui->Panel3->size().scaled(644, 441, Qt::KeepAspectRatio), 0};
    if (HasHeader(type)) {
        TfrmInput input(this);
        input.Prepare(*this, file);
        const int result = input.Execute(*this);
        // Closed by the title bar: the user cancelled the sheet.
        if (result == 0 || input.FSnapshot.isEmpty())
            return;
        const int width = kSheetWidth - 2 * sheet.left;
        const QSize panel = input.ui->Panel1->size();
        // The header spans the width between the margins at its own aspect, less 80. With both
        // margins at 138 the width is 2203, and a 600 x 300 panel gives 2203 * 300 / 600 - 80 =
        // 1021.
        const int height = panel.width() > 0 ? width * panel.height() / panel.width() - 80 : 0;
        layout.headerHeight = std::max(height, 0);
        const int hx = sheet.key("export_header_x", 0), hy = sheet.key("export_header_y", kHeaderTop);
        pdf.addJpeg(QStringLiteral("header"), input.FSnapshot);
        pdf.drawImage(QStringLiteral("header"), sheet.left + hx, sheet.top - hy - height, width, height);
    } else {
        // No header: the pages move up into its place.
        layout.headerHeight = -kRowGap;
    }

    // At most kMaxPages pages, even if the version lists more.
    const int pages = std::min<int>(FVersion.tab, kMaxPages);
    for (int n = 1; n <= pages; ++n) {
        const TTabPage &page = FVersion.tabs[size_t(n - 1)];
        const Placement p = sheet.placement(QStringLiteral("export_tab%1").arg(n), layout.pageAt(n));
        sheet.showPage(n);
        sheet.place(QStringLiteral("ListBoxItem%1").arg(n + 1), sheet.pageArea(), p,
                    ByLanguage(language, page._cname, page._ename, page._dname, page._jname),
                    pageCaptionSize);
    }

    for (int n = 1; n <= pages; ++n) {
        for (const GroupEntry &entry : ParseGroupList(FVersion.tabs[size_t(n - 1)]._group)) {
            const int k = entry.index;
            // Group boxes and indexes outside the version's items are skipped.
            if (entry.groupBox || k < 0 || k >= std::min<int>(FVersion.item, kMaxItems))
                continue;
            const ITEM &item = FVersion.items[size_t(k)];
            // Only table and curve graph items whose eItem widget exists on the window have an
            // editor to capture.
            if ((item._mode != imTableGraph && item._mode != imCurveGraph) ||
                !findChild<QWidget *>(QStringLiteral("eItem%1").arg(k)))
                continue;
            // The item's page is shown before EditItemText opens the editor.
            sheet.showPage(n);
            CaptureEditor capture{*this};
            // Set before the editor opens; the capture guard resets it.
            FCaptureMode = true;
            EditItemText(k);
            if (!FGraphForm)
                continue;
            FGraphForm->repaint();
            const QImage editor = FGraphForm->grab().toImage();
            const Placement p =
                sheet.placement(QStringLiteral("export_img%1").arg(n), layout.editorAt(n, editor.size()));
            sheet.place(QStringLiteral("item%1").arg(k), editor, p,
                        ByLanguage(language, item._cname, item._ename, item._dname, item._jname),
                        editorCaptionSize);
        }
    }

    if (HasCalculator(type)) {
        const Placement p = sheet.placement(QStringLiteral("export_calc"), layout.calculatorAt());
        // The calculator is list index tab + 2 and navigation item 10.
        ui->ListBox1->setSelectedIndex(FVersion.tab + 2);
        ListBoxItemClick(NavigationItem(10));
        repaint();
        sheet.place(QStringLiteral("ListBoxItem10"), sheet.pageArea(), p,
                    CommonText(QStringLiteral("TabCale"), QStringLiteral("Speed Calculator")),
                    pageCaptionSize);
    }

    const QString title = CommonText(QStringLiteral("export_title"), QStringLiteral("Setup Sheet"));
    // An empty text in lang.ini leaves the title out.
    if (!title.isEmpty()) {
        pdf.setFont(FontOf(language), sheet.key("export_title_size", 12));
        pdf.textOut(sheet.left + sheet.key("export_title_x", 5), sheet.top - sheet.key("export_title_y", 5),
                    title);
    }
    const QString version =
        CommonText(QStringLiteral("export_version"),
                   QStringLiteral("Written by Quendral %1").arg(FLocalProgramVersion).trimmed());
    if (!version.isEmpty()) {
        pdf.setFont(FontOf(language), sheet.key("export_version_size", 12));
        pdf.textOut(sheet.left + sheet.key("export_version_x", 5),
                    sheet.top - sheet.key("export_version_y", 25), version);
    }

    if (!pdf.save(file)) {
        // On failure the user is told and not asked to open the file.
        ShowInfo(
            CommonText(QStringLiteral("printerror"), QStringLiteral("The setup sheet could not be saved:")) +
                QLatin1Char(' ') + QDir::toNativeSeparators(file) + QStringLiteral(": ") + pdf.errorString(),
            smLogAndDialog);
        return;
    }
    if (AskOpenSheet(*this, file))
        OpenDocument(QUrl::fromLocalFile(file));
}
