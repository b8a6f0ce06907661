/*
 * Fills and runs the set-up sheet's header dialog. The constructor splits eleven radio buttons
 * into four exclusive groups of 2, 3, 3 and 3 and wires the two choice boxes. Prepare loads
 * captions, option lists and stored choices from Texts and lang.ini, and Execute runs the dialog
 * modally and on Ok writes the choices back. Ok and Cancel both end in TakeSnapshot, which renders
 * the field panel to JPEG in FSnapshot; Cancel clears the fields first. A choice box is editable
 * only while "Other" is shown, and a committed typed value becomes an entry marked with kTypedRole
 * so Execute can store its text.
 */
#include "app/dialogs/frminput.h"

#include "app/captionfit.h"
#include "app/programfolder.h"
#include "app/widgetcapture.h"
#include "link/deviceview.h"
#include "platform/inifile.h"
#include "platform/jpeg.h"
#include "platform/modal.h"
#include "platform/texts.h"
#include "platform/textutils.h"
#include "ui_frminput.h"

#include <QButtonGroup>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace
{
const QString kCommon = QStringLiteral("common");

// Keys for the option list, the list used when the texts lack it, and the stored checked index.
struct OptionGroup {
    const char *items, *def, *index;
};
// Entry n - 1 belongs to radio group n.
const OptionGroup kGroups[] = {
    {"export_track_items", "Indoor|Outdoor", "export_track_index"},
    {"export_traction_items", "Low|Medium|High", "export_traction_index"},
    {"export_surface_items", "Asphalt|Concrete|Carpet|Dirt|Clay|Dusty|Grass|Astroturf",
     "export_surface_index"},
    {"export_type_items", "Technical|Mixed|Fast", "export_type_index"},
};
// Marks an entry the user typed after "Other" (not one of the lang.ini list).
constexpr int kTypedRole = Qt::UserRole;
// Pipe-separated lists passed as the fallback when the texts lack the choice boxes' items.
const char *const kEcsDefault = "Zolta-V3|Other";
const char *const kRotorDefault =
    "Standard|Thick Magnet 12.0mm|Thick Magnet 12.3mm|Thick Magnet 12.5mm|Thick Magnet 12.8mm|"
    "Thick Magnet 13.0mm|Thick Magnet 13.5mm|Thin Magnet 12.0mm|Thin Magnet 12.3mm|Thin Magnet 12.5mm|"
    "Thin Magnet 12.8mm|Thin Magnet 13.0mm|Thin Magnet 13.5mm|Other";
} // namespace

TfrmInput::TfrmInput(QWidget *owner) : QDialog(owner), ui(new Ui::TfrmInput)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The program's logo until a sheet logo of the user's replaces it.
    const QPixmap logo(ProgramFolderPath() + QStringLiteral("images/logo.png"));
    // When the file cannot be loaded the designer's image stays.
    if (!logo.isNull())
        ui->Image1->setPixmap(logo);
    const QList<QRadioButton *> radios = {ui->RadioButton1,  ui->RadioButton2, ui->RadioButton3,
                                          ui->RadioButton4,  ui->RadioButton5, ui->RadioButton6,
                                          ui->RadioButton7,  ui->RadioButton8, ui->RadioButton9,
                                          ui->RadioButton10, ui->RadioButton11};
    // Each group is exclusive on its own; the buttons share one parent.
    const int sizes[] = {2, 3, 3, 3};
    // next walks the radio list: group 1 takes buttons 1-2, group 2 takes 3-5, group 3 takes 6-8
    // and group 4 takes 9-11, each with ids 0 up to its size - 1, which checkedId reports.
    int next = 0;
    for (int size : sizes) {
        auto *g = new QButtonGroup(this);
        for (int i = 0; i < size; ++i)
            g->addButton(radios[next++], i);
        FGroups.append(g);
    }
    for (QComboBox *box : {ui->eEcs, ui->eRotor}) {
        // NoInsert keeps typed text from being added on its own; only typedEntry adds it, with its
        // mark.
        box->setEditable(false);
        box->setInsertPolicy(QComboBox::NoInsert);
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { ComboTextBoxChange(box); });
    }
    // The snapshot is taken before done closes the dialog.
    connect(ui->btnOk, &QPushButton::clicked, this, [this] {
        btnOkClick();
        done(1);
    });
    connect(ui->btnCancel, &QPushButton::clicked, this, [this] {
        btnCancelClick();
        done(2);
    });
}

TfrmInput::~TfrmInput()
{
    delete ui;
}

QList<QRadioButton *> TfrmInput::group(int n) const
{
    QList<QRadioButton *> buttons;
    for (QAbstractButton *b : FGroups[n - 1]->buttons())
        buttons.append(static_cast<QRadioButton *>(b));
    return buttons;
}

