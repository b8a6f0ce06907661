// File > Print Settings: the settings as a PDF setup sheet on A4 pages, made of pictures of the
// program's own windows (set-up header, every parameter page, the curve editors, the speed
// calculator), placed by the layout keys of lang.ini [common].
#include "app/files/filescontroller.h"

#include "app/dialogs/filedialogs.h"
#include "app/dialogs/frminput.h"
#include "app/featureframe.h"
#include "app/navlist.h"
#include "app/pages/pagescontroller.h"
#include "app/updates/updatescontroller.h"
#include "app/widgetcapture.h"
#include "app/yesno.h"
#include "link/devicesession.h"
#include "platform/inifile.h"
#include "platform/jpeg.h"
#include "platform/pdfdoc.h"
#include "platform/texts.h"
#include "tools/sheetlayout.h"
#include "ui_frminput.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <algorithm>

namespace
{

// The first sheet page begins with the title and version lines, then the header; sizes in
// sheet units (50 prints at 12 pt).
constexpr int kTitleSize = 50;
constexpr int kTitleY = 50; // baselines below the top line
constexpr int kVersionSize = 38;
constexpr int kVersionY = 105;
constexpr int kHeaderTop = 140;
// As wide as the default side margins: within what printers print.
constexpr int kBottomMargin = 138;
// Kept below the last control of a page picture.
constexpr int kPageAreaMargin = 8;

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

// The sheet being written and what it is written from.
struct SheetWriter {
    SheetWriter(FeatureFrame &featureFrame, PagesController &pagesController, QWidget *pageArea,
                PdfDocument &document)
        : frame(featureFrame), texts(featureFrame.texts()), pages(pagesController), area(pageArea),
          pdf(document)
    {
    }

    int key(const char *name, int def) const { return key(QLatin1String(name), def); }
    int key(const QString &name, int def) const
    {
        const IniFile *langIni = texts.ini();
        return langIni ? langIni->readInteger(QStringLiteral("common"), name, def) : def;
    }
    SheetPlacement placement(const QString &stem, const SheetPlacement &def) const
    {
        return {key(stem + QLatin1String("_x"), def.x), key(stem + QLatin1String("_y"), def.y),
                key(stem + QLatin1String("_w"), def.w), key(stem + QLatin1String("_h"), def.h)};
    }
    // Makes the sheet page that y lies on the one written, adding pages up to it; y on that page.
    int onPage(int y)
    {
        const int page = SheetPageOf(y);
        while (pdf.pageCount() <= page && pdf.addPage(kA4Width, kA4Height, kPointsPerSheetUnit)) {
        }
        pdf.usePage(page);
        return SheetYOnPage(y);
    }
    // The picture with its top edge at y and its caption on that edge, 60 units in.
    void place(const QString &name, const QImage &image, const SheetPlacement &p, const QString &caption,
               double captionSize)
    {
        pdf.addJpeg(name, EncodeJpeg(image, 100));
        const int y = onPage(p.y);
        pdf.drawImage(name, left + p.x, top - y - p.h, p.w, p.h);
        pdf.setFont(FontOf(texts.language()), captionSize);
        pdf.textOut(left + p.x + 60, top - y, caption);
    }
    void showPage(int tag)
    {
        frame.openPage(tag);
        frame.mainWindow().repaint();
    }
    // The page area down to the last control of the page shown: the empty rest would only
    // take paper.
    QImage pageArea() const
    {
        int bottom = 0;
        for (QWidget *page : area->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (page->isHidden())
                continue;
            const QRect used = page->childrenRect();
            bottom = std::max(bottom, page->y() + (used.isEmpty() ? page->height() : used.bottom() + 1));
        }
        const int height = bottom > 0 ? std::min(area->height(), bottom + kPageAreaMargin) : area->height();
        return CaptureWidget(area, QRect(0, 0, area->width(), height));
    }
    // Where the pictures go unless lang.ini places them: between the margins.
    SheetFlow flow(int firstTop) const
    {
        return SheetFlow(kSheetWidth - 2 * left, top - kBottomMargin, firstTop);
    }

