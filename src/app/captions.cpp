/*
 * Holds the table of fixed captions (lang.ini key, English default, object name) and writes each
 * caption onto the control of that name under a window. ApplyCaptions walks the table in order.
 * For each entry it finds the object, looks up the text through Texts::CommonText with the English
 * default, and writes it with setCaption according to the object's kind. When the object is a
 * widget, it hands it to FitCaption. Actions are not widgets and keep their font. Menus and group
 * boxes are widgets but are never shrunk, because FitCaption reads no text from them.
 */
#include "app/captions.h"

#include "app/captionfit.h"
#include "platform/texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace
{

// Fixed captions in the order they are applied.
const FixedCaption kCaptions[] = {
    {"TabAbout", "About", "tabLabel1"},
    {"TabFirmware", "Firmware Update", "tabLabel8"},
    {"TabData", "Data Recorder", "tabLabel9"},
    {"TabCale", "Speed Calculator", "tabLabel10"},
    {"StateGroup", "Connection Status", "GroupBox1"},
    {"Esc", "ESC Speed Controller", "Label1"},
    {"Busy", "Busy", "Label2"},
    {"SettingGroup", "Settings Control", "GroupBox2"},
    {"Update", "Apply", "btnUpdate"},
    {"Default", "Default", "btnDefault"},
    {"UpdateHelp", "Send settings to ESC", "Label9"},
    {"DefaultHelp", "Restore ESC to default", "Label10"},
    {"Info", "Information", "Label3"},
    {"Upgrade", "Update", "btnUpgrade"},
    {"Controller", "Device Type", "Label4"},
    {"Hardware", "Hardware Version", "Label5"},
    {"Firmware", "Firmware Version", "Label6"},
    {"UpgradeFirmware", "Available Versions", "Label7"},
    {"Process", "Progress Status: Please Wait...", "Label8"},
    {"Version", "Database Version:", "lVersion"},
    {"File", "&File", "File1"},
    {"File_menu_english", "English(&E)", "English1"},
    {"File_menu_german", "German(&G)", "German1"},
    {"File_menu_japanese", "Japanese(&J)", "Japanese1"},
    {"File_menu_chinese", "Traditional Chinese(&C)", "Chinese1"},
    {"File_menu_export", "Export Settings", "Export1"},
    {"File_menu_import", "Import Settings", "Import1"},
    {"File_menu_print", "Print Settings", "Print1"},
    {"File_menu_style", "Style", "Style1"},
    {"File_menu_version", "Demo Mode", "Version1"},
    {"File_menu_demo", "Demo Mode", "Demo1"},
    {"File_menu_exit", "Exit(&X)", "Exit1"},
    {"Device", "Device(&D)", "Device1"},
    {"Device_menu_esc", "ESC Speed Controller", "ESCSpeedController1"},
    {"Device_menu_motor", "Motor Checker", "MotorChecker1"},
    {"Device_menu_lcd", "TELIM Multifunction Program Box", "LCDProgramCard1"},
    {"Help", "Help(&H)", "Help1"},
    {"Help_menu_help", "Help(&H)...", "Help2"},
    {"Help_menu_about", "About(&A)...", "About1"},
    {"Help_menu_history", "Revision History(&R)...", "History1"},
    {"Help_menu_update", "Update(&U)...", "Update1"},
    {"Help_menu_dbupdate", "Database Update(&D)...", "DBUpdate"},
    {"Desired_head_speed", "Desired Head Speed", "calcLabel1"},
    {"Teeth_of_main_gear", "Main Drive Gear", "calcLabel2"},
    {"Teeth_of_pinion", "Motor Pinion Gear", "calcLabel3"},
    {"Magnetic_poles", "Pair of Magnetic Poles", "calcLabel4"},
    {"Kv_of_motor", "KV of Motor", "calcLabel5"},
    {"Number_of_cells", "Number of cells", "calcLabel6"},
    {"Battery_type_for_voltage_cell", "Voltage/cell (Normal/Max/Min)", "calcLabel7"},
    {"Battery_voltage", "Battery Voltage (Normal/Max/Min)", "calcLabel10"},
    {"Head_remainder_enough", "Corresponding Head Speed (Normal/Max/Min)", "calcLabel13"},
    {"Should_set_governor_area", "Should Set Governor Area", "calcCaption16"},
    {"Should_set_throttle_value", "Should Set Throttle Value", "calcCaption17"},
    {"Warning",
     "Warning! This calculator is ONLY available for KORVA Veltrion series ESC. The misuse with "
     "other brands ESCs may cause unpredictable effect.",
     "calcLabel16"},
};

// Writes a caption to whatever kind of control carries the name.
void setCaption(QObject *o, const QString &text)
{
    // QAction and QMenu are tried first and QGroupBox before the button and label kinds. An object
    // of any other kind keeps its text.
    if (auto *a = qobject_cast<QAction *>(o))
        a->setText(text);
    else if (auto *m = qobject_cast<QMenu *>(o))
        m->setTitle(text);
    else if (auto *g = qobject_cast<QGroupBox *>(o))
        g->setTitle(text);
    else if (auto *b = qobject_cast<QAbstractButton *>(o))
        b->setText(text);
    else if (auto *l = qobject_cast<QLabel *>(o))
        l->setText(text);
}

} // namespace

// A view over the same static table that ApplyCaptions walks, in the same order. It stays valid
// for the whole run.
std::span<const FixedCaption> FixedCaptions()
{
    return kCaptions;
}

void ApplyCaptions(QWidget *root, const Texts &texts)
{
    for (const FixedCaption &c : kCaptions) {
        // The root can carry a fixed caption itself. Otherwise findChild searches all descendants
        // and takes the first object with that name, so a name used twice only gets its first
        // match.
        QObject *o = root->objectName() == QLatin1String(c.control)
                         ? root
                         : root->findChild<QObject *>(QLatin1String(c.control));
        // A name with no control under this root, such as a page that is not built, is skipped
        // without a message.
        if (!o)
            continue;
        // The default is decoded as UTF-8. CommonText returns it when lang.ini has no text for the
        // key in the current language.
        setCaption(o, texts.CommonText(QLatin1String(c.key), QString::fromUtf8(c.def)));
        // A caption too wide for its fixed control gets a smaller font.
        if (auto *w = qobject_cast<QWidget *>(o))
            FitCaption(w);
    }
}
