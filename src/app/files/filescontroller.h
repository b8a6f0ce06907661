#pragma once
// File > Export Settings, Import Settings and Print Settings: the settings the pages show,
// written to and read from a settings file (tools/settingsfile.h), and the PDF set-up sheet made
// of pictures of the program's own pages. None of them touches the controller: after an
// import the user reviews the pages and writes them with the write button.
#include "app/dialogs/filedialogs.h"

#include <QString>

class DeviceSession;
class FeatureFrame;
class PagesController;
class QWidget;
class UpdatesController;
struct SetupSheetSource;

class FilesController
{
public:
    // The sheet pictures the pages of `pageArea`; `updates` knows the program version installed.
    FilesController(FeatureFrame &frame, DeviceSession &session, PagesController &pages,
                    const UpdatesController &updates, QWidget *pageArea);
    FilesController(const FilesController &) = delete;
    FilesController &operator=(const FilesController &) = delete;

    // ---- The menu's handlers; each needs a model with pages.
    void Export1Click();
    void Import1Click();
    void Print1Click();

    // What the set-up sheet dialog takes: texts, lang.ini for its choices, the identified
    // firmware and the window's look.
    SetupSheetSource SetupSheetInput() const;

private:
    // The file the user chooses for the pages shown; empty without pages or when cancelled.
    QString ChooseFileForPages(TFileKind kind) const;

    FeatureFrame &m_frame;
    DeviceSession &m_session;
    PagesController &m_pages;
    const UpdatesController &m_updates;
    QWidget *m_pageArea;
};
