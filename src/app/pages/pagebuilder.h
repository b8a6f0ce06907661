#pragma once
// Builds the parameter pages of the main window from its model: page layouts, group boxes,
// one row of controls per listed parameter bound to its page value, the profile row, the
// navigation items and the add-on telemetry boxes.
#include "platform/usertext.h"

#include <QString>

class PagesController;
class QGroupBox;
class QWidget;

class PageBuilder
{
public:
    explicit PageBuilder(PagesController &pages) : m_pages(pages) {}
    // A fill that follows at once applies the rules and shows the values itself.
    void build(bool fillFollows = false);

    // The rows of one container, at row r with its label at x0.
    void placeProfileRow(QWidget *container, int r, int x0);
    void placeParameterRow(QWidget *container, int r, int x0, int k);
    // Empty layouts of the six parameter pages, in place of any before.
    void recreateLayouts();

private:
    void buildPage(int p, bool &profilePlaced);
    void updateNavigation();
    void fillAddonBoxes();
    void report(const UserText &text);

    PagesController &m_pages;
    int m_language = 2;
};