    FeatureFrame &frame;
    const Texts &texts;
    PagesController &pages;
    QWidget *area;
    PdfDocument &pdf;
    int left = 0, top = 0;
};

bool AskOpenSheet(FeatureFrame &frame, const QString &file)
{
    const Texts &texts = frame.texts();
    return AskYesNo(
        &frame.mainWindow(), texts, frame.mainWindow().windowTitle(),
        texts.CommonText(QStringLiteral("printopen"), QStringLiteral("The setup sheet is written:")) +
            QLatin1Char(' ') + QFileInfo(file).fileName() + QLatin1Char('\n') +
            texts.CommonText(QStringLiteral("printopenask"), QStringLiteral("Open it now?")),
        QStringLiteral("PrintOpenQuestion"));
}

double PageCaptionSize(TUiLanguage language)
{
    return language == ulChinese || language == ulJapanese ? 34 : 38;
}

// The set-up sheet dialog's snapshot across the width between the margins. False when the
// dialog was closed by its title bar: the user cancelled the sheet.
bool WriteHeader(SheetWriter &sheet, const SetupSheetSource &source, const QString &file, int *height)
{
    TfrmInput input(&sheet.frame.mainWindow());
    input.Prepare(source, file);
    const int result = input.Execute(source);
    if (result == 0 || input.FSnapshot.isEmpty())
        return false;
    const int width = kSheetWidth - 2 * sheet.left;
    const QSize panel = input.ui->Panel1->size();
    // In the dialog's own proportions.
    *height = panel.width() > 0 ? width * panel.height() / panel.width() : 0;
    const int x = sheet.key("export_header_x", 0);
    const int y = sheet.onPage(sheet.key("export_header_y", kHeaderTop));
    sheet.pdf.addJpeg(QStringLiteral("header"), input.FSnapshot);
    sheet.pdf.drawImage(QStringLiteral("header"), sheet.left + x, sheet.top - y - *height, width, *height);
    return true;
}

void WritePages(SheetWriter &sheet, SheetFlow &flow)
{
    const TUiLanguage language = sheet.texts.language();
    const int pages = std::min<int>(sheet.pages.version().tab, kMaxPages);
    for (int n = 1; n <= pages; ++n) {
        const TTabPage &page = sheet.pages.version().tabs[size_t(n - 1)];
        sheet.showPage(n);
        const QImage picture = sheet.pageArea();
        const SheetPlacement p =
            sheet.placement(QStringLiteral("export_tab%1").arg(n), flow.next(ScreenSizeOf(picture)));
        sheet.place(QStringLiteral("ListBoxItem%1").arg(n + 1), picture, p,
                    ByLanguage(language, page._cname, page._ename, page._dname, page._jname),
                    PageCaptionSize(language));
    }
}

// The curve editor of every curve and table parameter, opened beside the window for its picture.
void WriteCurveEditors(SheetWriter &sheet, SheetFlow &flow)
{
    const TUiLanguage language = sheet.texts.language();
    const double captionSize = language == ulChinese ? 34 : 38;
    const int pages = std::min<int>(sheet.pages.version().tab, kMaxPages);
    for (int n = 1; n <= pages; ++n) {
        for (const GroupEntry &entry : ParseGroupList(sheet.pages.version().tabs[size_t(n - 1)]._group)) {
            const int k = entry.index;
            if (entry.groupBox || k < 0 || k >= std::min<int>(sheet.pages.version().item, kMaxItems))
                continue;
            const ITEM &item = sheet.pages.version().items[size_t(k)];
            if ((item._mode != imTableGraph && item._mode != imCurveGraph) ||
                !sheet.pages.itemControls(k).companion)
                continue;
            sheet.showPage(n);
            PagesController::CaptureScope capture(sheet.pages);
            sheet.pages.EditItemText(k);
            QWidget *graph = sheet.pages.graphForm();
            if (!graph)
                continue;
            graph->repaint();
            const QImage editor = CaptureWidget(graph);
            const SheetPlacement p =
                sheet.placement(QStringLiteral("export_img%1").arg(n), flow.next(ScreenSizeOf(editor)));
            sheet.place(QStringLiteral("item%1").arg(k), editor, p,
                        ByLanguage(language, item._cname, item._ename, item._dname, item._jname),
                        captionSize);
        }
    }
}

void WriteCalculator(SheetWriter &sheet, SheetFlow &flow)
{
    sheet.showPage(ptCalculator);
    const QImage picture = sheet.pageArea();
    const SheetPlacement p = sheet.placement(QStringLiteral("export_calc"), flow.next(ScreenSizeOf(picture)));
    sheet.place(QStringLiteral("ListBoxItem10"), picture, p,
                sheet.texts.CommonText(QStringLiteral("TabCale"), QStringLiteral("Speed Calculator")),
                PageCaptionSize(sheet.texts.language()));
}

// A line of the first sheet page placed by the keys `stem`_size, _x and _y; nothing when empty.
void WriteFirstPageLine(SheetWriter &sheet, const QString &stem, const QString &text, int size, int y)
{
    if (text.isEmpty())
        return;
    sheet.onPage(0);
    sheet.pdf.setFont(FontOf(sheet.texts.language()), sheet.key(stem + QLatin1String("_size"), size));
    sheet.pdf.textOut(sheet.left + sheet.key(stem + QLatin1String("_x"), 5),
                      sheet.top - sheet.key(stem + QLatin1String("_y"), y), text);
}

void WriteTitleLines(SheetWriter &sheet, const QString &programVersion)
{
    const Texts &texts = sheet.texts;
    WriteFirstPageLine(sheet, QStringLiteral("export_title"),
                       texts.CommonText(QStringLiteral("export_title"), QStringLiteral("Setup Sheet")),
                       kTitleSize, kTitleY);
    QString version =
        texts.CommonText(QStringLiteral("export_version"), QStringLiteral("Written by Quendral %1"));
    if (version.contains(QLatin1String("%1")))
        version = version.arg(programVersion).trimmed();
    WriteFirstPageLine(sheet, QStringLiteral("export_version"), version, kVersionSize, kVersionY);
}

} // namespace