int TfrmInput::checkedIndex(int n) const
{
    // n counts from 1; -1 when no button is checked.
    return FGroups[n - 1]->checkedId();
}

void TfrmInput::setChecked(int n, int index)
{
    QButtonGroup *g = FGroups[n - 1];
    // An exclusive group cannot uncheck its last button.
    g->setExclusive(false);
    for (QAbstractButton *b : g->buttons())
        b->setChecked(g->id(b) == index);
    g->setExclusive(true);
}

void TfrmInput::Prepare(const SetupSheetSource &w, const QString &sheetFile)
{
    setWindowTitle(
        w.texts.CommonText(QStringLiteral("export_input"), QStringLiteral("Please Input Autodrome Name:")));
    ui->ControlsScene->setStyleSheet(w.styleSheet);
    const QString logoName =
        w.langIni.readString(kCommon, QStringLiteral("export_logo"), QStringLiteral("pdflogo.jpg"));
    const QPixmap logo(ProgramFolderPath() + logoName);
    // An empty name or an unreadable file leaves the current logo.
    if (!logoName.isEmpty() && !logo.isNull())
        ui->Image1->setPixmap(logo);

    const struct {
        QWidget *control;
        const char *key, *def;
    } texts[] = {
        {ui->eEventLabel, "export_event", "Event:"},
        {ui->eDriverLabel, "export_driver", "Driver:"},
        {ui->eDateLabel, "export_date", "Date:"},
        {ui->lChassis, "export_chassis", "Vehicle:"},
        {ui->eNationLabel, "export_nation", "Nation:"},
        {ui->lTyres, "export_tyres", "Tyres Used:"},
        {ui->lTrack, "export_track", "Track Conditions:"},
        {ui->lTraction, "export_traction", "Grip:"},
        {ui->lSurface, "export_surface", "Surface:"},
        {ui->lType, "export_type", "Layout:"},
        {ui->eNoteLabel, "export_note", "Notes:"},
        {ui->lEcs, "export_ecs", "ESC/Firmware Version:"},
        {ui->lMotor, "export_motor", "Motor:"},
        {ui->lRotor, "export_rotor", "Rotor:"},
        {ui->eEndbellLabel, "export_endbell", "Endbell Timing:"},
        {ui->eFinalLabel, "export_final", "Final Drive Ratio:"},
        {ui->lBattery, "export_battery", "Battery:"},
        {ui->btnOk, "btn_Ok", "Ok"},
        {ui->btnCancel, "btn_Cancel", "Cancel"},
    };
    for (const auto &t : texts) {
        const QString text = w.texts.CommonText(QLatin1String(t.key), QLatin1String(t.def));
        // Only labels and buttons take text; every control is still fitted.
        if (auto *label = qobject_cast<QLabel *>(t.control))
            label->setText(text);
        else if (auto *button = qobject_cast<QAbstractButton *>(t.control))
            button->setText(text);
        // Captions keep the fixed room of the sheet's layout in every language.
        FitCaption(t.control);
    }

    // completeBaseName drops only the last suffix: "race.v2.pdf" gives "race.v2".
    ui->eDriver->setText(QFileInfo(sheetFile).completeBaseName());
    ui->eDate->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

    for (int n = 1; n <= 4; ++n) {
        const OptionGroup &g = kGroups[n - 1];
        const QStringList entries =
            ExpandValueList(w.texts.CommonText(QLatin1String(g.items), QLatin1String(g.def)));
        const QList<QRadioButton *> buttons = group(n);
        // A list shorter than the group leaves the remaining buttons without a text.
        for (int i = 0; i < buttons.size(); ++i) {
            buttons[i]->setText(entries.value(i));
            FitCaption(buttons[i]);
        }
        // A stored index that matches no id leaves the group unchecked.
        setChecked(n, w.langIni.readInteger(kCommon, QLatin1String(g.index), 0));
    }

    for (const ChoiceBox &c : choiceBoxes()) {
        // Signals are blocked so clearing and refilling do not run ComboTextBoxChange halfway
        // through; it runs once the loop is done.
        const QSignalBlocker block(c.box);
        c.box->clear();
        c.box->addItems(ExpandValueList(w.texts.CommonText(QLatin1String(c.items), QLatin1String(c.def))));
        const QString typed = w.langIni.readString(kCommon, QLatin1String(c.typed), QString());
        // A stored typed value wins over the stored index: its entry is found, or appended with
        // the typed mark.
        if (!typed.isEmpty()) {
            c.box->setCurrentIndex(typedEntry(c.box, typed));
            continue;
        }
        const int index = w.langIni.readInteger(kCommon, QLatin1String(c.index), 0);
        // An out-of-range index shows an empty box rather than a wrong entry.
        c.box->setCurrentIndex(index >= 0 && index < c.box->count() ? index : -1);
    }
    // Turns a box editable when it loaded on "Other".
    ComboTextBoxChange(ui->eEcs);
    ComboTextBoxChange(ui->eRotor);
    ui->eVersion->setText(w.firmware);
    ui->eFinal->setText(w.texts.CommonText(QStringLiteral("export_final_value"), QString()));
}

