#pragma once
// The set-up sheet dialog: the race set-up header of the PDF sheet (driver, event, track,
// motor, battery, notes ...). The sheet takes it only as a picture of the field panel; the
// choices of the option groups are kept in lang.ini for the next run.
#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>

class QComboBox;
class QRadioButton;
class QButtonGroup;
class IniFile;
class Texts;

// What the dialog takes from the program: texts, the stored choices and where to say what
// could not be stored.
struct SetupSheetSource {
    const Texts &texts;
    IniFile &langIni;
    bool langIniSavable = false; // lang.ini was read whole at start-up
    QString firmware;            // the identified controller's firmware version
    QString styleSheet;          // the main window's look
    std::function<void(const QString &text, int mode)> message;
};

namespace Ui
{
class TfrmInput;
}

class TfrmInput : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInput(QWidget *owner);
    ~TfrmInput() override;

    // Texts, logo, the driver from the sheet's file name, today's date, the stored choices.
    void Prepare(const SetupSheetSource &source, const QString &sheetFile);
    // Shows the dialog modally; on Ok stores the six choices in lang.ini, with the values
    // typed after "Other". Returns the result.
    int Execute(const SetupSheetSource &source);

    void btnOkClick();
    void btnCancelClick();
    void ComboTextBoxChange(QComboBox *box);
    void TakeSnapshot();

    // The field panel as it shows now.
    QImage SnapshotImage() const;
    // JPEG of the field panel taken by Ok or Cancel; empty when the dialog was closed otherwise.
    QByteArray FSnapshot;

    Ui::TfrmInput *ui;

private:
    // The two choice boxes with their lang.ini keys: entries, stored index, typed value.
    struct ChoiceBox {
        QComboBox *box;
        const char *items, *def, *index, *typed;
    };
    QList<ChoiceBox> choiceBoxes() const;
    // The entry showing `text`, added as a typed entry when the box has none.
    static int typedEntry(QComboBox *box, const QString &text);
    QList<QRadioButton *> group(int n) const;
    // Position of the checked button of group n (1..4), or -1.
    int checkedIndex(int n) const;
    void setChecked(int n, int index);
    QList<QButtonGroup *> FGroups;
};