void FilesController::Print1Click()
{
    const QString file = ChooseFileForPages(TFileKind::SetupSheet);
    if (file.isEmpty())
        return;

    PdfDocument pdf;
    SheetWriter sheet(m_frame, m_pages, m_pageArea, pdf);
    sheet.left = sheet.key("export_left", 138);
    sheet.top = kSheetHeight - sheet.key("export_top", 54);
    sheet.onPage(0);

    int headerHeight = 0;
    if (HasSetupSheetHeader(m_session.deviceType()) &&
        !WriteHeader(sheet, SetupSheetInput(), file, &headerHeight))
        return; // the user cancelled the sheet
    SheetFlow flow = sheet.flow(kHeaderTop + headerHeight + kSheetRowGap);
    WritePages(sheet, flow);
    WriteCurveEditors(sheet, flow);
    if (HasCalculatorPage(m_session.deviceType()))
        WriteCalculator(sheet, flow);
    WriteTitleLines(sheet, m_updates.localProgramVersion());

    const Texts &texts = m_frame.texts();
    if (!pdf.save(file)) {
        m_frame.message(texts.CommonText(QStringLiteral("printerror"),
                                         QStringLiteral("The setup sheet could not be saved:")) +
                            QLatin1Char(' ') + QFileInfo(file).fileName() + QStringLiteral(": ") +
                            texts.say(pdf.error()),
                        smLogAndDialog);
        return;
    }
    if (AskOpenSheet(m_frame, file))
        m_frame.openDocument(QUrl::fromLocalFile(file));
}