int TfrmInput::Execute(const SetupSheetSource &w)
{
    const int result = RunModal(this);
    if (result != 1)
        return result;
    IniFile &ini = w.langIni;
    for (const ChoiceBox &c : choiceBoxes()) {
        // A value typed after "Other" counts also when Ok came before the box committed it.
        ComboTextBoxChange(c.box);
        ini.writeInteger(kCommon, QLatin1String(c.index), c.box->currentIndex());
        // The typed value is kept beside the index: the list of the next run does not hold it.
        if (c.box->currentData(kTypedRole).toBool())
            ini.writeString(kCommon, QLatin1String(c.typed), c.box->currentText());
        else
            ini.deleteKey(kCommon, QLatin1String(c.typed));
    }
    // Track is 0 only when its first button is checked; anything else, no choice included, is
    // written as 1.
    ini.writeInteger(kCommon, QStringLiteral("export_track_index"), checkedIndex(1) == 0 ? 0 : 1);
    const char *const keys[] = {"export_traction_index", "export_surface_index", "export_type_index"};
    for (int n = 2; n <= 4; ++n) {
        const int checked = checkedIndex(n);
        // 0 and 1 are kept and anything else is written as 2, so an unchecked group (-1) stores 2.
        ini.writeInteger(kCommon, QLatin1String(keys[n - 2]), checked == 0 || checked == 1 ? checked : 2);
    }
    // Only a lang.ini read whole at start-up is written to, and only the choices in it change.
    UserText why;
    if (!w.langIniSavable)
        w.message(w.texts.say({"sheet_choices_unstored",
                               "lang.ini was not read at start-up; the choices are not stored."}),
                  smLog);
    else if (!ini.saveChanges(&why))
        w.message(w.texts.say(why), smLog);
    return result;
}

void TfrmInput::btnOkClick()
{
    TakeSnapshot();
}

void TfrmInput::btnCancelClick()
{
    for (QLineEdit *e : {ui->eEvent, ui->eDriver, ui->eNation, ui->eDate, ui->eEndbell, ui->eFinal,
                         ui->eVersion, ui->eChassis, ui->eTyres, ui->eMotor, ui->eBattery})
        e->clear();
    ui->eNote->clear();
    for (int n = 1; n <= 4; ++n)
        setChecked(n, -1);
    TakeSnapshot();
}

void TfrmInput::ComboTextBoxChange(QComboBox *box)
{
    const QString text = box->currentText();
    // Either caption of the "Other" entry turns on typing.
    if (text == QLatin1String("Other") || text == QStringLiteral("其他")) {
        // The line edit is connected each time the box turns editable.
        if (!box->isEditable()) {
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            // A typed value counts once the user commits it.
            connect(box->lineEdit(), &QLineEdit::editingFinished, this,
                    [this, box] { ComboTextBoxChange(box); });
        }
        return;
    }
    if (!box->isEditable())
        return;
    // Blocking stops setCurrentIndex below from running this method again.
    const QSignalBlocker block(box);
    // Leaving "Other" with nothing typed selects nothing; otherwise the text's entry is selected,
    // appended as typed when the box lacks it.
    const int index = text.isEmpty() ? -1 : typedEntry(box, text);
    box->setEditable(false);
    box->setCurrentIndex(index);
}

QList<TfrmInput::ChoiceBox> TfrmInput::choiceBoxes() const
{
    return {{ui->eEcs, "export_ecs_items", kEcsDefault, "export_ecs_index", "export_ecs_typed"},
            {ui->eRotor, "export_rotor_items", kRotorDefault, "export_rotor_index", "export_rotor_typed"}};
}

int TfrmInput::typedEntry(QComboBox *box, const QString &text)
{
    int index = box->findText(text);
    if (index < 0) {
        // The data goes to Qt::UserRole, which is kTypedRole.
        box->addItem(text, true); // marked as typed (kTypedRole)
        index = box->count() - 1;
    }
    return index;
}

QImage TfrmInput::SnapshotImage() const
{
    return CaptureWidget(ui->Panel1);
}

void TfrmInput::TakeSnapshot()
{
    // The sheet shows what was typed from its start, not the end a long entry scrolled to.
    for (QLineEdit *box : ui->Panel1->findChildren<QLineEdit *>())
        box->setCursorPosition(0);
    ui->eNote->moveCursor(QTextCursor::Start);
    ui->eNote->horizontalScrollBar()->setValue(0);
    ui->eNote->verticalScrollBar()->setValue(0);
    // The panel is captured as JPEG at quality 100.
    FSnapshot = EncodeJpeg(SnapshotImage(), 100);
}
