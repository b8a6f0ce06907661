#pragma once
// The parameter pages: the identified controller's model, the values the pages show, the
// page widgets built from them, the user's edits the controller has not taken yet, and the
// curve editors opened from the pages.
#include "app/pages/pagewidgets.h"
#include "link/deviceidentity.h"
#include "pages/pagecodec.h"
#include "pages/pagevalues.h"
#include "pages/paramodel.h"
#include "pages/unsentedits.h"
#include "platform/texts.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

class DeviceSession;
class FeatureFrame;
class IniFile;
class MyThread;
class NavItem;
class NavList;
class QComboBox;
class QLabel;
class QObject;
class QWidget;
struct ModelLoadNotes;
struct SettingsImport;

class PagesController
{
public:
    // The frame's widgets the pages work in.
    struct Widgets {
        QWidget *pageArea = nullptr; // where the parameter pages are made
        // The help column beside the pages, and its callout, which points at the focused control.
        QWidget *helpColumn = nullptr;
        QWidget *helpCallout = nullptr;
        QWidget *navigationPanel = nullptr; // editors and charts open beside it
        // Pages are listed in the first list and wait in the second.
        NavList *shownPages = nullptr;
        NavList *waitingPages = nullptr;
    };

    // The pages work on the controller `session` identifies.
    PagesController(FeatureFrame &frame, DeviceSession &session, Widgets widgets);
    ~PagesController();
    PagesController(const PagesController &) = delete;
    PagesController &operator=(const PagesController &) = delete;

    // ---- The model
    // Loads the model of `section`, or of the identified device when it is empty.
    void LoadParameterModel(const QString &section);
    // Loads the identified device's model on a worker: pageReady() is false until the GUI
    // thread has taken the model over (also after a failed load).
    void StartModelLoad();
    // Pumps events until the model of StartModelLoad is taken over, at most 10 s (then a
    // message); returns pageReady().
    bool WaitModelLoaded();
    // Takes the model of a finished worker over and sets pageReady().
    void TakeOverModelLoad();
    // A controller without a model answers: the pages of the one before go, with their values
    // and any edits kept for it.
    void ForgetModel();

    // ---- Building and filling
    // The pages of the identified controller: filled from its settings once they are read,
    // otherwise with the model's defaults (and never written).
    void BuildParameterPages();
    // The pages of the identified controller after its settings were read anew: edits kept
    // from a failed write come back over them when the controller is the one read before.
    void BuildPagesFromRead();
    // The pages of the identified controller filled from `settings`.
    void BuildParameterPages(ImageView settings);
    // Settings image <-> page values, by settings family: the pages show the session's image;
    // the page values are written into `settings`.
    void SettingsToControls();
    void ControlsToSettings(ImageSpan settings) const;
    void EnableItemControls(bool enable);
    // The profile row takes input (its name box only where the controller stores a name).
    void SetProfileRowEnabled(bool enabled);
    // The layout, family and type of the identified controller's image, for the codec.
    PageImageFormat PagesImageFormat() const;
    // Fills the values from an image, applies the link rules and shows the first page (or
    // asks for a newer program). A user on the firmware page whose controller is read again
    // (after a failed upgrade, say) stays there: `sameController` marks that read.
    void FillPagesFromImage(ImageView image, bool sameController = false);
    // The widgets show the page values.
    void ShowPageValues();
    // A settings file's values, checked against the model, replace the shown ones.
    void ImportSettings(const SettingsImport &import);
    // A supported controller was identified and its read follows. The edits the pages hold
    // that their controller has not taken (after a failed write, or when the link faltered or
    // the box was plugged in again) are kept for that read, and shown again over it when it
    // finds the same controller holding what it held before everywhere else (perhaps partly
    // written); otherwise the user is told they are gone. Taken as the pages hold them now,
    // so a value the user changed again is the one kept.
    void ControllerIdentified();
    // The link is free after that read: the user is told whether the edits were kept.
    void TellNoteAfterRead();
    // The pages hold edits the controller they show has not taken.
    bool HasUnsentEdits() const;
    // Before a read the user asked for replaces the pages: true when there are no unsent
    // edits, or the user answers `question` with Yes (they are then dropped); false keeps
    // them and the read is not made.
    bool MayReplaceUnsentEdits(const UserText &question);
    // The pages show the values read from `controller`.
    bool showsController(const ControllerIdentity &controller) const
    {
        return FPagesFilled && FPagesController == controller;
    }

