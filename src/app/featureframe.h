#pragma once
// What the features under the main window (pages, firmware, updates, recorder, calculator,
// settings files) ask of the frame around them. The main window implements it; each feature
// controller is made with it and with the widgets and objects it works on.
#include "link/deviceview.h"

#include <QString>

class IniFile;
class NavItem;
class QLabel;
class QObject;
class QUrl;
class QWidget;
class Texts;

class FeatureFrame
{
public:
    // ---- The window
    // The owner of the features' dialogs, editors and questions; disabled while an operation
    // holds the box.
    virtual QWidget &mainWindow() = 0;
    // The interface language and the texts of lang.ini (texts().ini() is lang.ini, null
    // before start-up has read it).
    virtual const Texts &texts() const = 0;
    // A message to the log, the message dialog or both.
    virtual void message(const QString &text, TInfoMode mode) = 0;
    // lang.ini as read at start-up (null before), where the user's choices are kept too; it is
    // written back only when it was read whole.
    virtual IniFile *langIni() const = 0;
    virtual bool langIniSavable() const = 0;
    // A picture of the program folder that lang.ini names, shown in `image`.
    virtual void loadImage(QLabel *image, const QString &name) = 0;
    // Hands a document or an address to the desktop; a file that is missing, or that no
    // handler opens, is named in the log and the message dialog (false then).
    virtual bool openDocument(const QUrl &url) = 0;
    // The style sheet of the frame's controls, which the dialogs drawn for the sheet take on.
    virtual QString controlsStyle() const = 0;
    // The caption of the Device menu's item of the device kind served.
    virtual QString deviceKindCaption() const = 0;

    // ---- The shared bar, the navigation and the help column
    // The write, restore and upgrade buttons, the lamps and the profile row follow what changed.
    virtual void sharedControlsChanged() = 0;
    // Navigation item n (1..10).
    virtual NavItem *navigationItem(int n) const = 0;
    // Shows the page of navigation tag `tag` (TPageTag) with its navigation item selected.
    virtual void openPage(int tag) = 0;
    // A control of a page took the focus: the help column points at it and shows its topic.
    virtual void controlFocused(QObject *control) = 0;
    // The help column shows the help of `topic` (a parameter, the profile row or a page's box).
    virtual void showHelp(int topic) = 0;

    // ---- Closing while the box is busy
    // The window is being closed for good: nothing more is handled.
    virtual bool closing() const = 0;
    // The user asked to close the window while the link was held.
    virtual bool closeRequested() const = 0;
    // Work on the box no longer holds the link: a close asked for meanwhile is carried out.
    virtual void deviceWorkEnded() = 0;
    // A transfer the user waited for failed: the window stays open for another try.
    virtual void keepOpenAfterFailure() = 0;

    // ---- After an update
    // A database package was installed: a lang.ini it brought is taken up, the title shows the
    // new version, the identified controller's database is looked up again.
    virtual void databaseInstalled(bool newLangIni) = 0;

protected:
    ~FeatureFrame() = default;
};