    // ---- Handlers of the page controls
    void itemChange(QObject *sender);
    // What became of a curve or table opened for editing.
    // No editor; new text stored; left as it was; the editor could not open.
    enum class TItemEdit { None, Stored, Left, Refused };
    // The user chose the custom entry of k: its companion takes the focus, an editor opens.
    TItemEdit ApplyCustomEntry(int k);
    // The user chose profile `index`: the pages show its values once the controller has sent
    // them; meanwhile they keep the values of the profile they hold.
    void ChooseProfile(int index);
    void ProfileChange();
    void itemEnterFocus(QObject *sender);
    void btnShowClick();
    // Opens the editor of parameter k on its page value.
    TItemEdit EditItemText(int k);

    // While it lives the set-up sheet captures the pages: a curve editor is left open (in
    // graphForm()) instead of running modally; the scope closes it at its end.
    class CaptureScope
    {
    public:
        explicit CaptureScope(PagesController &pages);
        ~CaptureScope();
        CaptureScope(const CaptureScope &) = delete;
        CaptureScope &operator=(const CaptureScope &) = delete;

    private:
        PagesController &m_pages;
    };

    // ---- State
    const VERSION &version() const { return FVersion; }
    // The values the pages show: filled from the image, edited through the widgets.
    const PageValues &pageValues() const { return FPageValues; }
    // The profile the pages hold values of (the one a write stores them in).
    int profileIndex() const { return FPageValues.profile; }
    bool softwareTooOld() const { return FSoftwareTooOld; }
    bool pageReady() const { return FPageReady; }
    QWidget *graphForm() const { return FGraphForm; }
    // The page of navigation tag `tag` (ptParam1 to ptParam6) as last built; null for others.
    QWidget *page(int tag) const;
    // The controls of parameter k's row; all null when k has no row.
    const ItemControls &itemControls(int k) const;

private:
    friend class PageBuilder;

    // The pages, filled from `settings` when not null; `read` marks settings just read from
    // the controller, over which kept edits may come back.
    void BuildPages(const uint8_t *settings, bool read = false);
    // Kept edits over a new read: shown again when the read fits them, forgotten otherwise;
    // *note tells the user which. Returns the image to fill the pages from.
    std::vector<uint8_t> ApplyKeptEdits(ImageView read, QString *note);
    // The edits on the pages against what their controller holds.
    UnsentEdits PagesEdits() const;
    // The page values as the controller holds them, without the edits.
    void ShowControllerValues();
    void applyModelNotes(const ModelLoadNotes &notes);

    FeatureFrame &FFrame;
    const Texts &FTexts;
    DeviceSession &FSession;
    Widgets FWidgets;
    VERSION FVersion;
    PageValues FPageValues;
    bool FPagesFilled = false; // the pages show a fill's values
    // The profile the user chose whose values are yet to be read; -1: none.
    int FChosenProfile = -1;
    bool FSoftwareTooOld = false;
    MyThread *FPageThread = nullptr;
    bool FPageReady = false;
    bool FCaptureMode = false;
    QPointer<QWidget> FGraphForm;
    QPointer<QWidget> FShowButton;
    PageControls FControls;         // what the latest build made
    QObject *FPageEvents = nullptr; // watches the focus of the page controls for the help
    // The controller the pages were filled from; from its next identification to the read
    // that follows, the edits its pages held and whose they are.
    ControllerIdentity FPagesController;
    UnsentEdits FUnsentEdits;
    ControllerIdentity FUnsentController;
    QString FNoteAfterRead;
    // The values the pages showed before a language change, for the rebuild that follows.
    std::vector<uint8_t> FShownSettings;
};
